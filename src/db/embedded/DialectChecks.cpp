// Statements SQLite would run that Oracle refuses, refused with Oracle's error before the
// engine sees them.

#include "db/embedded/DialectLevels.h"
#include "sql/AppError.h"

#include <algorithm>

namespace bm::db::dialect {

using namespace std::literals;

namespace {

constexpr const char *kSource = "Brindlemark embedded engine";
// Oracle's longest name, in bytes.
constexpr std::size_t kMaxIdentifierBytes = 128;

// The words that end a FROM clause at its own level.
bool endsFromClause(const Token &t) {
    for (std::string_view word :
         {"WHERE"sv,     "GROUP"sv, "HAVING"sv, "ORDER"sv,  "CONNECT"sv,   "START"sv, "UNION"sv,
          "INTERSECT"sv, "MINUS"sv, "EXCEPT"sv, "FETCH"sv,  "OFFSET"sv,    "FOR"sv,   "WINDOW"sv,
          "MODEL"sv,     "SET"sv,   "VALUES"sv, "SELECT"sv, "RETURNING"sv, "LIMIT"sv})
        if (t.is(word))
            return true;
    return t.isOp(";");
}

// CASE branches that are plain literals of different types: Oracle refuses the expression
// (SQLite would give a column of mixed numbers and text).
void checkCaseTypes(const std::vector<Token> &tokens) {
    std::vector<TokenKind> firstKind; // per open CASE: the type of its first literal branch
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.is("CASE")) {
            firstKind.push_back(TokenKind::Space); // none yet
        } else if (t.is("END") && !firstKind.empty()) {
            firstKind.pop_back();
        } else if ((t.is("THEN") || t.is("ELSE")) && !firstKind.empty()) {
            const std::size_t value = significantFrom(tokens, i + 1);
            const std::size_t after = significantFrom(tokens, value + 1);
            if (value >= tokens.size() || after >= tokens.size() ||
                !(tokens[after].is("WHEN") || tokens[after].is("ELSE") || tokens[after].is("END")))
                continue;
            const TokenKind kind = tokens[value].kind;
            if ((kind != TokenKind::Number && kind != TokenKind::String) ||
                tokens[value].text == "''") // '' is null, of no type
                continue;
            if (firstKind.back() == TokenKind::Space)
                firstKind.back() = kind;
            else if (firstKind.back() != kind)
                throw AppError(kErrStatementRejected, kSource,
                               std::string("ORA-00932: inconsistent datatypes: expected ") +
                                   (firstKind.back() == TokenKind::Number ? "NUMBER got CHAR"
                                                                          : "CHAR got NUMBER"));
        }
    }
}

// SQLite's own functions that Oracle does not have (dates as text, JSON by path, formatting):
// a call of one in the user's statement names nothing Oracle knows. (The engine's rewrites
// call some of them after this check.)
bool isSqliteOnlyFunction(const Token &t) {
    static constexpr std::string_view kNames[] = {"CEILING",
                                                  "CHAR",
                                                  "CONCAT_WS",
                                                  "DATE",
                                                  "DATETIME",
                                                  "DEGREES",
                                                  "FORMAT",
                                                  "GLOB",
                                                  "HEX",
                                                  "JSON",
                                                  "JSON_ARRAY_LENGTH",
                                                  "JSON_EACH",
                                                  "JSON_EXTRACT",
                                                  "JSON_GROUP_ARRAY",
                                                  "JSON_GROUP_OBJECT",
                                                  "JSON_INSERT",
                                                  "JSON_PATCH",
                                                  "JSON_QUOTE",
                                                  "JSON_REMOVE",
                                                  "JSON_REPLACE",
                                                  "JSON_SET",
                                                  "JSON_TREE",
                                                  "JSON_TYPE",
                                                  "JSON_VALID",
                                                  "LOG10",
                                                  "LOG2",
                                                  "OCTET_LENGTH",
                                                  "PI",
                                                  "POW",
                                                  "PRINTF",
                                                  "RADIANS",
                                                  "RANDOM",
                                                  "STRFTIME",
                                                  "STRING_AGG",
                                                  "SUBSTRING",
                                                  "TIME",
                                                  "TIMEDIFF",
                                                  "TOTAL",
                                                  "UNHEX",
                                                  "UNICODE"};
    static_assert(std::is_sorted(std::begin(kNames), std::end(kNames)));
    std::array<char, 32> buffer;
    const std::string_view name = upperWord(t, buffer);
    return !name.empty() && std::binary_search(std::begin(kNames), std::end(kNames), name);
}

} // namespace

