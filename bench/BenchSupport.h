#pragma once

// What the benchmarks share: the 1,000,000-row, 8-column table (integers, reals, short texts,
// some nulls) and the process's resident memory.

#include "db/embedded/EmbeddedSession.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

inline constexpr int kBenchRows = 1000000;

// Creates the file with the table BENCH, replacing any earlier one. The table is made by the
// engine; its rows are written by SQLite itself, which makes a million of them in a moment.
inline void createBenchTable(const std::string &path, int rows = kBenchRows) {
    std::remove(path.c_str());
    {
        bm::db::EmbeddedSession session("file:" + path + "?mode=rwc", "BENCH");
        session.execute("CREATE TABLE BENCH (ID INTEGER, QTY INTEGER, PRICE REAL, RATE REAL, "
                        "NAME VARCHAR2(20), CODE VARCHAR2(8), NOTE VARCHAR2(30), FLAG INTEGER)");
    }
    sqlite3 *db = nullptr;
    const std::string fill =
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < " +
        std::to_string(rows) +
        ") INSERT INTO BENCH SELECT n, n % 1000, n * 1.25, CASE WHEN n % 5 = 0 THEN NULL ELSE "
        "n / 7.0 END, 'name ' || n, printf('C%05d', n % 99999), CASE WHEN n % 3 = 0 THEN NULL "
        "ELSE 'note for row ' || n END, n % 2 FROM c";
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot fill the benchmark table: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_close(db);
}

inline double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The process's peak resident memory so far.
inline double peakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}
