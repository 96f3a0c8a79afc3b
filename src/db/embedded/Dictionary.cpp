#include "db/embedded/Dictionary.h"

#include "db/embedded/EngineStatements.h"
#include "db/embedded/FunctionGuard.h"
#include "db/embedded/IdentityColumns.h"
#include "db/embedded/ObjectTimes.h"
#include "db/embedded/SchemaParser.h"
#include "db/embedded/SchemaVersion.h"
#include "db/embedded/SessionRegistry.h"
#include "db/embedded/Synonyms.h"
#include "db/embedded/TableDefinition.h"
#include "db/embedded/UserEnvironment.h"
#include "sql/AppError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <pwd.h>
#include <set>
#include <sqlite3.h>
#include <unistd.h>

namespace bm::db {

namespace {

using Value = std::optional<std::string>;

// The engine's own tables (SQLite's, and BM$ ones such as the sequences) are no user's objects.
// A synonym, kept as a view, is no table or view of the user's either.
const std::string kUserObject = std::string("m.name NOT LIKE 'sqlite!_%' ESCAPE '!' AND m.name "
                                            "NOT LIKE 'BM$%' AND NOT (m.type = 'view' AND ") +
                                kIsSynonymView + ")";

// Runs one or more semicolon-separated statements through `sqlite3_exec`, which stops at the first
// failing one and leaves earlier ones done. The error text is copied before `sqlite3_free`
// releases it, then thrown as an `AppError`.
void run(sqlite3 *db, const std::string &sql) {
    char *message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string reason = message ? message : "unknown error";
        sqlite3_free(message);
        throw AppError(kErrGeneral, "Brindlemark embedded engine",
                       "The data dictionary could not be prepared: " + reason);
    }
}

// Inserts rows of text or null into one table; the column types convert numbers.
class RowWriter {
public:
    // Builds `INSERT INTO temp.<table> VALUES (?,?,…)` with one placeholder per column, so 3
    // columns give `(?,?,?)`. The table name goes in as written, which is why callers pass the V$
    // names already double-quoted.
    RowWriter(sqlite3 *db, const std::string &table, int columns) {
        std::string sql = "INSERT INTO temp." + table + " VALUES (";
        for (int i = 0; i < columns; ++i)
            sql += i ? ",?" : "?";
        sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &stmt_, nullptr);
    }
    // `sqlite3_finalize` accepts a null statement, so this also holds when nothing was prepared.
    ~RowWriter() { sqlite3_finalize(stmt_); }
    // Binds each value as text, or as NULL when the optional is empty. `SQLITE_TRANSIENT` makes
    // SQLite copy the text, so the vector may be destroyed right after the call. Bindings persist
    // across `sqlite3_reset`, so each call should pass a full row to overwrite every placeholder.
    void write(const std::vector<Value> &values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i])
                sqlite3_bind_text(stmt_, static_cast<int>(i + 1), values[i]->c_str(), -1,
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(stmt_, static_cast<int>(i + 1));
        }
        // The step's result is not examined, and a rejected row is dropped silently.
        sqlite3_step(stmt_);
        // Resetting lets the same prepared insert be reused for the next row instead of being
        // prepared again per row.
        sqlite3_reset(stmt_);
    }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

// One row of `sqlite_master`: its type, its name, the table it belongs to (`tbl_name`), and its
// creating SQL.
struct SchemaObject {
    std::string type, name, table, sql;
};

// Reads the main schema in rowid order, skipping SQLite's internal objects and anything whose
// table name begins BM$. An object belonging to a BM$ table, such as its index, is dropped with
// it. NULL columns come back as empty strings.
std::vector<SchemaObject> schemaObjects(sqlite3 *db) {
    std::vector<SchemaObject> objects;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT type, name, tbl_name, sql FROM main.sqlite_master WHERE name NOT "
                       "LIKE 'sqlite!_%' ESCAPE '!' AND tbl_name NOT LIKE 'BM$%' ORDER BY rowid",
                       -1, &stmt, nullptr);
    // A failed prepare leaves `stmt` null, so the loop yields no objects rather than stepping a
    // null statement.
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        auto text = [&](int i) {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            return std::string(p ? p : "");
        };
        objects.push_back({text(0), text(1), text(2), text(3)});
    }
    sqlite3_finalize(stmt);
    return objects;
}

// Compares two column lists position by position, ignoring ASCII case. Order matters: (A, B) and
// (b, a) differ, while (A, B) and (a, b) match.
bool sameNames(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

// Gives each session id a 16-digit hex text spaced 0x100 apart. For example, sid 2 adds 0x200 to
// the base and gives 00007F5A00001200.
std::string address(int sid) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llX", 0x00007F5A00001000ULL + 0x100ULL * sid);
    return text;
}

// SQLite returns null for a NULL argument, which is turned into an empty string here.
std::string textFunctionArg(sqlite3_value *v) {
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? p : "";
}

// Implements `BM_VIEW_TEXT`, turning a stored CREATE VIEW statement into the query text USER_VIEWS
// shows as TEXT and measures for TEXT_LENGTH.
void viewTextFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const std::string text = viewQueryText(textFunctionArg(argv[0]));
    sqlite3_result_text(ctx, text.c_str(), -1, SQLITE_TRANSIENT);
}

