/*
 * Records and reports when schema objects were made and last changed, in rows keyed by object type
 * and name. ObjectTimes::note reads the words of a statement that succeeded and, for CREATE, ALTER
 * or TRUNCATE, RENAME and DROP, inserts, touches, moves or deletes rows. ensureTable makes the
 * table on first need, and tableKnown_ remembers that it exists so later statements skip the
 * lookup. BM_OBJECT_TIME reads those rows back, and BM_VIEW_STATUS tests a view by compiling a
 * query of it.
 */
#include "db/embedded/ObjectTimes.h"

#include "db/embedded/EngineStatements.h"
#include "db/embedded/FunctionGuard.h"
#include "db/embedded/SchemaVersion.h"
#include "db/embedded/SqlValues.h"
#include "db/embedded/Synonyms.h"

#include <optional>

namespace bm::db {

using namespace bm::sql;

namespace {

// The time as SYSDATE gives it.
constexpr const char *kNow = "strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')";

// The kind of object a DDL statement names, as USER_OBJECTS names it.
std::optional<std::string> objectKind(const Token &word) {
    // Any other word gives none, which callers take as a statement whose object they do not track.
    for (const char *kind : {"TABLE", "VIEW", "INDEX", "SEQUENCE", "TRIGGER", "SYNONYM"})
        if (word.is(kind))
            return std::string(kind);
    return std::nullopt;
}

// The object's name at i ([schema.]name), and the index past it.
std::string nameAt(const std::vector<const Token *> &w, std::size_t &i) {
    // When a dot follows the word at i, the schema and dot are passed over. i ends past the name,
    // and the name is empty when i is already past the words.
    if (i + 2 < w.size() && w[i + 1]->isOp("."))
        i += 2; // the session's own schema: the engine holds no other
    return i < w.size() ? storedName(*w[i++]) : std::string();
}

// The arguments are type, name and which; which 0 picks CREATED and any other value picks
// LAST_DDL_TIME. The table is checked first, so a database without it gives null rather than a
// query error.
void objectTimeFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const auto text = [&](int i) { return std::string(textOf(argv[i])); };
    if (!mainTableExists(db, "BM$OBJECT_TIMES")) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto times = queryRows(db,
                                 "SELECT CREATED, LAST_DDL_TIME FROM main.\"BM$OBJECT_TIMES\" "
                                 "WHERE OBJECT_TYPE = ?1 AND OBJECT_NAME = ?2",
                                 text(0), text(1));
    // The primary key allows at most one row per type and name, so the first row is the only one;
    // no row or an empty time gives null.
    const std::string time =
        times.empty() ? std::string() : times.front()[sqlite3_value_int(argv[2]) == 0 ? 0 : 1];
    if (time.empty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, time.c_str(), -1, SQLITE_TRANSIENT);
}

// A view that names what is gone (a dropped table, a column no longer there) cannot be read.
void viewStatusFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const auto *name = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    sqlite3_stmt *stmt = nullptr;
    // The query is compiled but never run, so any compile error, such as a missing table or
    // column, makes the view INVALID.
    const int rc = sqlite3_prepare_v2(
        sqlite3_context_db_handle(ctx),
        ("SELECT * FROM main." + quoteName(name ? name : "") + " LIMIT 0").c_str(), -1, &stmt,
        nullptr);
    // The statement is finalized whether or not compiling succeeded; finalizing a null statement
    // does nothing in SQLite.
    sqlite3_finalize(stmt);
    sqlite3_result_text(ctx, rc == SQLITE_OK ? "VALID" : "INVALID", -1, SQLITE_STATIC);
}

} // namespace

// These are registered without SQLITE_DETERMINISTIC because their results follow the database's
// contents, which change with DDL.
void registerObjectTimeFunctions(sqlite3 *db) {
    sqlite3_create_function(db, "BM_OBJECT_TIME", 3, SQLITE_UTF8, nullptr,
                            guarded<objectTimeFunction>, nullptr, nullptr);
    sqlite3_create_function(db, "BM_VIEW_STATUS", 1, SQLITE_UTF8, nullptr,
                            guarded<viewStatusFunction>, nullptr, nullptr);
}

// The name column compares without case, so the ON CONFLICT in note meets an existing row however
// the name was cased.
void ObjectTimes::ensureTable() {
    if (tableKnown_)
        return;
    if (!mainTableExists(db_, "BM$OBJECT_TIMES"))
        runEngineSql(db_, "CREATE TABLE main.\"BM$OBJECT_TIMES\" (OBJECT_TYPE TEXT NOT NULL, "
                          "OBJECT_NAME TEXT NOT NULL COLLATE NOCASE, CREATED TEXT, "
                          "LAST_DDL_TIME TEXT, PRIMARY KEY (OBJECT_TYPE, OBJECT_NAME))");
    tableKnown_ = true;
}

