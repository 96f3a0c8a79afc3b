// Statements SQLite would run that Oracle refuses, refused with Oracle's error before the
// engine sees them.

#include "db/embedded/DialectLevels.h"
#include "sql/AppError.h"

namespace bm::db::dialect {

namespace {

constexpr const char *kSource = "Brindlemark embedded engine";
// Oracle's longest name, in bytes.
constexpr std::size_t kMaxIdentifierBytes = 128;

// The words that end a FROM clause at its own level.
bool endsFromClause(const Token &t) {
    for (const char *word :
         {"WHERE",     "GROUP", "HAVING", "ORDER",  "CONNECT",   "START", "UNION",
          "INTERSECT", "MINUS", "EXCEPT", "FETCH",  "OFFSET",    "FOR",   "WINDOW",
          "MODEL",     "SET",   "VALUES", "SELECT", "RETURNING", "LIMIT"})
        if (t.is(word))
            return true;
    return t.isOp(";");
}

} // namespace

void checkOracleSyntax(const std::vector<Token> &tokens) {
    // One flag per open parenthesis: whether the level is inside its FROM clause.
    std::vector<bool> inFrom{false};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.isTrivia())
            continue;
        // SQLite's pragma functions, which read like tables (the dictionary's views use them).
        if (t.kind == TokenKind::Word && upperAscii(t.text).rfind("PRAGMA_", 0) == 0) {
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

} // namespace bm::db::dialect
