/*
 * Builds the line SQL*Plus prints after a statement from the statement's leading words,
 * upper-cased, and its row count. PL/SQL is told apart first with isPlSql: a CREATE of a unit
 * names what it created, and any other block reports completion. For plain SQL the first word
 * picks a row-count message, a fixed message, or an object name taken from the words after CREATE,
 * DROP or ALTER. Anything else, a query say, gives an empty string.
 */
#include "sql/Feedback.h"

#include "sql/PlSql.h"

#include <cctype>
#include <utility>

namespace bm::sql {

namespace {

// The significant words from the start, in capitals, up to limit.
std::vector<std::string> leadingWords(const std::vector<Token> &tokens, std::size_t limit) {
    // Stops at the first token that is no word (a parenthesis, literal or semicolon), so only the
    // opening keywords and names are seen.
    std::vector<std::string> words;
    for (const Token &token : tokens) {
        if (token.isTrivia())
            continue;
        if (token.kind != TokenKind::Word)
            break;
        words.push_back(upperAscii(token.text));
        if (words.size() == limit)
            break;
    }
    return words;
}

std::string rowsText(std::int64_t rows, const char *done) {
    // A negative count means unknown and gives "Rows inserted."; otherwise only 1 takes the
    // singular, so 0 and 14 read "0 rows deleted." and "14 rows updated.".
    if (rows < 0)
        return std::string("Rows ") + done + ".";
    return std::to_string(rows) + (rows == 1 ? " row " : " rows ") + done + ".";
}

// "PACKAGE BODY" → "Package body", as SQL*Plus names what it made.
std::string objectName(const std::vector<std::string> &words, std::size_t at) {
    static const char *const kTwoWords[] = {"BODY", "VIEW", "LINK", "KEY"};
    std::string name = words[at];
    // A second word joins only when it is BODY, VIEW, LINK or KEY and the first is PACKAGE, TYPE,
    // MATERIALIZED or DATABASE. Then the first letter stays a capital and the rest is lowered, so
    // PACKAGE BODY becomes "Package body".
    if (at + 1 < words.size())
        for (const char *second : kTwoWords)
            if (words[at + 1] == second && (name == "PACKAGE" || name == "TYPE" ||
                                            name == "MATERIALIZED" || name == "DATABASE"))
                name += " " + words[at + 1];
    for (std::size_t i = 1; i < name.size(); ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

} // namespace

std::string statementFeedback(const std::vector<Token> &tokens, std::int64_t rows) {
    if (isPlSql(tokens)) {
        const std::vector<std::string> words = leadingWords(tokens, 6);
        if (!words.empty() && words[0] == "CREATE") {
            // Skips OR REPLACE and the edition words to reach the unit's kind, so CREATE OR
            // REPLACE PACKAGE BODY p gives "Package body created."; with no word left, the generic
            // PL/SQL line is used.
            std::size_t at = 1;
            while (at < words.size() &&
                   (words[at] == "OR" || words[at] == "REPLACE" || words[at] == "EDITIONABLE" ||
                    words[at] == "NONEDITIONABLE"))
                ++at;
            if (at < words.size())
                return objectName(words, at) + " created.";
        }
        return "PL/SQL procedure successfully completed.";
    }
    const std::vector<std::string> words = leadingWords(tokens, 8);
    if (words.empty())
        return {};
    const std::string &verb = words[0];
    // Statements that change rows say how many; the others say what they did.
    static const std::pair<const char *, const char *> kRowVerbs[] = {
        {"INSERT", "inserted"}, {"UPDATE", "updated"}, {"DELETE", "deleted"}, {"MERGE", "merged"}};
    for (const auto &[word, done] : kRowVerbs)
        if (verb == word)
            return rowsText(rows, done);
    static const std::pair<const char *, const char *> kFixed[] = {
        {"COMMIT", "Commit complete."},      {"ROLLBACK", "Rollback complete."},
        {"SAVEPOINT", "Savepoint created."}, {"GRANT", "Grant succeeded."},
        {"REVOKE", "Revoke succeeded."},     {"TRUNCATE", "Table truncated."},
        {"COMMENT", "Comment created."},     {"RENAME", "Table renamed."},
        {"ANALYZE", "Table analyzed."}};
    for (const auto &[word, said] : kFixed)
        if (verb == word)
            return said;
    // Qualifiers are skipped in any order and number: CREATE GLOBAL TEMPORARY TABLE t gives "Table
    // created.", and DROP PUBLIC DATABASE LINK l gives "Database link dropped.". Qualifiers with
    // nothing after them give an empty line.
    if (verb == "CREATE" || verb == "DROP" || verb == "ALTER") {
        std::size_t at = 1;
        // CREATE OR REPLACE, CREATE GLOBAL TEMPORARY TABLE, CREATE UNIQUE INDEX, ...
        static const char *const kQualifiers[] = {"OR",     "REPLACE",   "FORCE",  "NOFORCE",
                                                  "GLOBAL", "TEMPORARY", "UNIQUE", "BITMAP",
                                                  "PUBLIC", "PRIVATE"};
        while (at < words.size()) {
            bool qualifier = false;
            for (const char *q : kQualifiers)
                qualifier = qualifier || words[at] == q;
            if (!qualifier)
                break;
            ++at;
        }
        if (at >= words.size())
            return {};
        const char *done = verb == "CREATE" ? " created."
                           : verb == "DROP" ? " dropped."
                                            : " altered.";
        return objectName(words, at) + done;
    }
    if (verb == "SET" && words.size() > 1 && words[1] == "TRANSACTION")
        return "Transaction set.";
    return {};
}

} // namespace bm::sql
