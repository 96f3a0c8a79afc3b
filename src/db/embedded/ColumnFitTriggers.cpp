#include "db/embedded/ColumnFitTriggers.h"

#include "db/embedded/ColumnFit.h"
#include "db/embedded/EngineStatements.h"
#include "sql/AppError.h"
#include "sql/SqlTokenizer.h"

#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace bm::db {

// Statements are read with the program's lexer.
using namespace bm::sql;

namespace {

constexpr const char *kSource = "Brindlemark embedded engine";

void exec(sqlite3 *db, const std::string &sql) {
    char *message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string reason = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw AppError(kErrGeneral, kSource,
                       "The column type checks could not be set up: " + reason);
    }
}

std::string triggerName(const std::string &kind, const std::string &table) {
    return quoteName("BM$FIT_" + kind + "_" + table);
}

// Oracle's key rules that SQLite does not keep: a primary key column is never null (SQLite lets
// a non-integer key be null), and a unique key of several columns counts nulls as values unless
// all of its columns are null (SQLite lets any row with a null in it through). Statements for a
// BEFORE trigger: for INSERT, or for UPDATE, where the row itself is no duplicate.
std::vector<std::string> keyGuards(sqlite3 *db, const std::string &table, const std::string &owner,
                                   bool update, bool rowid) {
    std::vector<std::string> guards;
    const std::string path = "\"" + upperAscii(owner) + "\".\"" + upperAscii(table) + "\".\"";
    for (const std::vector<std::string> &row :
         queryRows(db, "SELECT name FROM pragma_table_info(?1, 'main') WHERE pk > 0", table)) {
        const std::string &column = row[0];
        const std::string message =
            update ? "ORA-01407: cannot update (" + path + upperAscii(column) + "\") to NULL"
                   : "ORA-01400: cannot insert NULL into (" + path + upperAscii(column) + "\")";
        guards.push_back("SELECT RAISE(ABORT, " + quoteString(message) + ") WHERE NEW." +
                         quoteName(column) + " IS NULL;");
    }
    if (!rowid)
        return guards;
    for (const std::vector<std::string> &row :
         queryRows(db,
                   "SELECT (SELECT group_concat(name, char(31)) FROM pragma_index_info("
                   "il.name, 'main')) FROM pragma_index_list(?1, 'main') il WHERE il.\"unique\" "
                   "= 1 AND (SELECT count(*) FROM pragma_index_info(il.name, 'main')) > 1",
                   table)) {
        const std::string &columnList = row[0]; // the unique index's columns
        std::vector<std::string> columns;
        for (std::size_t at = 0; at <= columnList.size();) {
            const std::size_t end = std::min(columnList.find('\x1f', at), columnList.size());
            columns.push_back(columnList.substr(at, end - at));
            at = end + 1;
        }
        std::string anyNull, allNull, same, names;
        for (const std::string &c : columns) {
            const std::string value = "NEW." + quoteName(c);
            anyNull += (anyNull.empty() ? "" : " OR ") + value + " IS NULL";
            allNull += (allNull.empty() ? "" : " AND ") + value + " IS NULL";
            same += " AND " + quoteName(c) + " IS " + value;
            names += (names.empty() ? "" : ", ") + upperAscii(table) + "." + upperAscii(c);
        }
        const std::string message =
            "ORA-00001: unique constraint violated (UNIQUE constraint failed: " + names + ")";
        guards.push_back("SELECT RAISE(ABORT, " + quoteString(message) + ") WHERE (" + anyNull +
                         ") AND NOT (" + allNull + ") AND EXISTS (SELECT 1 FROM " +
                         quoteName(table) + " WHERE 1" + same +
                         (update ? " AND rowid <> NEW.rowid" : "") + ");");
    }
    return guards;
}

} // namespace

