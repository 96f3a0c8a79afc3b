// Oracle types the results of COALESCE and CASE when it reads the statement: results of
// different type families (a number and a text, a date and a number) are ORA-00932, where
// SQLite would return a number on one row and a text on the next. Only what is sure is
// checked: literals, conversion functions, and columns whose table is known.

#include "db/embedded/DialectLevels.h"
#include "db/embedded/EngineStatements.h"
#include "db/embedded/OracleFunctions.h"

#include <algorithm>
#include <map>
#include <optional>

namespace bm::db::dialect {

namespace {

enum class Family { Unknown, Number, Character, Datetime };

const char *familyName(Family f) {
    return f == Family::Number ? "NUMBER" : f == Family::Datetime ? "DATE" : "CHAR";
}

Family familyOfDeclared(const std::string &declared) {
    const OracleColumnType type = oracleColumnType(declared);
    if (type.character || type.dataType == "CLOB" || type.dataType == "NCLOB")
        return Family::Character;
    if (type.dataType == "NUMBER" || type.dataType == "INTEGER" || type.dataType == "FLOAT" ||
        type.dataType == "BINARY_DOUBLE" || type.dataType == "BINARY_FLOAT")
        return Family::Number;
    if (type.dataType == "DATE" || type.dataType.starts_with("TIMESTAMP"))
        return Family::Datetime;
    return Family::Unknown;
}

// The statement's tables by alias (and name), with their columns' type families; and, for a
// column named without an alias, its family when every table that has it agrees.
struct KnownColumns {
    std::map<std::string, std::map<std::string, Family>> byAlias;
    std::map<std::string, Family> unqualified;
    bool unqualifiedSure = true;

    Family of(const std::string &qualifier, const std::string &name) const {
        if (!qualifier.empty()) {
            const auto table = byAlias.find(qualifier);
            if (table == byAlias.end())
                return Family::Unknown;
            const auto column = table->second.find(name);
            return column == table->second.end() ? Family::Unknown : column->second;
        }
        if (!unqualifiedSure)
            return Family::Unknown;
        const auto column = unqualified.find(name);
        return column == unqualified.end() ? Family::Unknown : column->second;
    }
};

KnownColumns knownColumns(const std::vector<Token> &t, const DialectContext &context) {
    KnownColumns known;
    std::map<std::string, int> seen; // columns met in more than one family are left unknown
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].is("WITH"))
            known.unqualifiedSure = false; // a query's own names may hide a table's
        if (!(t[i].is("FROM") || t[i].is("JOIN")))
            continue;
        for (std::size_t k = significantFrom(t, i + 1); k < t.size();) {
            if (t[k].isOp("(")) {
                known.unqualifiedSure = false; // an inline view's columns are not known here
                break;
            }
            if (t[k].kind != TokenKind::Word && t[k].kind != TokenKind::QuotedName)
                break;
            const std::string table = upperAscii(t[k].text);
            std::string alias = table;
            std::size_t next = significantFrom(t, k + 1);
            if (next < t.size() && t[next].is("AS"))
                next = significantFrom(t, next + 1);
            if (next < t.size() && t[next].kind == TokenKind::Word && !isReservedWord(t[next]) &&
                !t[next].is("JOIN") && !t[next].is("INNER") && !t[next].is("LEFT") &&
                !t[next].is("RIGHT") && !t[next].is("FULL") && !t[next].is("CROSS") &&
                !t[next].is("NATURAL")) {
                alias = upperAscii(t[next].text);
                next = significantFrom(t, next + 1);
            }
            auto &columns = known.byAlias[alias];
            for (const auto &[name, declared] : context.declaredTypesOf(table)) {
                const std::string column = upperAscii(name);
                const Family family = familyOfDeclared(declared);
                columns[column] = family;
                const auto [at, added] = known.unqualified.emplace(column, family);
                if (!added && at->second != family)
                    at->second = Family::Unknown;
            }
            if (next >= t.size() || !t[next].isOp(","))
                break;
            k = significantFrom(t, next + 1);
        }
    }
    return known;
}

// The family of an expression's tokens, when it is sure.
Family familyOf(std::vector<Token> e, const KnownColumns &known) {
    std::erase_if(e, [](const Token &t) { return t.isTrivia(); });
    while (e.size() >= 2 && e.front().isOp("(") && closingParenthesis(e, 0) == e.size() - 1)
        e = std::vector<Token>(e.begin() + 1, e.end() - 1);
    if (e.empty())
        return Family::Unknown;
    if (e.size() == 1) {
        const Token &t = e[0];
        if (t.kind == TokenKind::Number)
            return Family::Number;
        if (t.kind == TokenKind::String)
            return Family::Character;
        if (t.is("SYSDATE") || t.is("CURRENT_DATE") || t.is("SYSTIMESTAMP"))
            return Family::Datetime;
        if (t.is("USER"))
            return Family::Character;
        if (t.is("NULL"))
            return Family::Unknown;
        if (t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName)
            return known.of("", upperAscii(t.text));
        return Family::Unknown;
    }
    if (e.size() == 2 && e[0].isOp("-") && e[1].kind == TokenKind::Number)
        return Family::Number;
    if (e.size() == 2 && (e[0].is("DATE") || e[0].is("TIMESTAMP")) &&
        e[1].kind == TokenKind::String)
        return Family::Datetime;
    if (e.size() == 3 && e[1].isOp(".") && e[0].kind == TokenKind::Word &&
        (e[2].kind == TokenKind::Word || e[2].kind == TokenKind::QuotedName))
        return known.of(upperAscii(e[0].text), upperAscii(e[2].text));
    if (e[0].kind == TokenKind::Word && e[1].isOp("(") &&
        closingParenthesis(e, 1) == e.size() - 1) {
        const std::string name = upperAscii(e[0].text);
        for (const char *f : {"TO_CHAR", "UPPER", "LOWER", "INITCAP", "SUBSTR", "LPAD", "RPAD",
                              "TRIM", "LTRIM", "RTRIM", "REPLACE", "CONCAT"})
            if (name == f)
                return Family::Character;
        for (const char *f : {"TO_NUMBER", "LENGTH", "INSTR", "COUNT", "ABS", "MOD"})
            if (name == f)
                return Family::Number;
        for (const char *f : {"TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY"})
            if (name == f)
                return Family::Datetime;
        return Family::Unknown;
    }
    // a || b is text whatever its operands.
    int depth = 0;
    for (const Token &t : e) {
        depth += t.isOp("(") ? 1 : t.isOp(")") ? -1 : 0;
        if (depth == 0 && t.isOp("||"))
            return Family::Character;
    }
    return Family::Unknown;
}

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
