// Oracle types the results of COALESCE and CASE when it reads the statement: results of
// different type families (a number and a text, a date and a number) are ORA-00932, where
// SQLite would return a number on one row and a text on the next. Only what is sure is
// checked: literals, conversion functions, and columns whose table is known.

#include "db/embedded/DialectLevels.h"
#include "db/embedded/EngineStatements.h"
#include "db/embedded/ExpressionTypes.h"

#include <algorithm>
#include <map>
#include <optional>

namespace bm::db::dialect {

namespace {

void checkAlike(const std::vector<std::vector<Token>> &results, const KnownColumns &known) {
    Family first = Family::Unknown;
    for (const auto &result : results) {
        const Family family = familyOf(result, known);
        if (family == Family::Unknown)
            continue;
        if (first == Family::Unknown)
            first = family;
        else if (family != first)
            refuseStatement(std::string("ORA-00932: inconsistent datatypes: expected ") +
                            familyName(first) + " got " + familyName(family));
    }
}

// The results of the CASE at token at: what follows each THEN, and ELSE, at its own depth;
// groups inside are taken whole (their ends found once for the statement).
std::vector<std::vector<Token>> caseResults(const std::vector<Token> &t, const Groups &groups,
                                            std::size_t at) {
    std::vector<std::vector<Token>> results;
    std::vector<Token> *current = nullptr;
    const std::size_t end = groups.end[at];
    for (std::size_t k = at + 1; k < end && k < t.size(); ++k) {
        if (t[k].is("THEN") || t[k].is("ELSE")) {
            results.emplace_back();
            current = &results.back();
        } else if (t[k].is("WHEN") || t[k].is("END")) {
            current = nullptr;
        } else if (groups.end[k] > k) {
            if (current)
                current->insert(current->end(), t.begin() + std::ptrdiff_t(k),
                                t.begin() + std::ptrdiff_t(std::min(groups.end[k], t.size())));
            k = groups.end[k] - 1;
        } else if (current) {
            current->push_back(t[k]);
        }
    }
    return results;
}

} // namespace

void checkResultTypes(const std::vector<Token> &tokens, const DialectContext &context) {
    if (!context.declaredTypesOf || !mentionsWord(tokens, {"COALESCE", "CASE"}))
        return;
    const Groups groups = findGroups(tokens); // refuses a statement nested too deeply
    const KnownColumns known = knownColumns(tokens, context);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].is("CASE") && groups.end[i] > i) {
            checkAlike(caseResults(tokens, groups, i), known);
        } else if (tokens[i].is("COALESCE")) {
            const std::size_t open = significantFrom(tokens, i + 1);
            if (open < tokens.size() && tokens[open].isOp("("))
                checkAlike(topLevelItems(tokens, open + 1, closingParenthesis(tokens, open)),
                           known);
        }
    }
}

void rewriteNvlOfOneType(std::vector<Token> &tokens, const DialectContext &context) {
    if (!context.declaredTypesOf || !mentionsWord(tokens, {"NVL"}))
        return;
    std::optional<KnownColumns> known;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].is("NVL"))
            continue;
        const std::size_t open = significantFrom(tokens, i + 1);
        if (open >= tokens.size() || !tokens[open].isOp("("))
            continue;
        const auto arguments = topLevelItems(tokens, open + 1, closingParenthesis(tokens, open));
        if (arguments.size() != 2)
            continue;
        if (!known)
            known = knownColumns(tokens, context);
        // A table's column (which never holds empty text: the engine stores it as null) and a
        // value of its type: SQLite's own COALESCE gives NVL's answer, without a call of ours.
        std::vector<Token> column = arguments[0];
        std::erase_if(column, [](const Token &t) { return t.isTrivia(); });
        const bool columnReference =
            (column.size() == 1 && column[0].kind == TokenKind::Word) ||
            (column.size() == 3 && column[1].isOp(".") && column[2].kind == TokenKind::Word);
        const Family family = familyOf(arguments[0], *known);
        if (columnReference && family != Family::Unknown &&
            familyOf(arguments[1], *known) == family)
            tokens[i].text = "COALESCE";
    }
}

} // namespace bm::db::dialect
