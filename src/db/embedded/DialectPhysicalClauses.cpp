// The storage clauses of Oracle's DDL scripts (TABLESPACE, STORAGE (…), PCTFREE, LOGGING,
// ORGANIZATION INDEX, USING INDEX …, ENABLE): they place and tune the data, and change nothing
// a query can see, so the engine takes the statement without them. A clause that would change
// what a query sees (DISABLE, say) is left for the engine to refuse.

#include "db/embedded/DialectLevels.h"

#include <string_view>

namespace bm::db::dialect {

namespace {

constexpr std::string_view kPhysicalWords[] = {"ORGANIZATION",
                                               "HEAP",
                                               "INDEX",
                                               "TABLESPACE",
                                               "STORAGE",
                                               "PCTFREE",
                                               "PCTUSED",
                                               "INITRANS",
                                               "MAXTRANS",
                                               "LOGGING",
                                               "NOLOGGING",
                                               "COMPRESS",
                                               "NOCOMPRESS",
                                               "BASIC",
                                               "ADVANCED",
                                               "ROW",
                                               "MOVEMENT",
                                               "ENABLE",
                                               "CACHE",
                                               "NOCACHE",
                                               "PARALLEL",
                                               "NOPARALLEL",
                                               "MONITORING",
                                               "NOMONITORING",
                                               "SEGMENT",
                                               "CREATION",
                                               "IMMEDIATE",
                                               "DEFERRED",
                                               "COMPUTE",
                                               "STATISTICS",
                                               "ONLINE",
                                               "PCTTHRESHOLD",
                                               "OVERFLOW",
                                               "INCLUDING",
                                               "ROWDEPENDENCIES",
                                               "NOROWDEPENDENCIES",
                                               "REVERSE",
                                               "NOSORT",
                                               "VALIDATE",
                                               "NOVALIDATE",
                                               "RELY",
                                               "NORELY",
                                               "FOR",
                                               "OLTP",
                                               "QUERY",
                                               "ARCHIVE",
                                               "LOW",
                                               "HIGH",
                                               "USING",
                                               "DEFAULT",
                                               "VISIBLE",
                                               "INVISIBLE"};

bool isPhysicalWord(const Token &t) {
    if (t.kind == TokenKind::Number)
        return true; // PCTFREE 10, COMPRESS 1
    if (t.kind != TokenKind::Word)
        return false;
    for (std::string_view word : kPhysicalWords)
        if (t.is(word))
            return true;
    return false;
}

void blank(std::vector<Token> &tokens, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < tokens.size(); ++k)
        tokens[k] = {TokenKind::Space, k == from ? " " : "", tokens[k].offset};
}

// From i: a run of physical words, with a parenthesised group after STORAGE, USING INDEX and
// the like, up to stop (a "," or ")" of the level, "AS", or the end). Returns where the run ends
// when every word of it is physical, or i when not.
std::size_t physicalRun(const std::vector<Token> &tokens, std::size_t i, bool stopAtAs) {
    std::size_t k = i;
    std::size_t previous = tokens.size();
    while (k < tokens.size()) {
        const Token &t = tokens[k];
        if (t.isTrivia()) {
            ++k;
            continue;
        }
        if (t.isOp(",") || t.isOp(")") || t.isOp(";") || (stopAtAs && t.is("AS")))
            break;
        if (t.isOp("(")) {
            // STORAGE (…), USING INDEX (CREATE INDEX …), COMPRESS FOR … (…)
            if (previous >= tokens.size())
                return i;
            k = closingParenthesis(tokens, k);
            if (k >= tokens.size())
                return i;
            ++k;
            continue;
        }
        // The name after TABLESPACE or USING INDEX.
        const bool named = previous < tokens.size() &&
                           (tokens[previous].is("TABLESPACE") || tokens[previous].is("INDEX")) &&
                           (t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName);
        if (!named && !isPhysicalWord(t))
            return i;
        previous = k;
        ++k;
    }
    return k;
}

} // namespace

void stripPhysicalClauses(std::vector<Token> &tokens) {
    const std::size_t first = significantFrom(tokens, 0);
    if (first >= tokens.size() || !tokens[first].is("CREATE"))
        return;
    std::size_t kind = significantFrom(tokens, first + 1);
    while (kind < tokens.size() &&
           (tokens[kind].is("UNIQUE") || tokens[kind].is("BITMAP") || tokens[kind].is("GLOBAL") ||
            tokens[kind].is("PRIVATE") || tokens[kind].is("TEMPORARY")))
        kind = significantFrom(tokens, kind + 1);
    if (kind >= tokens.size() || !(tokens[kind].is("TABLE") || tokens[kind].is("INDEX")))
        return;
    const bool table = tokens[kind].is("TABLE");
    // The column list: its "(".
    std::size_t open = kind;
    while (open < tokens.size() && !tokens[open].isOp("(") && !tokens[open].is("AS"))
        ++open;
    if (open >= tokens.size() || !tokens[open].isOp("("))
        return;
    const std::size_t close = closingParenthesis(tokens, open);
    if (close >= tokens.size())
        return;
    if (table) {
        // Inside the list: USING INDEX … and ENABLE after a constraint.
        int depth = 0;
        for (std::size_t i = open; i < close; ++i) {
            if (tokens[i].isOp("("))
                ++depth;
            else if (tokens[i].isOp(")"))
                --depth;
            if (depth != 1)
                continue;
            const bool usingIndex = tokens[i].is("USING") &&
                                    significantFrom(tokens, i + 1) < close &&
                                    tokens[significantFrom(tokens, i + 1)].is("INDEX");
            if (usingIndex || tokens[i].is("ENABLE") || tokens[i].is("VALIDATE") ||
                tokens[i].is("NOVALIDATE") || tokens[i].is("RELY") || tokens[i].is("NORELY")) {
                const std::size_t end = physicalRun(tokens, i, false);
                if (end > i) {
                    blank(tokens, i, end);
                    i = end - 1;
                }
            }
        }
    }
    // After the list, up to AS (a table made from a query) or the end.
    const std::size_t after = close + 1;
    const std::size_t end = physicalRun(tokens, after, table);
    if (end > after)
        blank(tokens, after, end);
}

} // namespace bm::db::dialect
