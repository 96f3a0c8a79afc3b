/*
 * Creates views from Oracle's CREATE VIEW statements on SQLite and words the refusals of changes
 * made through views. runCreateView strips the words only Oracle has and keeps WITH READ ONLY or
 * WITH CHECK OPTION as a comment mark at the end of the stored text. It replaces an existing view
 * inside a savepoint, so a new definition that fails leaves the old one in place.
 * viewChangeRefusal reads that stored text back through the same name lookup to pick the Oracle
 * error.
 */
#include "db/embedded/Views.h"

#include "db/embedded/EngineStatements.h"
#include "db/embedded/SyntaxErrors.h"
#include "db/embedded/ViewChanges.h"
#include "sql/AppError.h"

#include <optional>
#include <sqlite3.h>

namespace bm::db {

namespace {

// Looks the name up without regard to case in the main schema and returns the type column of the
// first matching row, with its stored SQL written through sql when asked; nullopt when nothing has
// the name.
std::optional<std::string> objectOfName(sqlite3 *db, const std::string &name, std::string *sql) {
    const std::vector<std::vector<std::string>> rows = queryRows(
        db, "SELECT type, sql FROM main.sqlite_master WHERE upper(name) = upper(?1)", name);
    if (rows.empty())
        return std::nullopt;
    if (sql)
        *sql = rows.front()[1];
    return rows.front()[0];
}

} // namespace

bool runCreateView(sqlite3 *db, const std::vector<Token> &tokens, const DialectContext &context,
                   const std::function<std::string(const std::string &)> &oracleMessage) {
    // Keyword checks below go through these indexes, so spaces and comments between words never
    // break a match.
    std::vector<std::size_t> at; // the significant tokens
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (!tokens[i].isTrivia())
            at.push_back(i);
    // CREATE, VIEW, a name and at least one more word are needed; anything shorter, or not
    // starting with CREATE, returns false.
    if (at.size() < 4 || !tokens[at[0]].is("CREATE"))
        return false;
    std::size_t k = 1;
    bool replace = false;
    if (tokens[at[k]].is("OR") && k + 1 < at.size() && tokens[at[k + 1]].is("REPLACE")) {
        replace = true;
        k += 2;
    }
    // Example: for CREATE OR REPLACE FORCE VIEW v AS …, k goes from 1 to 3 past OR REPLACE and to
    // 4 past FORCE, where VIEW stands, so the name is the token at at[5].
    while (k < at.size() && (tokens[at[k]].is("FORCE") || tokens[at[k]].is("NOFORCE") ||
                             tokens[at[k]].is("EDITIONABLE") || tokens[at[k]].is("NONEDITIONABLE")))
        ++k;
    if (k + 1 >= at.size() || !tokens[at[k]].is("VIEW"))
        return false;
    const std::string name = storedName(tokens[at[k + 1]]);
    // The statement as SQLite's CREATE VIEW: without what Oracle alone has.
    std::vector<Token> view;
    for (const char *word : {"CREATE", "VIEW"}) {
        view.push_back({TokenKind::Word, word, 0});
        view.push_back({TokenKind::Space, " ", 0});
    }
    std::size_t end = tokens.size();
    bool readOnly = false, checkOption = false;
    int depth = 0;
    // Only a WITH at parenthesis depth 0 followed by READ or CHECK ends the query, so a WITH
    // inside a subquery, or one opening common table expressions, stays; everything from the
    // matching WITH on, a CONSTRAINT name included, is left out.
    for (std::size_t i = at[k + 1]; i < tokens.size(); ++i) {
        if (tokens[i].isOp("("))
            ++depth;
        else if (tokens[i].isOp(")"))
            --depth;
        const std::size_t next = significantFrom(tokens, i + 1);
        if (depth == 0 && tokens[i].is("WITH") && next < tokens.size() &&
            (tokens[next].is("READ") || tokens[next].is("CHECK"))) {
            readOnly = tokens[next].is("READ");
            checkOption = tokens[next].is("CHECK");
            end = i;
            break;
        }
    }
    for (std::size_t i = at[k + 1]; i < end; ++i)
        if (!tokens[i].isOp(";"))
            view.push_back(tokens[i]);
    std::string sql = translateStatement(view, context);
    if (readOnly)
        sql += std::string(" ") + kReadOnlyViewMark;
    if (checkOption)
        sql += std::string(" ") + kCheckOptionViewMark;

    // A name held by a table or any other non-view, or by a view without OR REPLACE, is refused
    // before anything changes.
    const std::optional<std::string> existing = objectOfName(db, name, nullptr);
    if (existing && (*existing != "view" || !replace))
        refuseStatement("ORA-00955: name is already used by an existing object");
    // The drop and the new CREATE share this savepoint; any throw below rolls back to it, which
    // brings the dropped view back, and then rethrows.
    runEngineSql(db, "SAVEPOINT bm_view", kErrStatementRejected);
    try {
        if (existing)
            runEngineSql(db, "DROP VIEW main." + sqlName(name), kErrStatementRejected);
        // Made as any statement is, so that a fault in the query is said in Oracle's words.
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(db);
            // The offset points into the translated text sql, the same text oracleSyntaxError is
            // given.
            const int offset = sqlite3_error_offset(db);
            sqlite3_finalize(stmt);
            refuseStatement(message.ends_with("syntax error") || message == "incomplete input"
                                ? oracleSyntaxError(sql, offset, message)
                                : oracleMessage(message));
        }
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            refuseStatement(oracleMessage(sqlite3_errmsg(db)));
        runEngineSql(db, "RELEASE bm_view", kErrStatementRejected);
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK TO bm_view; RELEASE bm_view", nullptr, nullptr, nullptr);
        throw;
    }
    return true;
}

// When nothing has the name, sql stays empty and the answer is ORA-01732.
std::string viewChangeRefusal(sqlite3 *db, const std::string &view) {
    std::string sql;
    objectOfName(db, view, &sql);
    if (sql.find(kReadOnlyViewMark) != std::string::npos)
        return "ORA-42399: cannot perform a DML operation on a read-only view";
    return "ORA-01732: data manipulation operation not legal on this view";
}

} // namespace bm::db
