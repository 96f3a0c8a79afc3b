#pragma once

// Reading the file's own schema: its version, which SQLite changes with every change of a
// definition (-1 when it cannot be read), and whether a table exists in it.

#include <cstdint>
#include <optional>
#include <sqlite3.h>
#include <string>

namespace bm::db {

// The schema version as the file's header holds it, read without SQLite's lock, which costs
// eight system calls where this costs one. It is what SQLite itself would answer only when the
// connection has nothing uncommitted and the file keeps a rollback journal, where a commit writes
// the header in place; otherwise (and for a file not on disk) there is no answer, and the caller
// asks SQLite.
inline std::optional<long long> committedSchemaVersion(sqlite3 *db) {
    if (!sqlite3_get_autocommit(db))
        return std::nullopt;
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return std::nullopt;
    unsigned char header[44];
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK)
        return std::nullopt;
    // Bytes 18 and 19: 1 for a rollback journal, 2 for a write-ahead log, whose commits leave
    // the header as it was.
    if (header[18] != 1 || header[19] != 1)
        return std::nullopt;
    // Bytes 40 to 43: the schema cookie, big-endian, which SQLite reads as a signed 32-bit value.
    const std::uint32_t cookie = std::uint32_t(header[40]) << 24 | std::uint32_t(header[41]) << 16 |
                                 std::uint32_t(header[42]) << 8 | std::uint32_t(header[43]);
    return static_cast<std::int32_t>(cookie);
}

inline long long mainSchemaVersion(sqlite3 *db) {
    if (const auto committed = committedSchemaVersion(db))
        return *committed;
    sqlite3_stmt *stmt = nullptr;
    long long version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA main.schema_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

// Table names are matched as SQLite matches them, without regard to case.
inline bool mainTableExists(sqlite3 *db, const std::string &name) {
    sqlite3_stmt *stmt = nullptr;
    bool exists = false;
    if (sqlite3_prepare_v2(db,
                           "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ? "
                           "COLLATE NOCASE",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        exists = sqlite3_step(stmt) == SQLITE_ROW;
    }
    sqlite3_finalize(stmt);
    return exists;
}

} // namespace bm::db
