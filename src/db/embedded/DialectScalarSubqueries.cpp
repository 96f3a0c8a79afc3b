// A subquery compared as one value, or as one row, must give at most one row: Oracle raises
// ORA-01427 where SQLite takes the first row. x = (SELECT …) becomes
// x = bm_single_row((SELECT …), EXISTS (SELECT 1 FROM (SELECT …) LIMIT 1 OFFSET 1)), which
// fails when a second row exists; (a, b) = (SELECT …), also in UPDATE … SET, reads the
// subquery's row through the same check. Done on the translated text, so that the copy of
// the subquery is the one SQLite runs.

#include "db/embedded/DialectLevels.h"

namespace bm::db::dialect {

namespace {

// Whether the ")" at close ends a list of values, (a, b), rather than one value.
bool endsRowValue(const std::vector<Token> &tokens, std::size_t close) {
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (tokens[i].isOp(")"))
            ++depth;
        else if (tokens[i].isOp("(") && --depth == 0)
            return false;
        else if (depth == 1 && tokens[i].isOp(","))
            return true;
    }
    return false;
}

// Where a comparison meets a parenthesised query: its "(" token, and whether a list of values
// is compared with it, (a, b) = (SELECT x, y …).
struct ComparedSubquery {
    std::size_t open;
    bool row;
};

std::vector<ComparedSubquery> comparedSubqueries(const std::vector<Token> &tokens) {
    std::vector<ComparedSubquery> found;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].isOp("("))
            continue;
        const std::size_t first = significantFrom(tokens, i + 1);
        const std::size_t before = significantBefore(tokens, i);
        if (first < tokens.size() && (tokens[first].is("SELECT") || tokens[first].is("WITH")) &&
            before < tokens.size() && isComparisonOperator(tokens[before])) {
            const std::size_t left = significantBefore(tokens, before);
            found.push_back(
                {i, left < tokens.size() && tokens[left].isOp(")") && endsRowValue(tokens, left)});
        }
    }
    return found;
}

std::string guardText(const std::string &sql) {
    const std::vector<Token> tokens = tokenize(sql);
    const std::vector<ComparedSubquery> subqueries = comparedSubqueries(tokens);
    if (subqueries.empty())
        return sql;
    const Groups groups = findGroups(tokens);
    std::string out;
    std::size_t from = 0;
    for (const auto [open, row] : subqueries) {
        if (open < from || !groups.closed[open])
            continue; // inside one already copied, or never closed (SQLite will say so)
        const std::size_t past = groups.end[open];
        out += joinTokens(tokens, from, open);
        // The inner text first, so that subqueries inside are guarded too.
        const std::string inner = "(" + guardText(joinTokens(tokens, open + 1, past - 1)) + ")";
        const std::string secondRow = "EXISTS (SELECT 1 FROM " + inner + " LIMIT 1 OFFSET 1)";
        if (row)
            out += "(SELECT * FROM " + inner + " WHERE bm_single_row(1, " + secondRow + ") = 1)";
        else
            out += "bm_single_row(" + inner + ", " + secondRow + ")";
        from = past;
    }
    out += joinTokens(tokens, from);
    return out;
}

} // namespace

std::string guardScalarSubqueries(const std::vector<Token> &original, const std::string &sql) {
    if (comparedSubqueries(original).empty())
        return sql;
    return guardText(sql);
}

} // namespace bm::db::dialect