// A column's default as written: the text BM_DEFAULT('text', …) keeps, or the default itself.
void defaultTextFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // A column with no default keeps DATA_DEFAULT and DEFAULT_LENGTH NULL instead of showing an
    // empty text.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string stored = textFunctionArg(argv[0]);
    const std::vector<Token> tokens = tokenize(stored);
    // Takes the first three significant tokens, each search starting after the previous one.
    // Checking `text` against the size is enough to show all three exist.
    const std::size_t name = significantFrom(tokens, 0);
    const std::size_t open = significantFrom(tokens, name + 1);
    const std::size_t text = significantFrom(tokens, open + 1);
    const bool kept = text < tokens.size() && tokens[name].is("BM_DEFAULT") &&
                      tokens[open].isOp("(") && tokens[text].kind == TokenKind::String;
    // For example, a stored `BM_DEFAULT('sysdate', …)` shows `sysdate` unquoted, while a stored
    // `0` shows `0` as it is.
    const std::string shown = kept ? unquote(tokens[text]) : stored;
    sqlite3_result_text(ctx, shown.c_str(), -1, SQLITE_TRANSIENT);
}

// Implements `BM_INDEX_NAME(table, table SQL, SQLite index name)`. USER_INDEXES passes the table
// row's own SQL; USER_OBJECTS passes the SQL of the table joined by `tbl_name`.
void indexNameFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const std::string name = oracleIndexName(textFunctionArg(argv[0]), textFunctionArg(argv[1]),
                                             textFunctionArg(argv[2]));
    sqlite3_result_text(ctx, name.c_str(), -1, SQLITE_TRANSIENT);
}

// The table's columns a check condition names, each once, in the order it names them.
std::vector<std::string> checkedColumns(const std::string &tableSql, const std::string &condition) {
    // If the table's SQL cannot be parsed, no columns are reported for the check.
    std::vector<std::string> named;
    const auto definition = parseTableDefinition(tableSql);
    if (!definition)
        return named;
    // Every word or quoted name in the condition is tried as a column. Keywords and function names
    // fall away because `columnIndex` does not find them.
    for (const Token &t : tokenize(condition)) {
        if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName)
            continue;
        const int index = definition->columnIndex(storedName(t));
        if (index < 0)
            continue;
        // The name is taken as the table declares it, not as the condition spells it. For example,
        // `qty > 0 AND QTY < price` gives the declared spellings of qty and price, qty once.
        const std::string &name = definition->columns[std::size_t(index)].name;
        if (std::find(named.begin(), named.end(), name) == named.end())
            named.push_back(name);
    }
    return named;
}

// Each pair is a name and its comment, written into the DICTIONARY table at the end of `install`.
// DUAL's comment is an empty string, not NULL.
const char *const kDictionaryRows[][2] = {
    {"ALL_USERS", "Information about all users of the database"},
    {"DICTIONARY", "Description of data dictionary tables and views"},
    {"DICT", "Synonym for DICTIONARY"},
    {"DUAL", ""},
    {"USER_CONSTRAINTS", "Constraint definitions on user's own tables"},
    {"USER_CONS_COLUMNS", "Information about accessible columns in constraint definitions"},
    {"USER_INDEXES", "Description of the user's own indexes"},
    {"USER_IND_COLUMNS", "COLUMNs comprising user's INDEXes and INDEXes on user's TABLES"},
    {"USER_OBJECTS", "Objects owned by the user"},
    {"USER_SEQUENCES", "Description of the user's own SEQUENCEs"},
    {"USER_TABLES", "Description of the user's own relational tables"},
    {"USER_TAB_COLUMNS", "Columns of user's tables, views and clusters"},
    {"USER_TRIGGERS", "Triggers owned by the user"},
    {"USER_USERS", "Information about the current user"},
    {"USER_VIEWS", "Description of the user's own views"},
    {"V$PROCESS", "V$PROCESS displays information about the currently active processes"},
    {"V$SESSION", "V$SESSION displays session information for each current session"},
};

} // namespace

// The owner is upper-cased once here, and every view and row then reports that spelling. `sid_` is
// the session doing the reading, singled out in V$SESSION.
Dictionary::Dictionary(sqlite3 *db, std::string userName, int sid)
    : db_(db), owner_(upperAscii(userName)), sid_(sid) {}

