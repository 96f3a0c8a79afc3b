#pragma once

// The formats a session's ALTER SESSION SET NLS_DATE_FORMAT and NLS_NUMERIC_CHARACTERS choose:
// how text becomes a date or a number, and back, where no format is given (TO_CHAR, TO_DATE
// and TO_NUMBER with one argument, text compared with or stored into a DATE). The engine keeps
// its dates as YYYY-MM-DD HH24:MI:SS text whatever the session's format, and the program shows
// them so.

#include <string>

namespace bm::db {

struct SessionFormats {
    static constexpr const char *kDefaultDateFormat = "YYYY-MM-DD HH24:MI:SS";
    std::string dateFormat = kDefaultDateFormat;
    char decimal = '.';
    char group = ',';

    bool defaultDates() const { return dateFormat == kDefaultDateFormat; }
    bool defaultNumbers() const { return decimal == '.' && group == ','; }
};

} // namespace bm::db
