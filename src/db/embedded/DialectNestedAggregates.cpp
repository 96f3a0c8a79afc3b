// Aggregates of aggregates, as Oracle allows them over a GROUP BY: MAX(MIN(sal)) … GROUP BY
// deptno is the greatest of the departments' smallest salaries. SQLite refuses an aggregate
// inside another; the groups' values are computed in an inline view and aggregated outside it.

#include "db/embedded/DialectLevels.h"
#include "sql/AppError.h"

namespace bm::db::dialect {

namespace {

// An aggregate call starting at i: its name followed by "(".
bool aggregateCallAt(const std::vector<Token> &t, std::size_t i, std::size_t &open) {
    if (t[i].kind != TokenKind::Word || !isAggregateName(t[i]))
        return false;
    open = significantFrom(t, i + 1);
    return open < t.size() && t[open].isOp("(");
}

[[noreturn]] void refused(const char *message) {
    throw AppError(kErrStatementRejected, "Brindlemark embedded engine", message);
}

// One query block, SELECT list FROM … at depth 0, nothing after GROUP BY and HAVING but the
// end; true when it was rewritten.
bool rewriteBlock(std::vector<Token> &tokens) {
    const std::size_t select = significantFrom(tokens, 0);
    if (select >= tokens.size() || !tokens[select].is("SELECT"))
        return false;
    std::size_t from = tokens.size();
    int depth = 0;
    bool grouped = false, plain = true;
    for (std::size_t i = select + 1; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        depth += t.isOp("(") ? 1 : t.isOp(")") ? -1 : 0;
        if (depth != 0)
            continue;
        if (t.is("FROM") && from == tokens.size())
            from = i;
        else if (t.is("GROUP"))
            grouped = true;
        else if (isAnyWord(t, {"ORDER", "UNION", "INTERSECT", "MINUS", "EXCEPT", "CONNECT", "START",
                               "FETCH", "OFFSET"}))
            plain = false; // left as it is: the engine's other rules apply
    }
    if (from == tokens.size())
        return false;
    // The select list's items, split at its commas; in each, the aggregates with an aggregate
    // inside them, whose inner calls become the inline view's columns.
    std::string inner, outer;
    int columns = 0;
    bool nested = false, single = false, bare = false;
    std::size_t copied = select + 1;
    bool itemAggregated = false, itemNamed = false;
    const auto endItem = [&] {
        bare = bare || (!itemAggregated && itemNamed);
        itemAggregated = itemNamed = false;
    };
    int level = 0; // of the parentheses around a call that is no aggregate, as ROUND(…)
    for (std::size_t i = select + 1; i < from; ++i) {
        // A subquery in the list is a value of its own: its aggregates are not this level's.
        if (tokens[i].isOp("(")) {
            const std::size_t first = significantFrom(tokens, i + 1);
            if (first < tokens.size() && (tokens[first].is("SELECT") || tokens[first].is("WITH"))) {
                i = closingParenthesis(tokens, i);
                itemNamed = true;
                continue;
            }
        }
        level += tokens[i].isOp("(") ? 1 : tokens[i].isOp(")") ? -1 : 0;
        if (tokens[i].isOp(",") && level == 0) {
            endItem();
            continue;
        }
        std::size_t open = 0;
        if (!aggregateCallAt(tokens, i, open)) {
            itemNamed = itemNamed ||
                        (tokens[i].kind == TokenKind::Word && !isReservedWord(tokens[i]) &&
                         !tokens[i].is("AS")) ||
                        tokens[i].kind == TokenKind::QuotedName;
            continue;
        }
        const std::size_t close = closingParenthesis(tokens, open);
        if (close >= from)
            return false;
        itemAggregated = true;
        bool hasInner = false;
        for (std::size_t k = open + 1; k < close; ++k) {
            std::size_t innerOpen = 0;
            if (!aggregateCallAt(tokens, k, innerOpen))
                continue;
            const std::size_t innerClose = closingParenthesis(tokens, innerOpen);
            if (innerClose >= close)
                return false;
            hasInner = true;
            const std::string name = "__bm_g" + std::to_string(++columns);
            inner +=
                (inner.empty() ? "" : ", ") + joinTokens(tokens, k, innerClose + 1) + " AS " + name;
            outer += joinTokens(tokens, copied, k) + name;
            copied = innerClose + 1;
            k = innerClose;
        }
        nested = nested || hasInner;
        single = single || !hasInner;
        i = close;
    }
    endItem();
    if (!nested)
        return false;
    if (!grouped)
        refused("ORA-00978: nested group function without GROUP BY");
    // Beside aggregates over the groups, a column or an aggregate over the rows has no one value.
    if (single || bare)
        refused("ORA-00937: not a single-group group function");
    if (!plain)
        return false;
    outer += joinTokens(tokens, copied, from);
    std::size_t end = tokens.size();
    while (end > from && (tokens[end - 1].isTrivia() || tokens[end - 1].isOp(";")))
        --end;
    const std::string text = joinTokens(tokens, 0, select) + "SELECT " + outer + " FROM (SELECT " +
                             inner + " " + joinTokens(tokens, from, end) + ")" +
                             joinTokens(tokens, end, tokens.size());
    tokens = tokenize(text);
    return true;
}

} // namespace

void rewriteNestedAggregates(std::vector<Token> &tokens) {
    if (!mentionsWord(tokens,
                      {"MAX", "MIN", "SUM", "AVG", "COUNT", "STDDEV", "VARIANCE", "MEDIAN"}))
        return;
    // An analytic function over the groups' aggregates (SUM(SUM(sal)) OVER ()) is SQLite's own.
    if (mentionsWord(tokens, {"OVER"}))
        return;
    // The query blocks in parentheses, the last first: a block's own blocks are done before it,
    // and the places of the tokens before it stay.
    for (std::size_t i = tokens.size(); i-- > 0;) {
        if (!tokens[i].isOp("("))
            continue;
        const std::size_t first = significantFrom(tokens, i + 1);
        const std::size_t close = closingParenthesis(tokens, i);
        if (first >= close || close >= tokens.size() || !tokens[first].is("SELECT"))
            continue;
        std::vector<Token> block(tokens.begin() + std::ptrdiff_t(first),
                                 tokens.begin() + std::ptrdiff_t(close));
        if (!rewriteBlock(block))
            continue;
        tokens.erase(tokens.begin() + std::ptrdiff_t(first),
                     tokens.begin() + std::ptrdiff_t(close));
        tokens.insert(tokens.begin() + std::ptrdiff_t(first), block.begin(), block.end());
    }
    rewriteBlock(tokens);
}

} // namespace bm::db::dialect
