// x op ANY | SOME | ALL (subquery or list), which SQLite lacks. A list becomes the comparisons
// joined by OR (ANY) or AND (ALL). A subquery becomes IN or NOT IN where that is the meaning
// (= ANY, <> ALL); otherwise the comparison with its smallest or largest value, in a CASE that
// keeps Oracle's answers for no rows (ALL true, ANY false) and for nulls (unknown unless some
// value decides). Those values are read by the subquery itself with its select item in an
// aggregate, so that a correlated subquery keeps its correlation and x stays outside it.

#include "db/embedded/DialectLevels.h"
#include "db/embedded/EngineStatements.h"

namespace bm::db::dialect {

namespace {

bool isBoundary(const Token &t) {
    for (const char *word : {"AND", "OR", "NOT", "WHERE", "HAVING", "ON", "WHEN", "THEN", "ELSE",
                             "SELECT", "SET", "RETURN", "CASE", "DISTINCT"})
        if (t.is(word))
            return true;
    return t.isOp(",") || t.isOp(";");
}

// Where the left operand of the comparison at op starts.
std::size_t operandStart(const std::vector<Token> &tokens, std::size_t op) {
    std::size_t start = op;
    int depth = 0;
    for (std::size_t i = op; i-- > 0;) {
        const Token &t = tokens[i];
        if (t.isTrivia())
            continue;
        if (t.isOp(")")) {
            ++depth;
        } else if (t.isOp("(")) {
            if (depth == 0)
                break;
            --depth;
        } else if (depth == 0 && isBoundary(t)) {
            break;
        }
        start = i;
    }
    return start;
}

// The top-level parts of a subquery's text: its select item and what follows FROM. False
// when it is not one SELECT of one item over a FROM.
struct Subquery {
    std::string distinct, item, rest;
    bool grouped = false; // GROUP BY, HAVING, DISTINCT or a compound: read through FROM ( … )
};

bool readSubquery(const std::vector<Token> &tokens, std::size_t first, std::size_t last,
                  Subquery &out) {
    const std::size_t select = significantFrom(tokens, first);
    if (select >= last || !tokens[select].is("SELECT"))
        return false;
    std::size_t itemStart = significantFrom(tokens, select + 1);
    if (itemStart < last && (tokens[itemStart].is("DISTINCT") || tokens[itemStart].is("UNIQUE"))) {
        out.distinct = "DISTINCT ";
        out.grouped = true;
        itemStart = significantFrom(tokens, itemStart + 1);
    }
    std::size_t from = last;
    int depth = 0;
    for (std::size_t i = itemStart; i < last; ++i) {
        if (tokens[i].isOp("("))
            ++depth;
        else if (tokens[i].isOp(")"))
            --depth;
        else if (depth == 0 && tokens[i].isOp(",") && from == last)
            return false; // more than one column: Oracle compares rows, not offered here
        else if (depth == 0 && tokens[i].is("FROM") && from == last)
            from = i;
        else if (depth == 0 && from != last &&
                 (tokens[i].is("GROUP") || tokens[i].is("HAVING") || tokens[i].is("UNION") ||
                  tokens[i].is("INTERSECT") || tokens[i].is("MINUS") || tokens[i].is("EXCEPT")))
            out.grouped = true;
    }
    if (from == last)
        return false;
    // An alias of the item is no part of its value.
    std::size_t itemEnd = significantBefore(tokens, from);
    const std::size_t beforeEnd = significantBefore(tokens, itemEnd);
    if (beforeEnd < tokens.size() && beforeEnd >= itemStart && tokens[beforeEnd].is("AS"))
        itemEnd = significantBefore(tokens, beforeEnd);
    out.item = joinTokens(tokens, itemStart, itemEnd + 1);
    out.rest = joinTokens(tokens, from, last);
    if (out.grouped) {
        // The whole query, its item named, read as a table.
        out.rest = "FROM (SELECT " + out.distinct + out.item + " AS bm$value " +
                   joinTokens(tokens, from, last) + ")";
        out.item = "bm$value";
    }
    return true;
}

std::string quantified(const std::string &x, const std::string &op, bool all, const Subquery &s) {
    const auto value = [&](const std::string &aggregate) {
        return "(SELECT " + aggregate + " " + s.rest + ")";
    };
    const std::string count = value("COUNT(*)"), nulls = value("COUNT(*) - COUNT(" + s.item + ")");
    const std::string least = value("MIN(" + s.item + ")"), most = value("MAX(" + s.item + ")");
    const std::string unknown = " WHEN " + nulls + " > 0 OR (" + x + ") IS NULL THEN NULL";
    const std::string none = all ? "1" : "0";
    std::string decided; // the comparison that settles it, and what it settles it as
    if (op == "=")       // = ALL: every value equal to x
        decided = " WHEN (" + x + ") <> " + least + " OR (" + x + ") <> " + most + " THEN 0";
    else if (op == "<>") // <> ANY: some value other than x
        decided = " WHEN (" + x + ") <> " + least + " OR (" + x + ") <> " + most + " THEN 1";
    else {
        // > ALL: above the largest; > ANY: above the smallest (and so on).
        const bool above = op == ">" || op == ">=";
        const std::string bound = above == all ? most : least;
        decided = all ? " WHEN NOT ((" + x + ") " + op + " " + bound + ") THEN 0"
                      : " WHEN (" + x + ") " + op + " " + bound + " THEN 1";
    }
    return "(CASE WHEN " + count + " = 0 THEN " + none + decided + unknown + " ELSE " +
           (all ? "1" : "0") + " END)";
}

} // namespace

namespace {

// One pass: the comparisons outside the subqueries rewritten; true when there were some.
bool rewriteOutermost(std::vector<Token> &tokens) {
    const Groups groups = findGroups(tokens);
    std::string out;
    std::size_t copied = 0;
    bool changed = false;
    for (std::size_t q = 0; q < tokens.size(); ++q) {
        if (!(tokens[q].is("ANY") || tokens[q].is("SOME") || tokens[q].is("ALL")))
            continue;
        const std::size_t op = significantBefore(tokens, q);
        const std::size_t open = significantFrom(tokens, q + 1);
        if (op >= tokens.size() || !isComparisonOperator(tokens[op]) || open >= tokens.size() ||
            !tokens[open].isOp("(") || !groups.closed[open])
            continue;
        const std::size_t start = operandStart(tokens, op);
        if (start >= op || start < copied)
            continue;
        const std::size_t close = groups.end[open] - 1;
        const bool all = tokens[q].is("ALL");
        std::string symbol = tokens[op].text;
        if (symbol == "!=" || symbol == "^=")
            symbol = "<>";
        const std::string x = joinTokens(tokens, start, op);
        std::string replacement;
        Subquery s;
        const std::size_t first = significantFrom(tokens, open + 1);
        if (first < close && (tokens[first].is("SELECT") || tokens[first].is("WITH"))) {
            if (symbol == "=" && !all)
                replacement = "(" + x + ") IN " + joinTokens(tokens, open, close + 1);
            else if (symbol == "<>" && all)
                replacement = "(" + x + ") NOT IN " + joinTokens(tokens, open, close + 1);
            else if (readSubquery(tokens, open + 1, close, s))
                replacement = quantified(x, symbol, all, s);
            else
                refuseStatement("A comparison with ANY, SOME or ALL of a query of several columns "
                                "is not offered by the embedded engine.");
        } else {
            // A list of values: the comparisons joined.
            const std::vector<std::vector<Token>> values = topLevelItems(tokens, open + 1, close);
            replacement = "(";
            for (std::size_t v = 0; v < values.size(); ++v)
                replacement += (v ? (all ? " AND " : " OR ") : "") +
                               ("(" + x + ") " + symbol + " (" + joinTokens(values[v]) + ")");
            replacement += ")";
        }
        out += joinTokens(tokens, copied, start) + " " + replacement + " ";
        copied = close + 1;
        q = close;
        changed = true;
    }
    if (!changed)
        return false;
    out += joinTokens(tokens, copied);
    tokens = tokenize(out);
    return true;
}

} // namespace

void rewriteQuantifiedComparisons(std::vector<Token> &tokens) {
    // Those inside a subquery are copied with it, and rewritten in the next pass.
    const bool any = mentionsWord(tokens, {"ANY", "SOME", "ALL"});
    for (int pass = 0; any && pass < 8 && rewriteOutermost(tokens); ++pass) {
    }
}

} // namespace bm::db::dialect