// Registers the functions before creating the views that call them. It creates DUAL, the USER_
// views, the refreshable tables and DICTIONARY, then derives the ALL_ views. It fills DICTIONARY
// last.
void Dictionary::install() {
    sqlite3_create_function(db_, "BM_VIEW_TEXT", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            guarded<viewTextFunction>, nullptr, nullptr);
    sqlite3_create_function(db_, "BM_DEFAULT_TEXT", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            guarded<defaultTextFunction>, nullptr, nullptr);
    registerObjectTimeFunctions(db_);
    registerIdentityColumnFunction(db_);
    sqlite3_create_function(db_, "BM_INDEX_NAME", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            guarded<indexNameFunction>, nullptr, nullptr);
    // The owner is embedded as a quoted literal, so the view text fixes the user name when
    // `install` runs.
    const std::string owner = quoteString(owner_);
    const std::string user = std::string(" AND ") + kUserObject;
    // The SQL expression giving each index its Oracle name, reused for INDEX_NAME and for the
    // SYS_C test of GENERATED.
    const std::string indexName = "BM_INDEX_NAME(m.name, m.sql, il.name)";

    // DUAL holds exactly one row, 'X', so a `SELECT … FROM DUAL` yields one row.
    run(db_, "CREATE TEMP TABLE DUAL (DUMMY VARCHAR2(1)); INSERT INTO temp.DUAL VALUES ('X');");

    // Only TABLE_NAME comes from the schema; every other column is a fixed value or NULL.
    run(db_,
        "CREATE TEMP VIEW USER_TABLES AS SELECT m.name AS TABLE_NAME, 'USERS' AS TABLESPACE_NAME, "
        "NULL AS CLUSTER_NAME, NULL AS IOT_NAME, 'VALID' AS STATUS, 10 AS PCT_FREE, "
        "NULL AS PCT_USED, 1 AS INI_TRANS, 255 AS MAX_TRANS, 65536 AS INITIAL_EXTENT, "
        "1048576 AS NEXT_EXTENT, 1 AS MIN_EXTENTS, 2147483645 AS MAX_EXTENTS, "
        "NULL AS PCT_INCREASE, 1 AS FREELISTS, 1 AS FREELIST_GROUPS, 'YES' AS LOGGING, "
        "'N' AS BACKED_UP, NULL AS NUM_ROWS, NULL AS BLOCKS, NULL AS EMPTY_BLOCKS, "
        "NULL AS AVG_SPACE, NULL AS CHAIN_CNT, NULL AS AVG_ROW_LEN, "
        "NULL AS AVG_SPACE_FREELIST_BLOCKS, NULL AS NUM_FREELIST_BLOCKS, "
        "'         1' AS DEGREE, '         1' AS INSTANCES, '    N' AS CACHE, "
        "'ENABLED' AS TABLE_LOCK, NULL AS SAMPLE_SIZE, NULL AS LAST_ANALYZED, "
        "'NO' AS PARTITIONED, NULL AS IOT_TYPE, 'N' AS TEMPORARY, 'N' AS SECONDARY, "
        "'NO' AS NESTED, 'DEFAULT' AS BUFFER_POOL, 'DISABLED' AS ROW_MOVEMENT, "
        "'NO' AS GLOBAL_STATS, 'NO' AS USER_STATS, NULL AS DURATION, "
        "'DISABLED' AS SKIP_CORRUPT, 'YES' AS MONITORING, NULL AS CLUSTER_OWNER, "
        "'DISABLED' AS DEPENDENCIES, 'DISABLED' AS COMPRESSION, 'NO' AS DROPPED "
        "FROM main.sqlite_master m WHERE m.type = 'table'" +
            user);

    // TEXT_LENGTH is the character length of the same converted text shown in TEXT, so the two
    // always agree.
    run(db_, "CREATE TEMP VIEW USER_VIEWS AS SELECT m.name AS VIEW_NAME, "
             "length(BM_VIEW_TEXT(m.sql)) AS TEXT_LENGTH, BM_VIEW_TEXT(m.sql) AS TEXT, "
             "NULL AS TYPE_TEXT_LENGTH, NULL AS TYPE_TEXT, NULL AS OID_TEXT_LENGTH, "
             "NULL AS OID_TEXT, NULL AS VIEW_TYPE_OWNER, NULL AS VIEW_TYPE, "
             "NULL AS SUPERVIEW_NAME FROM main.sqlite_master m WHERE m.type = 'view'" +
                 user);

    run(db_,
        "CREATE TEMP VIEW USER_TAB_COLUMNS AS SELECT m.name AS TABLE_NAME, "
        "c.name AS COLUMN_NAME, BM_DATA_TYPE(c.type) AS DATA_TYPE, NULL AS DATA_TYPE_MOD, "
        "NULL AS DATA_TYPE_OWNER, BM_DATA_LENGTH(c.type) AS DATA_LENGTH, "
        "BM_DATA_PRECISION(c.type) AS DATA_PRECISION, BM_DATA_SCALE(c.type) AS DATA_SCALE, "
        "CASE WHEN c.\"notnull\" OR c.pk THEN 'N' ELSE 'Y' END AS NULLABLE, "
        "c.cid + 1 AS COLUMN_ID, length(BM_DEFAULT_TEXT(c.dflt_value)) AS DEFAULT_LENGTH, "
        "BM_DEFAULT_TEXT(c.dflt_value) AS DATA_DEFAULT, NULL AS NUM_DISTINCT, NULL AS LOW_VALUE, "
        "NULL AS HIGH_VALUE, NULL AS DENSITY, NULL AS NUM_NULLS, NULL AS NUM_BUCKETS, "
        "NULL AS LAST_ANALYZED, NULL AS SAMPLE_SIZE, "
        "CASE WHEN BM_CHAR_USED(c.type) IS NOT NULL THEN 'CHAR_CS' END AS CHARACTER_SET_NAME, "
        "CASE WHEN BM_CHAR_USED(c.type) IS NOT NULL THEN BM_CHAR_LENGTH(c.type) END "
        "AS CHAR_COL_DECL_LENGTH, 'NO' AS GLOBAL_STATS, 'NO' AS USER_STATS, "
        "NULL AS AVG_COL_LEN, BM_CHAR_LENGTH(c.type) AS CHAR_LENGTH, "
        "BM_CHAR_USED(c.type) AS CHAR_USED, 'NO' AS V80_FMT_IMAGE, 'YES' AS DATA_UPGRADED, "
        "NULL AS HISTOGRAM, BM_IDENTITY_COLUMN(m.name, c.name, 1) AS DEFAULT_ON_NULL, "
        "BM_IDENTITY_COLUMN(m.name, c.name, 0) AS IDENTITY_COLUMN "
        "FROM main.sqlite_master m JOIN pragma_table_info(m.name) c "
        "WHERE m.type IN ('table', 'view')" +
            user);

    run(db_, "CREATE TEMP VIEW USER_INDEXES AS SELECT " + indexName +
                 " AS INDEX_NAME, 'NORMAL' AS INDEX_TYPE, " + owner +
                 " AS TABLE_OWNER, m.name AS TABLE_NAME, 'TABLE' AS TABLE_TYPE, "
                 "CASE WHEN il.\"unique\" THEN 'UNIQUE' ELSE 'NONUNIQUE' END AS UNIQUENESS, "
                 "'DISABLED' AS COMPRESSION, NULL AS PREFIX_LENGTH, 'USERS' AS TABLESPACE_NAME, "
                 "2 AS INI_TRANS, 255 AS MAX_TRANS, 65536 AS INITIAL_EXTENT, "
                 "1048576 AS NEXT_EXTENT, 1 AS MIN_EXTENTS, 2147483645 AS MAX_EXTENTS, "
                 "NULL AS PCT_INCREASE, NULL AS PCT_THRESHOLD, NULL AS INCLUDE_COLUMN, "
                 "1 AS FREELISTS, 1 AS FREELIST_GROUPS, 10 AS PCT_FREE, 'YES' AS LOGGING, "
                 "NULL AS BLEVEL, NULL AS LEAF_BLOCKS, NULL AS DISTINCT_KEYS, "
                 "NULL AS AVG_LEAF_BLOCKS_PER_KEY, NULL AS AVG_DATA_BLOCKS_PER_KEY, "
                 "NULL AS CLUSTERING_FACTOR, 'VALID' AS STATUS, NULL AS NUM_ROWS, "
                 "NULL AS SAMPLE_SIZE, NULL AS LAST_ANALYZED, '1' AS DEGREE, '1' AS INSTANCES, "
                 "'NO' AS PARTITIONED, 'N' AS TEMPORARY, CASE WHEN " +
                 indexName +
                 " LIKE 'SYS!_C%' ESCAPE '!' THEN 'Y' ELSE 'N' END AS GENERATED, "
                 "'N' AS SECONDARY, 'DEFAULT' AS BUFFER_POOL, 'NO' AS USER_STATS, "
                 "NULL AS DURATION, NULL AS PCT_DIRECT_ACCESS, NULL AS ITYP_OWNER, "
                 "NULL AS ITYP_NAME, NULL AS PARAMETERS, 'NO' AS GLOBAL_STATS, "
                 "NULL AS DOMIDX_STATUS, NULL AS DOMIDX_OPSTATUS, NULL AS FUNCIDX_STATUS, "
                 "'NO' AS JOIN_INDEX, 'NO' AS IOT_REDUNDANT_PKEY_ELIM, 'NO' AS DROPPED "
                 "FROM main.sqlite_master m JOIN pragma_index_list(m.name) il "
                 "WHERE m.type = 'table'" +
                 user);

    run(db_, "CREATE TEMP VIEW USER_IND_COLUMNS AS SELECT " + indexName +
                 " AS INDEX_NAME, m.name AS TABLE_NAME, ix.name AS COLUMN_NAME, "
                 "ix.seqno + 1 AS COLUMN_POSITION, BM_DATA_LENGTH(tc.type) AS COLUMN_LENGTH, "
                 "BM_CHAR_LENGTH(tc.type) AS CHAR_LENGTH, "
                 "CASE WHEN ix.\"desc\" THEN 'DESC' ELSE 'ASC' END AS DESCEND "
                 "FROM main.sqlite_master m JOIN pragma_index_list(m.name) il "
                 "JOIN pragma_index_xinfo(il.name) ix "
                 "LEFT JOIN pragma_table_info(m.name) tc ON tc.cid = ix.cid "
                 "WHERE m.type = 'table' AND ix.key = 1" +
                 user);

    // Times kept by the engine since it ran the object's DDL; a view's status tells whether
    // it can still be read; sequences are those of USER_SEQUENCES; a synonym is kept as a view.
    const std::string synonym = std::string("(m.type = 'view' AND ") + kIsSynonymView + ")";
    // A synonym is stored as a view, so it must be recognized before `upper(m.type)` would call it
    // VIEW.
    const std::string objectType =
        "CASE WHEN " + synonym + " THEN 'SYNONYM' ELSE upper(m.type) END";
    // Filters on `tbl_name`, so indexes and triggers on user tables are listed too, and public
    // synonyms are left out. OBJECT_ID is the rowid. DATA_OBJECT_ID is set only for objects with
    // storage (`rootpage` > 0). Sequences are appended from temp.USER_SEQUENCES with NULL ids. A
    // sequence is GENERATED when its name starts with ISEQ$$_.
    run(db_, "CREATE TEMP VIEW USER_OBJECTS AS SELECT CASE WHEN m.type = 'index' THEN "
             "BM_INDEX_NAME(m.tbl_name, t.sql, m.name) ELSE m.name END AS OBJECT_NAME, "
             "NULL AS SUBOBJECT_NAME, m.rowid AS OBJECT_ID, "
             "CASE WHEN m.rootpage > 0 THEN m.rootpage END AS DATA_OBJECT_ID, " +
                 objectType + " AS OBJECT_TYPE, BM_OBJECT_TIME(" + objectType +
                 ", m.name, 0) AS CREATED, BM_OBJECT_TIME(" + objectType +
                 ", m.name, 1) AS LAST_DDL_TIME, BM_OBJECT_TIME(" + objectType +
                 ", m.name, 1) AS TIMESTAMP, CASE WHEN m.type = 'view' THEN "
                 "BM_VIEW_STATUS(m.name) ELSE 'VALID' END AS STATUS, 'N' AS TEMPORARY, "
                 "CASE WHEN m.type = 'index' AND BM_INDEX_NAME(m.tbl_name, t.sql, m.name) "
                 "LIKE 'SYS!_C%' ESCAPE '!' THEN 'Y' ELSE 'N' END AS GENERATED, 'N' AS SECONDARY "
                 "FROM main.sqlite_master m LEFT JOIN main.sqlite_master t "
                 "ON t.type = 'table' AND t.name = m.tbl_name "
                 "WHERE m.type IN ('table', 'view', 'index', 'trigger') "
                 "AND m.tbl_name NOT LIKE 'sqlite!_%' ESCAPE '!' AND m.tbl_name NOT LIKE 'BM$%' "
                 "AND NOT (" +
                 synonym + " AND " + kIsPublicSynonymView +
                 ") "
                 "UNION ALL SELECT s.SEQUENCE_NAME, NULL, NULL, NULL, 'SEQUENCE', "
                 "BM_OBJECT_TIME('SEQUENCE', s.SEQUENCE_NAME, 0), "
                 "BM_OBJECT_TIME('SEQUENCE', s.SEQUENCE_NAME, 1), "
                 "BM_OBJECT_TIME('SEQUENCE', s.SEQUENCE_NAME, 1), 'VALID', 'N', "
                 "CASE WHEN s.SEQUENCE_NAME LIKE 'ISEQ$$!_%' ESCAPE '!' THEN 'Y' ELSE 'N' END, "
                 "'N' FROM temp.USER_SEQUENCES s");

    // The database's one user, as the session logged on, made when its first object was.
    run(db_, "CREATE TEMP VIEW USER_USERS AS SELECT " + owner + " AS USERNAME, " +
                 std::to_string(kEmbeddedUserId) +
                 " AS USER_ID, 'OPEN' AS ACCOUNT_STATUS, NULL AS LOCK_DATE, NULL AS EXPIRY_DATE, "
                 "'USERS' AS DEFAULT_TABLESPACE, 'TEMP' AS TEMPORARY_TABLESPACE, "
                 "'TEMP' AS LOCAL_TEMP_TABLESPACE, coalesce((SELECT min(CREATED) FROM "
                 "temp.USER_OBJECTS), datetime('now', 'localtime')) AS CREATED, "
                 "'DEFAULT_CONSUMER_GROUP' AS INITIAL_RSRC_CONSUMER_GROUP, NULL AS EXTERNAL_NAME, "
                 "'N' AS PROXY_ONLY_CONNECT, 'NO' AS COMMON, 'N' AS ORACLE_MAINTAINED, "
                 "'NO' AS INHERITED, 'USING_NLS_COMP' AS DEFAULT_COLLATION, 'NO' AS IMPLICIT, "
                 "'NO' AS ALL_SHARD");
    // A projection of USER_USERS, so it has the same single row.
    run(db_, "CREATE TEMP VIEW ALL_USERS AS SELECT USERNAME, USER_ID, CREATED, COMMON, "
             "ORACLE_MAINTAINED, INHERITED, DEFAULT_COLLATION, IMPLICIT, ALL_SHARD "
             "FROM temp.USER_USERS");

    // Twenty columns, matching the 20-value rows `refreshParsed` writes. DEFERRABLE and DEFERRED
    // are quoted as column names.
    run(db_, "CREATE TEMP TABLE USER_CONSTRAINTS (OWNER VARCHAR2(30), "
             "CONSTRAINT_NAME VARCHAR2(30), CONSTRAINT_TYPE VARCHAR2(1), TABLE_NAME VARCHAR2(30), "
             "SEARCH_CONDITION LONG, R_OWNER VARCHAR2(30), R_CONSTRAINT_NAME VARCHAR2(30), "
             "DELETE_RULE VARCHAR2(9), STATUS VARCHAR2(8), \"DEFERRABLE\" VARCHAR2(14), "
             "\"DEFERRED\" VARCHAR2(9), VALIDATED VARCHAR2(13), GENERATED VARCHAR2(14), "
             "BAD VARCHAR2(3), RELY VARCHAR2(4), LAST_CHANGE DATE, INDEX_OWNER VARCHAR2(30), "
             "INDEX_NAME VARCHAR2(30), INVALID VARCHAR2(7), VIEW_RELATED VARCHAR2(14))");
    // POSITION is NULL for check constraints and counts from 1 for the others.
    run(db_, "CREATE TEMP TABLE USER_CONS_COLUMNS (OWNER VARCHAR2(30), "
             "CONSTRAINT_NAME VARCHAR2(30), TABLE_NAME VARCHAR2(30), "
             "COLUMN_NAME VARCHAR2(4000), POSITION NUMBER)");
    // Thirteen columns, in the order of the trigger rows `refreshParsed` writes.
    run(db_, "CREATE TEMP TABLE USER_TRIGGERS (TRIGGER_NAME VARCHAR2(30), "
             "TRIGGER_TYPE VARCHAR2(16), TRIGGERING_EVENT VARCHAR2(227), "
             "TABLE_OWNER VARCHAR2(30), BASE_OBJECT_TYPE VARCHAR2(16), TABLE_NAME VARCHAR2(30), "
             "COLUMN_NAME VARCHAR2(4000), REFERENCING_NAMES VARCHAR2(128), "
             "WHEN_CLAUSE VARCHAR2(4000), STATUS VARCHAR2(8), DESCRIPTION VARCHAR2(4000), "
             "ACTION_TYPE VARCHAR2(11), TRIGGER_BODY LONG)");

    // Quoted because the `$` and `#` in these names would not pass unquoted. Its 36 columns are
    // filled by index in `refreshSessions`, for example index 34 is LOGON_TIME and index 35 is
    // LAST_CALL_ET.
    run(db_, "CREATE TEMP TABLE \"V$SESSION\" (SADDR RAW(8), SID NUMBER, \"SERIAL#\" NUMBER, "
             "AUDSID NUMBER, PADDR RAW(8), \"USER#\" NUMBER, USERNAME VARCHAR2(30), "
             "COMMAND NUMBER, OWNERID NUMBER, TADDR VARCHAR2(8), LOCKWAIT VARCHAR2(8), "
             "STATUS VARCHAR2(8), SERVER VARCHAR2(9), \"SCHEMA#\" NUMBER, "
             "SCHEMANAME VARCHAR2(30), OSUSER VARCHAR2(30), PROCESS VARCHAR2(24), "
             "MACHINE VARCHAR2(64), TERMINAL VARCHAR2(30), PROGRAM VARCHAR2(48), "
             "TYPE VARCHAR2(10), SQL_ADDRESS RAW(8), SQL_HASH_VALUE NUMBER, "
             "SQL_ID VARCHAR2(13), SQL_CHILD_NUMBER NUMBER, PREV_SQL_ADDR RAW(8), "
             "PREV_HASH_VALUE NUMBER, PREV_SQL_ID VARCHAR2(13), PREV_CHILD_NUMBER NUMBER, "
             "MODULE VARCHAR2(48), MODULE_HASH NUMBER, ACTION VARCHAR2(32), "
             "ACTION_HASH NUMBER, CLIENT_INFO VARCHAR2(64), LOGON_TIME DATE, "
             "LAST_CALL_ET NUMBER)");
    // Sixteen columns. ADDR holds the same text as a session's PADDR, linking the two rows.
    run(db_, "CREATE TEMP TABLE \"V$PROCESS\" (ADDR RAW(8), PID NUMBER, SPID VARCHAR2(24), "
             "USERNAME VARCHAR2(15), \"SERIAL#\" NUMBER, TERMINAL VARCHAR2(30), "
             "PROGRAM VARCHAR2(48), TRACEID VARCHAR2(255), TRACEFILE VARCHAR2(513), "
             "BACKGROUND VARCHAR2(1), LATCHWAIT VARCHAR2(8), LATCHSPIN VARCHAR2(8), "
             "PGA_USED_MEM NUMBER, PGA_ALLOC_MEM NUMBER, PGA_FREEABLE_MEM NUMBER, "
             "PGA_MAX_MEM NUMBER)");

    // DICT is a view over DICTIONARY, so the two always list the same rows.
    run(db_, "CREATE TEMP TABLE DICTIONARY (TABLE_NAME VARCHAR2(30), COMMENTS VARCHAR2(4000)); "
             "CREATE TEMP VIEW DICT AS SELECT * FROM temp.DICTIONARY;");
    installAllViews();
    // The writer is a local, so its statement is finalized when `install` returns.
    RowWriter dictionary(db_, "DICTIONARY", 2);
    for (const auto &row : kDictionaryRows)
        dictionary.write({std::string(row[0]), std::string(row[1])});
}

