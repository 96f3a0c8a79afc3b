/*
 * Turns an engine syntax error into the Oracle error a client expects. The statement is tokenised
 * again and the first significant token at or past the engine's offset is taken as the stop. A few
 * checks of the tokens around it choose ORA-00900, 00907, 00936 or 00923, and otherwise 00933.
 * Each result carries the engine's own message in parentheses.
 */
#include "db/embedded/SyntaxErrors.h"

#include "sql/SqlTokenizer.h"

#include <vector>

namespace bm::db {

// Statements are read with the program's lexer.
using namespace bm::sql;

namespace {

// A statement whose first significant word is not one of these is answered with ORA-00900.
bool isVerb(const Token &t) {
    for (const char *verb :
         {"SELECT",  "INSERT",   "UPDATE",  "DELETE",   "MERGE",     "CREATE",  "DROP",
          "ALTER",   "WITH",     "COMMIT",  "ROLLBACK", "SAVEPOINT", "EXPLAIN", "GRANT",
          "REVOKE",  "TRUNCATE", "COMMENT", "RENAME",   "LOCK",      "SET",     "BEGIN",
          "DECLARE", "ANALYZE",  "CALL",    "VALUES"})
        if (t.is(verb))
            return true;
    return false;
}

// After these an expression must follow.
bool expectsExpression(const Token &t) {
    // Any operator but ")", ";" or "*" still owes an operand; "*" is excluded because it can end a
    // select list, as in SELECT *.
    if (t.kind == TokenKind::Operator)
        return !t.isOp(")") && !t.isOp(";") && !t.isOp("*");
    for (const char *word : {"SELECT", "WHERE",   "AND",  "OR",     "NOT",    "ON",       "WHEN",
                             "THEN",   "ELSE",    "BY",   "HAVING", "SET",    "DISTINCT", "IN",
                             "LIKE",   "BETWEEN", "CASE", "IS",     "RETURN", "PRIOR",    "WITH"})
        if (t.is(word))
            return true;
    return false;
}

} // namespace

std::string oracleSyntaxError(std::string_view sql, int offset, const std::string &message) {
    const std::vector<Token> all = tokenize(sql);
    std::vector<std::size_t> at; // significant tokens, with their offsets
    std::vector<const Token *> t;
    // stop is the index in t of the first significant token starting at or after offset. Example:
    // in "SELECT a, FROM x" with the offset at FROM, stop is 3; t[2] is ",", so the answer is
    // ORA-00936.
    std::size_t position = 0, stop = std::string::npos;
    for (const Token &token : all) {
        if (!token.isTrivia()) {
            if (stop == std::string::npos && offset >= 0 &&
                position >= static_cast<std::size_t>(offset))
                stop = t.size();
            t.push_back(&token);
        }
        position += token.text.size();
    }
    // On incomplete input the error lies past the end, so the stop moves behind the last token.
    const bool incomplete = message.find("incomplete input") != std::string::npos;
    if (incomplete || stop == std::string::npos)
        stop = t.size();
    const auto oracle = [&](const char *text) { return std::string(text) + " (" + message + ")"; };

    if (t.empty() || !isVerb(*t[0]))
        return oracle("ORA-00900: invalid SQL statement");
    // The net count of "(" over ")" in the whole statement; above zero on incomplete input means a
    // ")" is owed.
    int depth = 0;
    for (const Token *token : t)
        depth += token->isOp("(") ? 1 : token->isOp(")") ? -1 : 0;
    if (incomplete && depth > 0)
        return oracle("ORA-00907: missing right parenthesis");
    if (stop == 0 || expectsExpression(*t[stop - 1]) ||
        (stop < t.size() && (t[stop]->isOp(",") || t[stop]->isOp(")")) && t[stop - 1]->isOp("(")))
        return oracle("ORA-00936: missing expression");
    // Inside a select list: the innermost SELECT before the stop has no FROM yet.
    int level = 0;
    // Walks back from the stop, skipping whole bracketed groups, until it reaches the enclosing
    // "(", a FROM, or a SELECT at the same level.
    for (std::size_t i = stop; i-- > 0;) {
        if (t[i]->isOp(")"))
            ++level;
        else if (t[i]->isOp("(") && level-- == 0)
            break;
        else if (level == 0 && t[i]->is("FROM"))
            break;
        else if (level == 0 && t[i]->is("SELECT"))
            return oracle("ORA-00923: FROM keyword not found where expected");
    }
    return oracle("ORA-00933: SQL command not properly ended");
}

} // namespace bm::db