void ObjectTimes::note(const std::vector<Token> &tokens) {
    std::vector<const Token *> w;
    for (const Token &t : tokens)
        if (!t.isTrivia() && !t.isOp(";"))
            w.push_back(&t);
    // Fewer than three words cannot hold a verb, a kind and a name, as DROP TABLE X does.
    if (w.size() < 3)
        return;
    const std::string table = "main.\"BM$OBJECT_TIMES\"";
    // A new row gets CREATED null and LAST_DDL_TIME now. On conflict only LAST_DDL_TIME changes,
    // so an earlier CREATED survives.
    const auto changed = [&](const std::string &kind, const std::string &name) {
        ensureTable();
        runEngineSql(db_, "INSERT INTO " + table + " VALUES (" + quoteString(kind) + ", " +
                              quoteString(name) + ", NULL, " + kNow +
                              ") ON CONFLICT DO UPDATE SET LAST_DDL_TIME = excluded.LAST_DDL_TIME");
    };
    // Any row already under the new name is deleted first so the UPDATE cannot break the primary
    // key. With no row under the old name, changed inserts one whose CREATED stays null.
    const auto renamed = [&](const std::string &kind, const std::string &from,
                             const std::string &to) {
        ensureTable();
        runEngineSql(db_, "DELETE FROM " + table + " WHERE OBJECT_TYPE = " + quoteString(kind) +
                              " AND OBJECT_NAME = " + quoteString(to));
        runEngineSql(db_, "UPDATE " + table + " SET OBJECT_NAME = " + quoteString(to) +
                              " WHERE OBJECT_TYPE = " + quoteString(kind) +
                              " AND OBJECT_NAME = " + quoteString(from));
        changed(kind, to);
    };
    // What a dropped table took with it (its indexes and triggers) goes from the times too.
    const auto pruned = [&] {
        // This never makes the table, since with no table there is nothing to prune. Sequences are
        // not checked against sqlite_master here; their rows go separately below.
        if (!tableKnown_ && !mainTableExists(db_, "BM$OBJECT_TIMES"))
            return;
        tableKnown_ = true;
        runEngineSql(db_, "DELETE FROM " + table +
                              " WHERE OBJECT_TYPE IN ('TABLE', 'VIEW', 'INDEX', 'TRIGGER', "
                              "'SYNONYM') AND OBJECT_NAME NOT IN (SELECT name FROM "
                              "main.sqlite_master)");
    };

    std::size_t i = 1;
    if (w[0]->is("CREATE")) {
        // The first word naming a kind ends the modifiers. With none, or no word after it, nothing
        // is recorded.
        while (i < w.size() && !objectKind(*w[i]))
            ++i; // OR REPLACE, UNIQUE, BITMAP, GLOBAL TEMPORARY, PUBLIC, FORCE, EDITIONABLE …
        if (i + 1 >= w.size())
            return;
        const std::string kind = *objectKind(*w[i++]);
        const std::string name = nameAt(w, i);
        changed(kind, name);
        // Made now unless it replaced one: CREATE OR REPLACE keeps the time it was made.
        runEngineSql(db_, "UPDATE " + table +
                              " SET CREATED = LAST_DDL_TIME WHERE CREATED IS "
                              "NULL AND OBJECT_TYPE = " +
                              quoteString(kind) + " AND OBJECT_NAME = " + quoteString(name));
    } else if (w[0]->is("ALTER") || w[0]->is("TRUNCATE")) {
        // w[1] exists because at least three words are present.
        const auto kind = objectKind(*w[1]);
        if (!kind)
            return;
        ++i;
        const std::string name = nameAt(w, i);
        // Only RENAME TO moves a row: ALTER TABLE T RENAME COLUMN ... touches T, because the word
        // after RENAME is not TO.
        if (i + 2 < w.size() && w[i]->is("RENAME") && w[i + 1]->is("TO")) {
            i += 2;
            renamed(*kind, name, nameAt(w, i));
        } else {
            changed(*kind, name);
        }
    } else if (w[0]->is("RENAME")) {
        i = 1;
        const std::string from = nameAt(w, i);
        // The kind is read from sqlite_master under the new name, since the rename has already
        // run. A view matching kIsSynonymView counts as a SYNONYM, and no match leaves the rows as
        // they are.
        if (i < w.size() && w[i]->is("TO")) {
            ++i;
            const std::string to = nameAt(w, i);
            // A table, a view or a synonym: what the renamed object is now.
            const auto kind =
                queryColumn(db_,
                            std::string("SELECT CASE WHEN m.type = 'view' AND ") + kIsSynonymView +
                                " THEN 'SYNONYM' ELSE upper(m.type) END FROM main.sqlite_master m "
                                "WHERE m.name = ?1 COLLATE NOCASE",
                            to);
            if (!kind.empty())
                renamed(kind.front(), from, to);
        }
    } else if (w[0]->is("DROP")) {
        // Pruning runs for every DROP and removes whatever the dropped object took with it; only
        // sequences need more.
        pruned();
        if (const auto kind = objectKind(*w[w[1]->is("PUBLIC") ? 2 : 1]); kind == "SEQUENCE") {
            i = 2;
            const std::string name = nameAt(w, i);
            // pruned sets tableKnown_ when the table exists, so without it there is no row to
            // delete.
            if (tableKnown_)
                runEngineSql(db_, "DELETE FROM " + table +
                                      " WHERE OBJECT_TYPE = 'SEQUENCE' AND "
                                      "OBJECT_NAME = " +
                                      quoteString(name));
        }
    }
}

} // namespace bm::db