// Adds as leading literal columns only the owner columns the USER_ object lacks. ALL_INDEXES gains
// just OWNER, because USER_INDEXES has TABLE_OWNER. ALL_IND_COLUMNS gains INDEX_OWNER and
// TABLE_OWNER. ALL_CONSTRAINTS gains nothing, since USER_CONSTRAINTS already has OWNER.
void Dictionary::installAllViews() {
    // The ALL_ views show what the user may see: here the user's own objects, with the owner
    // columns Oracle's have (tools and scripts read ALL_TABLES rather than USER_TABLES).
    const struct {
        const char *view;
        std::vector<const char *> owners;
    } views[] = {{"TABLES", {"OWNER"}},
                 {"TAB_COLUMNS", {"OWNER"}},
                 {"VIEWS", {"OWNER"}},
                 {"INDEXES", {"OWNER", "TABLE_OWNER"}},
                 {"IND_COLUMNS", {"INDEX_OWNER", "TABLE_OWNER"}},
                 {"OBJECTS", {"OWNER"}},
                 {"CONSTRAINTS", {"OWNER"}},
                 {"CONS_COLUMNS", {"OWNER"}},
                 {"TRIGGERS", {"OWNER", "TABLE_OWNER"}}};
    const std::string owner = quoteString(owner_);
    for (const auto &[view, owners] : views) {
        const std::string user = std::string("USER_") + view;
        std::vector<std::string> columns;
        sqlite3_stmt *stmt = nullptr;
        // A failed prepare throws with SQLite's message instead of defining an ALL_ view with a
        // guessed column list.
        if (sqlite3_prepare_v2(db_, ("SELECT name FROM pragma_table_info('" + user + "')").c_str(),
                               -1, &stmt, nullptr) != SQLITE_OK)
            throw AppError(kErrGeneral, "Brindlemark embedded engine", sqlite3_errmsg(db_));
        while (sqlite3_step(stmt) == SQLITE_ROW)
            columns.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        std::string added;
        // Column names are compared exactly, so the owner names must match the USER_ column
        // spelling in case.
        for (const char *column : owners)
            if (std::find(columns.begin(), columns.end(), column) == columns.end())
                added += owner + " AS " + column + ", ";
        run(db_, std::string("CREATE TEMP VIEW ALL_") + view + " AS SELECT " + added +
                     "u.* FROM temp." + user + " u");
    }
}

