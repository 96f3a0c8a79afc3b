/*
 * Carries out COMMENT ON TABLE and COMMENT ON COLUMN against the SQLite file and shows the
 * comments through temporary dictionary views. run drops trivia from the statement and resolves
 * the named table and column to the spellings stored in the file. On first use it creates
 * BM$COMMENTS, then writes or deletes one row keyed by table and column. installViews rebuilds
 * four temp views. Without BM$COMMENTS the views show null comments, so run calls installViews
 * again right after creating the table.
 */
#include "db/embedded/Comments.h"

#include "db/embedded/EngineStatements.h"
#include "db/embedded/SchemaVersion.h"
#include "sql/AppError.h"

#include <optional>
#include <sqlite3.h>

namespace bm::db {

using namespace bm::sql;

namespace {

// The first value of a query with one or two text parameters, or nothing.
std::optional<std::string> lookup(sqlite3 *db, const char *sql, const std::string &a,
                                  const std::string &b = {}) {
    // Only the first row counts, and a query with no rows yields nothing.
    const std::vector<std::string> values = queryColumn(db, sql, a, b);
    return values.empty() ? std::nullopt : std::optional<std::string>(values.front());
}

} // namespace

void Comments::installViews() {
    // The table is checked once, here. Views built before it exists embed NULL instead of
    // subqueries, which is why run reinstalls them after creating it.
    const bool kept = mainTableExists(db_, "BM$COMMENTS");
    const std::string owner = quoteString(owner_);
    // A table's or view's comment, and each column's; null where none was made.
    const std::string tableComment =
        kept ? "(SELECT c.COMMENTS FROM main.\"BM$COMMENTS\" c WHERE c.TABLE_NAME = m.name AND "
               "c.COLUMN_NAME = '')"
             : "NULL";
    // Column comments match on the column's name. A table's own comment is the row whose
    // COLUMN_NAME is empty, as run stores it when no column was named.
    const std::string columnComment =
        kept ? "(SELECT c.COMMENTS FROM main.\"BM$COMMENTS\" c WHERE c.TABLE_NAME = m.name AND "
               "c.COLUMN_NAME = p.name)"
             : "NULL";
    const std::string from = "FROM main.sqlite_master m";
    // Internal sqlite_ tables and the engine's BM$ tables are left out. ESCAPE '!' makes the
    // underscore literal, so a name like sqliteX is still listed.
    const std::string where = " WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite!_%' "
                              "ESCAPE '!' AND m.name NOT LIKE 'BM$%'";
    // Dropped first so that the CREATE statements below can run again on each call.
    for (const char *view :
         {"USER_TAB_COMMENTS", "ALL_TAB_COMMENTS", "USER_COL_COMMENTS", "ALL_COL_COMMENTS"})
        runEngineSql(db_, std::string("DROP VIEW IF EXISTS temp.") + view);
    const std::string tables = "SELECT m.name AS TABLE_NAME, CASE m.type WHEN 'view' THEN 'VIEW' "
                               "ELSE 'TABLE' END AS TABLE_TYPE, " +
                               tableComment + " AS COMMENTS " + from + where;
    const std::string columns = "SELECT m.name AS TABLE_NAME, p.name AS COLUMN_NAME, " +
                                columnComment + " AS COMMENTS " + from +
                                ", pragma_table_info(m.name) p" + where;
    runEngineSql(db_, "CREATE TEMP VIEW USER_TAB_COMMENTS AS " + tables);
    // The ALL_ forms read the USER_ views and add the session owner as a constant OWNER column.
    runEngineSql(db_,
                 "CREATE TEMP VIEW ALL_TAB_COMMENTS AS SELECT " + owner +
                     " AS OWNER, TABLE_NAME, TABLE_TYPE, COMMENTS FROM temp.USER_TAB_COMMENTS");
    runEngineSql(db_, "CREATE TEMP VIEW USER_COL_COMMENTS AS " + columns);
    runEngineSql(db_,
                 "CREATE TEMP VIEW ALL_COL_COMMENTS AS SELECT " + owner +
                     " AS OWNER, TABLE_NAME, COLUMN_NAME, COMMENTS FROM temp.USER_COL_COMMENTS");
}

bool Comments::run(const std::vector<Token> &tokens) {
    // Trivia and semicolons are dropped, so indexes into t count only significant tokens.
    std::vector<const Token *> t;
    for (const Token &token : tokens)
        if (!token.isTrivia() && !token.isOp(";"))
            t.push_back(&token);
    // False lets the caller try other handlers. A statement that starts with COMMENT ON but is
    // malformed is refused instead.
    if (t.size() < 2 || !t[0]->is("COMMENT") || !t[1]->is("ON"))
        return false;
    // COMMENT ON TABLE t IS '…' | COMMENT ON COLUMN t.c IS '…'
    const bool onColumn = t.size() > 2 && t[2]->is("COLUMN");
    if (t.size() < 3 || !(t[2]->is("TABLE") || onColumn))
        refuseStatement("ORA-00905: missing keyword");
    std::size_t i = 3;
    if (i >= t.size())
        refuseStatement("ORA-00903: invalid table name");
    std::string table = storedName(*t[i++]);
    // For COMMENT ON TABLE s.t the second name replaces the first. For columns, the dot is read
    // below as table.column.
    if (i + 1 < t.size() && t[i]->isOp(".") && !onColumn) { // schema.table
        table = storedName(*t[i + 1]);
        i += 2;
    }
    std::string column;
    if (onColumn) {
        if (i + 1 >= t.size() || !t[i]->isOp("."))
            refuseStatement("ORA-00904: : invalid identifier");
        column = storedName(*t[i + 1]);
        i += 2;
        // For COMMENT ON COLUMN s.t.c, the first pass gives table s and column t. The third name
        // shifts them to table t and column c.
        if (i + 1 < t.size() && t[i]->isOp(".")) { // schema.table.column
            table = column;
            column = storedName(*t[i + 1]);
            i += 2;
        }
    }
    // After the names, exactly IS and one string literal must remain.
    if (i + 2 != t.size() || !t[i]->is("IS") || t[i + 1]->kind != TokenKind::String)
        refuseStatement("ORA-00905: missing keyword");
    const std::string text = unquote(*t[i + 1]);
    // The names as the file keeps them.
    const auto storedTable = lookup(db_,
                                    "SELECT name FROM main.sqlite_master WHERE type IN ('table', "
                                    "'view') AND upper(name) = upper(?1)",
                                    table);
    // Names are matched case-insensitively and replaced by the file's spelling, so emp and EMP
    // share one row.
    if (!storedTable)
        refuseStatement("ORA-00942: table or view does not exist");
    table = *storedTable;
    if (onColumn) {
        const auto storedColumn =
            lookup(db_, "SELECT name FROM pragma_table_info(?1) WHERE upper(name) = upper(?2)",
                   table, column);
        if (!storedColumn)
            refuseStatement("ORA-00904: \"" + column + "\": invalid identifier");
        column = *storedColumn;
    }
    if (!mainTableExists(db_, "BM$COMMENTS")) {
        runEngineSql(
            db_, "CREATE TABLE main.\"BM$COMMENTS\" (TABLE_NAME TEXT NOT NULL, COLUMN_NAME TEXT "
                 "NOT NULL, COMMENTS TEXT, PRIMARY KEY (TABLE_NAME, COLUMN_NAME))");
        installViews();
    }
    // An empty comment removes it, as Oracle keeps none.
    sqlite3_stmt *stmt = nullptr;
    // INSERT OR REPLACE relies on the (TABLE_NAME, COLUMN_NAME) primary key, so a second comment
    // overwrites the first.
    const char *sql = text.empty() ? "DELETE FROM main.\"BM$COMMENTS\" WHERE TABLE_NAME = ?1 AND "
                                     "COLUMN_NAME = ?2"
                                   : "INSERT OR REPLACE INTO main.\"BM$COMMENTS\" VALUES (?1, ?2, "
                                     "?3)";
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw AppError(kErrGeneral, kEngineSource, sqlite3_errmsg(db_));
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, column.c_str(), -1, SQLITE_TRANSIENT);
    if (!text.empty())
        sqlite3_bind_text(stmt, 3, text.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    // Finalized before the result is checked, so the statement is released on failure too.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw AppError(kErrGeneral, kEngineSource, sqlite3_errmsg(db_));
    return true;
}

} // namespace bm::db
