#pragma once

// Oracle's INTERVAL YEAR TO MONTH and INTERVAL DAY TO SECOND values. The engine keeps one as
// the text Oracle shows it in ("+01-06", "+02 03:04:05.000000"), so that a query shows it as
// Oracle does and the arithmetic on dates can tell it from a number or a date.

#include <optional>
#include <string>
#include <string_view>

namespace bm::db {

struct Interval {
    bool yearMonth = false;
    __int128 amount = 0; // months, or nanoseconds; negative for a negative interval
    int leading = 2;     // digits of the years or days shown
    int fraction = 6;    // digits of the second's fraction shown (day to second)
};

// The interval a value's text shows; none for any other text.
std::optional<Interval> parseInterval(std::string_view text);

// The text Oracle shows. Raises NumberError ORA-01873 when the years or days take more digits
// than the leading precision.
std::string intervalText(const Interval &interval);

// INTERVAL 'value' unit [(leading [, fraction])] [TO unit2 [(fraction)]]: unit2 empty when
// there is none, leading and fraction negative when not given. Raises NumberError with
// Oracle's error for a value that does not fit the units.
Interval intervalLiteral(std::string_view value, std::string_view unit, std::string_view unit2,
                         int leading, int fraction);

// NUMTODSINTERVAL and NUMTOYMINTERVAL: n of the unit (DAY, HOUR, MINUTE, SECOND; YEAR, MONTH),
// shown with nine digits of days or years (and of fraction).
Interval intervalOfNumber(std::string_view number, std::string_view unit, bool yearMonth);

// TO_DSINTERVAL and TO_YMINTERVAL: text in SQL form ('1 02:03:04.5', '2-6') or ISO 8601 form
// ('P1DT2H3M4.5S', 'P2Y6M'), shown with nine digits of days or years (and of fraction).
Interval intervalOfText(std::string_view text, bool yearMonth);

// A field of an interval for EXTRACT (YEAR, MONTH; DAY, HOUR, MINUTE, SECOND with its fraction),
// as number text; none when the interval has no such field.
std::optional<std::string> intervalField(const Interval &interval, std::string_view field);

inline constexpr long long kNanosPerSecond = 1000000000LL;

} // namespace bm::db