// Ordinary tables only: a virtual table (made by another program) takes no triggers, and its
// shadow tables are its own business.
void ColumnFitTriggers::refresh(long long version) {
    if (version == schemaVersion_)
        return;
    std::map<std::string, std::string> now;
    for (std::vector<std::string> &row : queryRows(
             db_, "SELECT name, sql FROM main.sqlite_master t WHERE type = 'table' AND name "
                  "NOT LIKE 'sqlite!_%' ESCAPE '!' AND name NOT LIKE 'BM$%' AND sql NOT LIKE "
                  "'CREATE VIRTUAL TABLE%' AND NOT EXISTS (SELECT 1 FROM main.sqlite_master v "
                  "WHERE v.type = 'table' AND v.sql LIKE 'CREATE VIRTUAL TABLE%' AND "
                  "substr(t.name, 1, length(v.name) + 1) = v.name || '_')"))
        now[row[0]] = std::move(row[1]);
    for (const auto &[name, sql] : tables_)
        if (auto it = now.find(name); it == now.end() || it->second != sql)
            for (const char *kind : {"CHECK_INSERT", "FIT_INSERT", "CHECK_UPDATE", "FIT_UPDATE"})
                exec(db_, "DROP TRIGGER IF EXISTS temp." + triggerName(kind, name));
    for (const auto &[name, sql] : now)
        if (auto it = tables_.find(name); it == tables_.end() || it->second != sql)
            install(name, sql);
    tables_ = std::move(now);
    schemaVersion_ = version;
}

void ColumnFitTriggers::install(const std::string &table, const std::string &createSql) {
    const std::string target = "main." + quoteName(table);
    std::vector<std::string> checks, fits, fitWhen, columns;
    // A table without rowid cannot have a row rewritten by it: its values are only checked.
    const bool rowid = upperAscii(createSql).find("WITHOUT ROWID") == std::string::npos;
    for (const std::vector<std::string> &row :
         queryRows(db_, "SELECT name, type FROM pragma_table_info(?1, 'main')", table)) {
        const std::string &column = row[0], &declared = row[1];
        const ColumnFitRule rule = columnFitRule(declared);
        if (rule.kind == ColumnFitRule::Kind::None)
            continue;
        const std::string path = "\"" + upperAscii(owner_) + "\".\"" + upperAscii(table) + "\".\"" +
                                 upperAscii(column) + "\"";
        const std::string name = quoteName(column);
        const auto fit = [&](const std::string &value) {
            return "BM_FIT(" + value + ", " + quoteString(declared) + ", " + quoteString(path) +
                   ")";
        };
        columns.push_back(name);
        if (rule.normalizes() && rowid) {
            fits.push_back(name + " = " + fit(name));
            fitWhen.push_back("NEW." + name + " IS NOT " + fit("NEW." + name));
        } else {
            checks.push_back(fit("NEW." + name));
        }
    }
    const auto join = [](const std::vector<std::string> &parts, const char *glue) {
        std::string out;
        for (const std::string &part : parts)
            out += (out.empty() ? "" : glue) + part;
        return out;
    };
    std::string columnList = join(columns, ", ");
    const std::vector<std::string> insertGuards = keyGuards(db_, table, owner_, false, rowid);
    const std::vector<std::string> updateGuards = keyGuards(db_, table, owner_, true, rowid);
    if (!checks.empty() || !insertGuards.empty()) {
        const std::string select = checks.empty() ? "" : "SELECT " + join(checks, ", ") + "; ";
        exec(db_, "CREATE TEMP TRIGGER " + triggerName("CHECK_INSERT", table) +
                      " BEFORE INSERT ON " + target + " BEGIN " + select + join(insertGuards, " ") +
                      " END");
        // Key columns need not have a type the checks know: the update trigger watches every
        // column when there are keys.
        exec(db_, "CREATE TEMP TRIGGER " + triggerName("CHECK_UPDATE", table) + " BEFORE UPDATE " +
                      (updateGuards.empty() ? "OF " + columnList + " " : std::string()) + "ON " +
                      target + " BEGIN " + select + join(updateGuards, " ") + " END");
    }
    if (!fits.empty()) {
        // The stored value is replaced by its fitted form only when the two differ. (A trigger's
        // own statements take no schema name; the file's table is the one found.)
        const std::string body = " WHEN " + join(fitWhen, " OR ") + " BEGIN UPDATE " +
                                 quoteName(table) + " SET " + join(fits, ", ") +
                                 " WHERE rowid = NEW.rowid; END";
        exec(db_, "CREATE TEMP TRIGGER " + triggerName("FIT_INSERT", table) + " AFTER INSERT ON " +
                      target + body);
        exec(db_, "CREATE TEMP TRIGGER " + triggerName("FIT_UPDATE", table) + " AFTER UPDATE OF " +
                      columnList + " ON " + target + body);
    }
}

} // namespace bm::db
