/*
 * Reads the tokens of an Oracle INSERT ALL or INSERT FIRST into a MultitableInsertPlan. It first
 * finds the subquery, the first SELECT or WITH at the top level after ALL or FIRST, and keeps its
 * text as the rows. It then walks the clauses before it, keeping the current condition from the
 * latest WHEN or ELSE. Each INTO becomes one INSERT … SELECT from kMultitableRows, filtered by
 * that condition. Text that does not fit is refused with Oracle's error.
 */
#include "db/embedded/MultitableInsert.h"

#include "db/embedded/EngineStatements.h"

namespace bm::db {

using namespace bm::sql;

namespace {

// The text of the significant tokens from a to b, and the index of the ) closing the ( at a.
std::string textOf(const std::vector<Token> &t, std::size_t a, std::size_t b) {
    // b is exclusive. An empty or reversed range gives empty text.
    return a < b ? joinTokens(t, a, b) : std::string();
}

} // namespace

bool planMultitableInsert(const std::vector<Token> &tokens, MultitableInsertPlan &plan) {
    const std::size_t insert = significantFrom(tokens, 0);
    const std::size_t kind = significantFrom(tokens, insert + 1);
    // Anything but INSERT followed by ALL or FIRST returns false, with the plan untouched.
    if (kind >= tokens.size() || !tokens[insert].is("INSERT") ||
        !(tokens[kind].is("ALL") || tokens[kind].is("FIRST")))
        return false;
    const bool first = tokens[kind].is("FIRST");
    // The subquery: the SELECT (or WITH) at the top level after the clauses.
    std::size_t query = tokens.size();
    int depth = 0;
    // Parentheses are counted so that a SELECT inside VALUES (…) or a WHEN condition is not taken
    // for the subquery.
    for (std::size_t i = kind + 1; i < tokens.size(); ++i) {
        if (tokens[i].isOp("("))
            ++depth;
        else if (tokens[i].isOp(")"))
            --depth;
        else if (depth == 0 && (tokens[i].is("SELECT") || tokens[i].is("WITH"))) {
            query = i;
            break;
        }
    }
    if (query == tokens.size())
        refuseStatement("ORA-00928: missing SELECT keyword");
    // The rows text runs from the SELECT or WITH to the end of the tokens.
    plan.rows = textOf(tokens, query, tokens.size());
    // The clauses: [WHEN c THEN] INTO t [(cols)] [VALUES (…)] …, [ELSE INTO …].
    std::vector<std::string> conditions; // of the WHENs so far
    std::string condition;               // of the INTOs being read: "" always, else a WHERE
    bool conditional = false;
    for (std::size_t i = significantFrom(tokens, kind + 1); i < query;) {
        if (tokens[i].is("WHEN")) {
            conditional = true;
            const std::size_t start = significantFrom(tokens, i + 1);
            std::size_t then = start;
            // THEN counts only at depth 0, so a CASE … THEN inside parentheses does not end the
            // condition.
            for (int d = 0; then < query; ++then) {
                d += tokens[then].isOp("(") ? 1 : tokens[then].isOp(")") ? -1 : 0;
                if (d == 0 && tokens[then].is("THEN"))
                    break;
            }
            if (then >= query)
                refuseStatement("ORA-00905: missing keyword");
            // Written as Oracle reads it (no IS TRUE there): a condition that is false or
            // unknown counts as not met.
            const std::string c =
                "(CASE WHEN " + textOf(tokens, start, then) + " THEN 1 ELSE 0 END)";
            // With FIRST each WHEN also requires every earlier one to have failed. FIRST WHEN a …
            // WHEN b gives "(CASE WHEN b …) = 1 AND (CASE WHEN a …) = 0" for the second.
            condition = c + " = 1";
            if (first)
                for (const std::string &before : conditions)
                    condition += " AND " + before + " = 0";
            conditions.push_back(c);
            // The condition stays in force for every INTO until the next WHEN or ELSE, so "WHEN c
            // THEN INTO t1 INTO t2" filters both inserts.
            i = significantFrom(tokens, then + 1);
            continue;
        }
        if (tokens[i].is("ELSE")) {
            // ELSE requires every WHEN seen so far to fail, for ALL as for FIRST.
            condition.clear();
            for (const std::string &c : conditions)
                condition += (condition.empty() ? "" : " AND ") + c + " = 0";
            i = significantFrom(tokens, i + 1);
            continue;
        }
        // The error chosen depends on whether any WHEN has been seen yet.
        if (!tokens[i].is("INTO"))
            refuseStatement(conditional ? "ORA-00905: missing keyword"
                                        : "ORA-00926: missing VALUES keyword");
        // INTO [schema.]table [alias] [(columns)] [VALUES (values)]
        std::size_t k = significantFrom(tokens, i + 1);
        const std::size_t tableStart = k;
        k = significantFrom(tokens, k + 1);
        // A dot after the first name makes the table "schema.table", and the name after the dot is
        // skipped.
        if (k < query && tokens[k].isOp(".")) {
            k = significantFrom(tokens, significantFrom(tokens, k + 1) + 1);
        }
        const std::string table = textOf(tokens, tableStart, k);
        // A further word that is not a clause keyword is an alias. It is skipped and takes no part
        // in the generated INSERT.
        if (k < query && tokens[k].kind == TokenKind::Word && !tokens[k].is("VALUES") &&
            !tokens[k].is("INTO") && !tokens[k].is("WHEN") && !tokens[k].is("ELSE"))
            k = significantFrom(tokens, k + 1); // an alias
        std::string columns;
        if (k < query && tokens[k].isOp("(")) {
            const std::size_t close = closingParenthesis(tokens, k);
            // The column list keeps its parentheses.
            columns = textOf(tokens, k, close + 1);
            k = significantFrom(tokens, close + 1);
        }
        // Without VALUES, the insert selects every column of the rows table.
        std::string values = "*";
        if (k < query && tokens[k].is("VALUES")) {
            const std::size_t open = significantFrom(tokens, k + 1);
            if (open >= query || !tokens[open].isOp("("))
                refuseStatement("ORA-00906: missing left parenthesis");
            const std::size_t close = closingParenthesis(tokens, open);
            values = textOf(tokens, open + 1, close);
            k = significantFrom(tokens, close + 1);
        }
        plan.inserts.push_back("INSERT INTO " + table + " " + columns + " SELECT " + values +
                               " FROM " + kMultitableRows +
                               (condition.empty() ? std::string() : " WHERE " + condition));
        i = k;
    }
    // A statement with no INTO is refused.
    if (plan.inserts.empty())
        refuseStatement("ORA-00926: missing VALUES keyword");
    return true;
}

} // namespace bm::db