// Decides from a statement's words and quoted names which refillable tables it could read. Strings
// are not examined, so a name inside a literal does not count.
void Dictionary::refreshFor(const std::vector<Token> &tokens) {
    bool parsed = false, sessions = false;
    for (const Token &t : tokens) {
        if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName)
            continue;
        const std::string name = upperAscii(unquote(t));
        // Strips ALL_ or USER_. A name with neither prefix leaves an empty view, so a bare
        // TRIGGERS does not count. For example, "all_cons_columns" upper-cases to ALL_CONS_COLUMNS
        // and leaves CONS_COLUMNS.
        const std::string_view own =
            std::string_view(name).substr(name.starts_with("ALL_")    ? 4
                                          : name.starts_with("USER_") ? 5
                                                                      : name.size());
        parsed = parsed || own == "CONSTRAINTS" || own == "CONS_COLUMNS" || own == "TRIGGERS";
        sessions = sessions || name == "V$SESSION" || name == "V$PROCESS";
    }
    // Only the tables the statement can reach are rebuilt, keeping other statements free of this
    // work.
    if (parsed)
        refreshParsed();
    if (sessions)
        refreshSessions();
}

// Rebuilds the constraint and trigger tables only when the main schema version differs from the
// one last built. Clearing and refilling share one savepoint.
void Dictionary::refreshParsed() {
    const long long version = mainSchemaVersion(db_);
    if (version == parsedSchemaVersion_)
        return;

    run(db_, "SAVEPOINT bm_dictionary; DELETE FROM temp.USER_CONSTRAINTS; "
             "DELETE FROM temp.USER_CONS_COLUMNS; DELETE FROM temp.USER_TRIGGERS;");
    const std::vector<SchemaObject> objects = schemaObjects(db_);
    // Built for every table before any row is written, so a foreign key can find its referenced
    // table whatever their order in the schema.
    std::map<std::string, std::vector<ParsedConstraint>> byTable;
    // Records each object's type, so a trigger can tell whether its table is a view.
    std::map<std::string, std::string> kinds; // upper-case name -> type
    // Constraints disabled (kept aside from their tables) are shown with their tables.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> disabled;
    std::set<std::string> disabledNames;
    // Each row gives the table, the constraint name, a column (empty for a table-level
    // constraint), and the definition text.
    if (mainTableExists(db_, "BM$DISABLED_CONSTRAINTS"))
        for (const std::vector<std::string> &row :
             queryRows(db_, "SELECT TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, DEFINITION FROM "
                            "main.\"BM$DISABLED_CONSTRAINTS\"")) {
            disabled[upperAscii(row[0])].emplace_back(row[2], row[3]);
            disabledNames.insert(upperAscii(row[1]));
        }
    for (const SchemaObject &o : objects) {
        // Kinds are recorded for every object, not only tables, before non-tables are skipped.
        kinds[upperAscii(o.name)] = o.type;
        if (o.type != "table")
            continue;
        std::string sql = o.sql;
        // Puts disabled constraints back into the parsed table so they show with the rest.
        // Table-level ones join the constraint list, and column ones are appended to that column's
        // definition. A definition naming an unknown column is dropped. If the table SQL does not
        // parse, its disabled constraints do not appear.
        if (const auto aside = disabled.find(upperAscii(o.name)); aside != disabled.end())
            if (auto definition = parseTableDefinition(o.sql)) {
                for (const auto &[column, text] : aside->second) {
                    const int index = definition->columnIndex(column);
                    if (column.empty())
                        definition->constraints.push_back({{}, text, tokenize(text)});
                    else if (index >= 0)
                        definition->columns[std::size_t(index)].definition += " " + text;
                }
                // The rebuilt CREATE statement is parsed in place of the stored one.
                sql = definition->createStatement(o.name);
            }
        byTable[upperAscii(o.name)] = parseConstraints(o.name, sql);
    }
    RowWriter constraints(db_, "USER_CONSTRAINTS", 20);
    RowWriter columns(db_, "USER_CONS_COLUMNS", 5);
    for (const SchemaObject &o : objects) {
        if (o.type != "table")
            continue;
        // `operator[]` yields an empty list for a table with no entry, so the loop then does
        // nothing.
        for (const ParsedConstraint &c : byTable[upperAscii(o.name)]) {
            Value rOwner, rName, deleteRule, indexName;
            // The referenced key is the first primary key matching the listed columns, or any
            // primary key when the reference lists none, or a unique key with the same columns.
            // For example, `REFERENCES dept` with no columns takes dept's P constraint. With no
            // match, R_OWNER and R_CONSTRAINT_NAME stay NULL.
            if (c.type == 'R') {
                deleteRule = c.deleteRule;
                for (const ParsedConstraint &k : byTable[upperAscii(c.refTable)]) {
                    if ((k.type == 'P' &&
                         (c.refColumns.empty() || sameNames(k.columns, c.refColumns))) ||
                        (k.type == 'U' && sameNames(k.columns, c.refColumns))) {
                        rOwner = owner_;
                        rName = k.name;
                        break;
                    }
                }
            }
            // Primary and unique constraints report an index of their own name, which also sets
            // INDEX_OWNER.
            if (c.type == 'P' || c.type == 'U')
                indexName = c.name;
            // A constraint whose name is in the disabled set shows DISABLED and NOT VALIDATED.
            // SEARCH_CONDITION is filled only for checks.
            constraints.write(
                {owner_,
                 c.name,
                 std::string(1, c.type),
                 o.name,
                 c.type == 'C' ? Value(c.condition) : Value(),
                 rOwner,
                 rName,
                 deleteRule,
                 std::string(disabledNames.count(upperAscii(c.name)) ? "DISABLED" : "ENABLED"),
                 std::string("NOT DEFERRABLE"),
                 std::string("IMMEDIATE"),
                 std::string(disabledNames.count(upperAscii(c.name)) ? "NOT VALIDATED"
                                                                     : "VALIDATED"),
                 std::string(c.generated ? "GENERATED NAME" : "USER NAME"),
                 Value(),
                 Value(),
                 Value(),
                 indexName ? Value(owner_) : Value(),
                 indexName,
                 Value(),
                 Value()});
            // Positions count from 1 in declared order. A check gets NULL, as its columns have no
            // order.
            for (std::size_t k = 0; k < c.columns.size(); ++k)
                columns.write({owner_, c.name, o.name, c.columns[k],
                               c.type == 'C' ? Value() : Value(std::to_string(k + 1))});
            // A check written apart from the columns names its columns in its condition.
            if (c.type == 'C' && c.columns.empty())
                for (const std::string &column : checkedColumns(o.sql, c.condition))
                    columns.write({owner_, c.name, o.name, column, Value()});
        }
    }
    // One row per trigger in the schema, parsed from its stored SQL.
    RowWriter triggers(db_, "USER_TRIGGERS", 13);
    for (const SchemaObject &o : objects) {
        if (o.type != "trigger")
            continue;
        const ParsedTrigger t = parseTrigger(o.sql);
        // BASE_OBJECT_TYPE is VIEW only when the trigger's table is recorded as a view, and TABLE
        // otherwise, including for a name not found. An empty WHEN clause becomes NULL.
        triggers.write({o.name, t.type, t.event, owner_,
                        std::string(kinds[upperAscii(o.table)] == "view" ? "VIEW" : "TABLE"),
                        o.table, Value(), std::string("REFERENCING NEW AS NEW OLD AS OLD"),
                        t.whenClause.empty() ? Value() : Value(t.whenClause),
                        std::string("ENABLED"), t.description, std::string("PL/SQL"), t.body});
    }
    // The version is stored only after the rebuild finishes, so a thrown error leaves the next
    // call to rebuild again.
    run(db_, "RELEASE bm_dictionary;");
    parsedSchemaVersion_ = version;
}

