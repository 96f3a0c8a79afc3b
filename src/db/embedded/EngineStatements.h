#pragma once

// What the engine's own parts share when they run SQL of their own (not the user's statement)
// and when they refuse a user's statement: the source their errors name.

#include "sql/AppError.h"

#include <cstdint>
#include <sqlite3.h>
#include <string>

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

} // namespace bm::db