void checkOracleSyntax(const std::vector<Token> &tokens, bool engineStatement) {
    if (!engineStatement)
        checkSqliteSyntax(tokens);
    checkCaseTypes(tokens);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Word)
            continue;
        const std::size_t open = significantFrom(tokens, i + 1);
        if (open >= tokens.size() || !tokens[open].isOp("(") || !isSqliteOnlyFunction(tokens[i]))
            continue;
        const std::size_t before = significantBefore(tokens, i);
        // Not a call (a column named DATE), a member of a package, or a type (CHAR(3) after
        // a column's name or CAST's AS).
        if (open >= tokens.size() || !tokens[open].isOp("(") ||
            (before < tokens.size() &&
             (tokens[before].isOp(".") || tokens[before].is("AS") ||
              tokens[before].kind == TokenKind::QuotedName ||
              (tokens[before].kind == TokenKind::Word && !isReservedWord(tokens[before])))))
            continue;
        throw AppError(kErrStatementRejected, kSource,
                       "ORA-00904: \"" + upperAscii(tokens[i].text) + "\": invalid identifier");
    }
    // One flag per open parenthesis: whether the level is inside its FROM clause.
    std::vector<bool> inFrom{false};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.isTrivia())
            continue;
        // SQLite's pragma functions, which read like tables (the dictionary's views use them).
        if (t.kind == TokenKind::Word && t.text.size() > 7 && t.text[6] == '_' &&
            upperAscii(std::string_view(t.text).substr(0, 7)) == "PRAGMA_") {
            const std::size_t next = significantFrom(tokens, i + 1);
            if (inFrom.back() || (next < tokens.size() && tokens[next].isOp("(")))
                throw AppError(kErrStatementRejected, kSource,
                               "ORA-00942: table or view does not exist");
        }
        if ((t.kind == TokenKind::Word && t.text.size() > kMaxIdentifierBytes) ||
            (t.kind == TokenKind::QuotedName && unquote(t).size() > kMaxIdentifierBytes))
            throw AppError(kErrStatementRejected, kSource, "ORA-00972: identifier is too long");
        if (t.isOp("(")) {
            inFrom.push_back(false);
        } else if (t.isOp(")")) {
            if (inFrom.size() > 1)
                inFrom.pop_back();
        } else if (t.is("FROM")) {
            inFrom.back() = true;
        } else if (endsFromClause(t)) {
            inFrom.back() = false;
        } else if (t.is("AS") && inFrom.back()) {
            // Oracle names a table's alias without AS.
            throw AppError(kErrStatementRejected, kSource,
                           "ORA-00933: SQL command not properly ended");
        }
    }
}

namespace {

bool endsWhereClause(const Item &item) {
    for (std::string_view word : {"GROUP"sv, "ORDER"sv, "CONNECT"sv, "START"sv, "HAVING"sv,
                                  "FETCH"sv, "OFFSET"sv, "FOR"sv, "LIMIT"sv})
        if (isWord(item, word))
            return true;
    return item.isOp(";");
}

// What a select-list item is called when it has an alias: "expr alias" or "expr AS alias".
std::string aliasOf(const std::vector<Item> &items, std::size_t first, std::size_t last) {
    if (first == last || !items[last].isName())
        return {};
    const std::size_t before = prevSignificant(items, last);
    if (before == std::string::npos || before < first || items[before].isOp("."))
        return {};
    return storedName(*items[last].token);
}

} // namespace

void checkAliasesInWhere(const std::vector<Item> &items, const DialectContext &context) {
    if (!context.columnsOf)
        return;
    std::size_t select = std::string::npos, from = std::string::npos, where = std::string::npos;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (isWord(items[i], "UNION") || isWord(items[i], "INTERSECT") ||
            isWord(items[i], "MINUS") || isWord(items[i], "EXCEPT"))
            return;
        if (select == std::string::npos && isWord(items[i], "SELECT"))
            select = i;
        else if (select != std::string::npos && from == std::string::npos &&
                 isWord(items[i], "FROM"))
            from = i;
        else if (from != std::string::npos && where == std::string::npos &&
                 isWord(items[i], "WHERE"))
            where = i;
    }
    if (where == std::string::npos)
        return;
    // The select list's aliases.
    std::vector<std::string> aliases;
    std::size_t start = nextSignificant(items, select);
    for (std::size_t i = start; i != std::string::npos && i <= from; i = nextSignificant(items, i))
        if (i == from || items[i].isOp(",")) {
            const std::size_t last = prevSignificant(items, i);
            if (last != std::string::npos && start != std::string::npos && last >= start)
                if (std::string alias = aliasOf(items, start, last); !alias.empty())
                    aliases.push_back(std::move(alias));
            start = nextSignificant(items, i);
        }
    if (aliases.empty())
        return;
    std::vector<std::string> columns; // read only when an alias is named in WHERE
    for (std::size_t i = nextSignificant(items, where);
         i != std::string::npos && !endsWhereClause(items[i]); i = nextSignificant(items, i)) {
        if (!items[i].isName())
            continue;
        const std::size_t before = prevSignificant(items, i), after = nextSignificant(items, i);
        if ((before != std::string::npos && items[before].isOp(".")) ||
            (after != std::string::npos && (items[after].isOp(".") || !items[after].token)))
            continue; // part of a dotted name, or a call
        const std::string name = storedName(*items[i].token);
        for (std::string_view pseudo :
             {"ROWNUM"sv, "ROWID"sv, "LEVEL"sv, "SYSDATE"sv, "SYSTIMESTAMP"sv, "USER"sv, "UID"sv})
            if (name == pseudo)
                return;
        if (std::find(aliases.begin(), aliases.end(), name) == aliases.end())
            continue;
        if (columns.empty())
            columns = fromColumns(items, from, context);
        if (columns.empty())
            return; // the tables' columns are not known: nothing is said
        if (std::find(columns.begin(), columns.end(), upperAscii(name)) == columns.end())
            throw AppError(kErrStatementRejected, kSource,
                           "ORA-00904: \"" + name + "\": invalid identifier");
    }
}

} // namespace bm::db::dialect