// Rebuilt on every call, since the open sessions are not tied to the schema version. Clearing and
// refilling share one savepoint.
void Dictionary::refreshSessions() {
    run(db_, "SAVEPOINT bm_sessions; DELETE FROM temp.\"V$SESSION\"; "
             "DELETE FROM temp.\"V$PROCESS\";");
    RowWriter session(db_, "\"V$SESSION\"", 36);
    RowWriter process(db_, "\"V$PROCESS\"", 16);
    // This process's id, OS user, host and program name go on every row.
    const std::string pid = std::to_string(getpid());
    const std::string user = osUser(), machine = hostName();
    const std::string program = program_invocation_short_name;
    // Each open session yields one V$SESSION row and one V$PROCESS row. Positions not assigned
    // stay NULL.
    for (const SessionInfo &s : openSessions()) {
        const std::string addr = address(s.sid);
        std::vector<Value> row(36);
        // SADDR uses `sid + 0x4000`, so it never equals a PADDR. For example, sid 1 gives
        // 00007F5A00401100 against a PADDR of 00007F5A00001100.
        row[0] = address(s.sid + 0x4000);
        row[1] = std::to_string(s.sid);
        row[2] = std::to_string(s.serial);
        row[3] = std::to_string(s.sid);
        row[4] = addr;
        // The database's user, whoever logged on (an embedded database has one).
        row[5] = std::to_string(kEmbeddedUserId);
        row[6] = s.userName;
        // Only the reading session, `sid_`, gets command 3 and ACTIVE; every other session gets 0
        // and INACTIVE.
        row[7] = s.sid == sid_ ? "3" : "0";
        row[11] = s.sid == sid_ ? "ACTIVE" : "INACTIVE";
        row[12] = "DEDICATED";
        row[13] = std::to_string(kEmbeddedUserId);
        row[14] = s.userName;
        row[15] = user;
        row[16] = pid;
        row[17] = machine;
        row[18] = "pts";
        row[19] = program;
        row[20] = "USER";
        row[29] = program;
        row[34] = s.logonTime;
        row[35] = "0";
        session.write(row);
        std::vector<Value> proc(16);
        proc[0] = addr;
        // PID is the session id plus 1, so sid 1 gives PID 2.
        proc[1] = std::to_string(s.sid + 1);
        proc[2] = pid;
        proc[3] = user;
        proc[4] = "1";
        // PROGRAM is the program name and host joined by @.
        proc[6] = program + "@" + machine;
        process.write(proc);
    }
    run(db_, "RELEASE bm_sessions;");
}

} // namespace bm::db
