#pragma once

// A TO_CHAR date format model read once into its elements, so that a query formatting a million
// dates with one format reads the format once.

#include "db/embedded/OracleDates.h"

#include <string>
#include <string_view>
#include <vector>

namespace bm::db {

struct FormatError {
    const char *message;
};

class DateFormat {
public:
    // Raises FormatError (ORA-01821, ORA-01861) for a format Oracle would refuse.
    explicit DateFormat(std::string_view format);

    // Appends the date as the format writes it; fraction holds a timestamp's digits after the
    // point (none for a date), which the FF elements write, and zone its offset ("+01:00",
    // none without a time zone), which TZH, TZM and TZR write. Raises FormatError ORA-01821
    // for a zone element on a value without one.
    void write(const DateTime &t, std::string &out, std::string_view fraction = {},
               std::string_view zone = {}) const;

private:
    enum class Kind {
        Text,
        // Numbers, written with leading zeros unless FM is in force, and spelled or given
        // an ordinal suffix as asked.
        Year,
        SignedYear,
        ThreeDigitYear,
        TwoDigitYear,
        OneDigitYear,
        IsoYear,
        IsoThreeDigitYear,
        IsoTwoDigitYear,
        IsoOneDigitYear,
        Century,
        SignedCentury,
        Quarter,
        Month,
        WeekOfYear,
        IsoWeek,
        WeekOfMonth,
        DayOfYear,
        Day,
        DayOfWeek,
        JulianDay,
        Hour24,
        Hour12,
        Minute,
        Second,
        SecondOfDay,
        // Words and marks.
        YearWithComma,
        MonthName,
        MonthAbbreviation,
        RomanMonth,
        DayName,
        DayAbbreviation,
        Meridian,
        MeridianWithDots,
        Era,
        EraWithDots,
        Fraction,
        ZoneHour,
        ZoneMinute,
        ZoneRegion
    };
    enum class Case { Upper, Capital, Lower };
    struct Element {
        Kind kind;
        bool fill; // padded (no FM in force)
        Case letters;
        std::string text; // for Text
        bool spelled = false;
        bool ordinal = false; // the TH suffix
        Case suffix = Case::Upper;
        int digits = 9; // for Fraction
    };
    void read(std::string_view format, bool &fill);
    std::vector<Element> elements_;
};

} // namespace bm::db
