#pragma once

// What the engine's own parts share when they run SQL of their own (not the user's statement)
// and when they refuse a user's statement: the source their errors name.

#include "sql/AppError.h"

#include <cstdint>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace bm::db {

inline constexpr const char *kEngineSource = "Brindlemark embedded engine";

// The user's statement refused, with Oracle's words for why.
[[noreturn]] inline void refuseStatement(const std::string &message) {
    throw AppError(kErrStatementRejected, kEngineSource, message);
}

// Runs the engine's own SQL; a failure raises SQLite's text with the number given.
inline void runEngineSql(sqlite3 *db, const std::string &sql, std::int32_t number = kErrGeneral) {
    char *message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string reason = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw AppError(number, kEngineSource, reason);
    }
}

// Every row of the engine's own query, each column as text (null as empty), with the texts
// given bound to its parameters in order.
inline std::vector<std::vector<std::string>> queryRows(sqlite3 *db, const std::string &sql,
                                                       const std::string &first = {},
                                                       const std::string &second = {}) {
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw AppError(kErrGeneral, kEngineSource, sqlite3_errmsg(db));
    const int parameters = sqlite3_bind_parameter_count(stmt);
    if (parameters >= 1)
        sqlite3_bind_text(stmt, 1, first.c_str(), -1, SQLITE_TRANSIENT);
    if (parameters >= 2)
        sqlite3_bind_text(stmt, 2, second.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::vector<std::string>> rows;
    const int columns = sqlite3_column_count(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> &row = rows.emplace_back();
        for (int i = 0; i < columns; ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            row.emplace_back(text ? text : "");
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw AppError(kErrGeneral, kEngineSource, sqlite3_errmsg(db));
    return rows;
}

// A change of several statements made whole or not at all: what was done since the savepoint
// is undone unless release() is reached.
class Savepoint {
public:
    explicit Savepoint(sqlite3 *db) : db_(db) {
        runEngineSql(db_, "SAVEPOINT bm_engine_change", kErrStatementRejected);
    }
    ~Savepoint() {
        if (!released_)
            sqlite3_exec(db_, "ROLLBACK TO bm_engine_change; RELEASE bm_engine_change", nullptr,
                         nullptr, nullptr);
    }
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;
    void release() {
        runEngineSql(db_, "RELEASE bm_engine_change", kErrStatementRejected);
        released_ = true;
    }

private:
    sqlite3 *db_;
    bool released_ = false;
};

// The first column of every row of such a query.
inline std::vector<std::string> queryColumn(sqlite3 *db, const std::string &sql,
                                            const std::string &first = {},
                                            const std::string &second = {}) {
    std::vector<std::string> values;
    for (std::vector<std::string> &row : queryRows(db, sql, first, second))
        values.push_back(std::move(row.front()));
    return values;
}

} // namespace bm::db
