#pragma once

// Values written to a column made to fit its declared type as Oracle does: VARCHAR2 and CHAR
// lengths (ORA-12899; CHAR padded with blanks), NUMBER precision and scale (rounded to the
// scale; ORA-01438 when too large; ORA-01722 for text that is no number), DATE (a date, or
// text in the default DD-MON-RR form) and TIMESTAMP(n) (its fraction rounded to n digits). The
// engine's SQL function BM_FIT(value, declared type, column path) applies the rules;
// ColumnFitTriggers calls it on every write.

#include "db/embedded/OracleDates.h"
#include "db/embedded/SessionFormats.h"

#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace bm::db {

struct ColumnFitRule {
    enum class Kind { None, Varying, Fixed, Number, Date, Timestamp } kind = Kind::None;
    long long length = 0;                 // characters or bytes for Varying and Fixed
    bool characters = false;              // lengths count characters, not bytes
    long long precision = -1, scale = -1; // -1: not limited; a timestamp's digits in scale
    // Whether a value may be stored changed (padded, rounded, converted), not only refused.
    bool normalizes() const {
        return kind == Kind::Fixed || kind == Kind::Date || kind == Kind::Timestamp ||
               (kind == Kind::Number && scale >= 0);
    }
};

ColumnFitRule columnFitRule(const std::string &declaredType);

// Text as Oracle converts it to a DATE where one is wanted: in the session's date format when
// it has chosen one, else the engine's stored form or Oracle's default DD-MON-RR and
// DD-MON-YYYY.
std::optional<DateTime> defaultFormatDate(std::string_view text);
std::optional<DateTime> implicitDate(std::string_view text,
                                     const SessionFormats *formats = nullptr);

// BM_FIT, reading text for a DATE in the session's formats.
void registerColumnFitFunction(sqlite3 *db, const SessionFormats *formats);

} // namespace bm::db
