#pragma once

// The Oracle client's settings a user may set in View > Options: the client library to load
// (empty: found the usual way) and the rows each fetch brings at once.

#include <QString>

inline constexpr int kDefaultRowsPerFetch = 1000;
inline constexpr int kMostRowsPerFetch = 100000;

QString oracleClientLibraryOption();
void setOracleClientLibraryOption(const QString &path);
int rowsPerFetchOption();
void setRowsPerFetchOption(int rows);
