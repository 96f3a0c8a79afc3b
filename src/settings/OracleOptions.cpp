/*
 * Keeps the two Oracle options in the program's settings. The library path is trimmed when stored,
 * and the fetch size is clamped both when written and when read back.
 */
#include "OracleOptions.h"

#include "ProgramSettings.h"

#include <algorithm>

QString oracleClientLibraryOption() {
    return programSettings()->value("Oracle/ClientLibrary").toString();
}

void setOracleClientLibraryOption(const QString &path) {
    programSettings()->setValue("Oracle/ClientLibrary", path.trimmed());
}

int rowsPerFetchOption() {
    const int rows = programSettings()->value("Oracle/FetchRows", kDefaultRowsPerFetch).toInt();
    // A value stored by other means is forced into range: 0 reads as 1, and 200000 reads as
    // kMostRowsPerFetch.
    return std::clamp(rows, 1, kMostRowsPerFetch);
}

void setRowsPerFetchOption(int rows) {
    programSettings()->setValue("Oracle/FetchRows", std::clamp(rows, 1, kMostRowsPerFetch));
}
