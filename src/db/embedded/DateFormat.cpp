/*
 * Turns an Oracle TO_CHAR date format model into a list of elements once, then writes any number
 * of dates through that list. The constructor calls read, which scans the format left to right.
 * Quoted text and punctuation become Text elements, and each recognised element name becomes an
 * Element carrying its kind, fill (flipped by FM), letter case and SP/TH suffixes. Shorthands such
 * as DS are read recursively into the same list. write computes the day count, weekday and day of
 * year once per date, then walks elements_ and appends each one through shared helpers for
 * numbers, names and signs.
 */
#include "db/embedded/DateFormat.h"

#include "db/embedded/NumberWords.h"

#include <cctype>

namespace bm::db {

namespace {

// Goes through unsigned char, as std::isupper requires for bytes above 127.
bool isUpper(char c) {
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}

// The digits written right to left into a buffer of their own, then appended at once: a
// query may format a million dates.
void appendNumber(std::string &out, long long value, int width, bool fill) {
    // Any long long needs at most 19 digits; the fill loop stops before the first byte, so a sign
    // always fits.
    char buffer[48];
    char *const end = buffer + sizeof buffer;
    char *p = end;
    const bool negative = value < 0;
    // Negates in unsigned arithmetic so that the smallest long long still has a magnitude.
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                    : static_cast<unsigned long long>(value);
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    // The zero fill counts digits only and keeps room for the sign: -5 with width 2 writes "-05",
    // while 123 with width 2 stays "123".
    while (fill && end - p < width && p > buffer + 1)
        *--p = '0';
    if (negative)
        *--p = '-';
    out.append(p, static_cast<std::size_t>(end - p));
}

// The ISO 8601 year and week of a day: weeks start on Monday and week 1 holds the year's first
// Thursday.
void isoWeekOf(long long days, long long &year, int &week) {
    // weekday counts Sunday as 0, so Monday through Sunday step back 0 to 6 days to the week's
    // Monday; adding 3 reaches its Thursday.
    const int weekday = weekdayOf(days);
    const long long thursday = days - (weekday == 0 ? 6 : weekday - 1) + 3;
    // A Friday 1 January has its Thursday on 31 December and belongs to the previous year's last
    // week; a Monday 31 December has its Thursday on 3 January and is week 1 of the next year.
    year = fromDays(static_cast<double>(thursday)).year;
    // A Thursday 0 to 6 days after 1 January falls in week 1, one 7 to 13 days after falls in week
    // 2.
    week = static_cast<int>((thursday - daysFromCivil(year, 1, 1)) / 7) + 1;
}

} // namespace

// fill starts true, so numbers and names are padded until the first FM.
DateFormat::DateFormat(std::string_view format) {
    bool fill = true;
    read(format, fill);
}

// Appends to elements_, so a shorthand read recursively lands in place; fill is passed by
// reference, so each FM holds for the rest of this call.
void DateFormat::read(std::string_view format, bool &fill) {
    // Longer elements before those they begin with.
    static const struct {
        // The first prefix match wins: "DDD" must meet its own entry before "DD" or "D" can match
        // its start, and the same goes for HH24 and HH12 before HH.
        std::string_view element;
        Kind kind;
    } kElements[] = {{"SYYYY", Kind::SignedYear},
                     {"YYYY", Kind::Year},
                     {"Y,YYY", Kind::YearWithComma},
                     {"YYY", Kind::ThreeDigitYear},
                     {"YY", Kind::TwoDigitYear},
                     {"Y", Kind::OneDigitYear},
                     {"IYYY", Kind::IsoYear},
                     {"IYY", Kind::IsoThreeDigitYear},
                     {"IY", Kind::IsoTwoDigitYear},
                     {"IW", Kind::IsoWeek},
                     {"I", Kind::IsoOneDigitYear},
                     {"RRRR", Kind::Year},
                     {"RR", Kind::TwoDigitYear},
                     {"SCC", Kind::SignedCentury},
                     {"CC", Kind::Century},
                     {"Q", Kind::Quarter},
                     {"MONTH", Kind::MonthName},
                     {"MON", Kind::MonthAbbreviation},
                     {"MM", Kind::Month},
                     {"MI", Kind::Minute},
                     {"RM", Kind::RomanMonth},
                     {"WW", Kind::WeekOfYear},
                     {"W", Kind::WeekOfMonth},
                     {"DDD", Kind::DayOfYear},
                     {"DAY", Kind::DayName},
                     {"DY", Kind::DayAbbreviation},
                     {"DD", Kind::Day},
                     {"D", Kind::DayOfWeek},
                     {"J", Kind::JulianDay},
                     {"HH24", Kind::Hour24},
                     {"HH12", Kind::Hour12},
                     {"HH", Kind::Hour12},
                     {"SSSSS", Kind::SecondOfDay},
                     {"SS", Kind::Second},
                     {"AM", Kind::Meridian},
                     {"PM", Kind::Meridian},
                     {"A.M.", Kind::MeridianWithDots},
                     {"P.M.", Kind::MeridianWithDots},
                     {"AD", Kind::Era},
                     {"BC", Kind::Era},
                     {"A.D.", Kind::EraWithDots},
                     {"B.C.", Kind::EraWithDots},
                     {"FF", Kind::Fraction},
                     {"TZH", Kind::ZoneHour},
                     {"TZM", Kind::ZoneMinute},
                     {"TZR", Kind::ZoneRegion}};
    // Elements that stand for a longer format of this (the American) territory.
    static const struct {
        std::string_view element, format;
    } kShorthands[] = {
        {"DL", "fmDay, Month DD, YYYY"}, {"DS", "MM/DD/YYYY"}, {"TS", "fmHH:MI:SS AM"}};
    // Consecutive literal text joins the last Text element, so "-/" or a quoted string next to a
    // comma forms one element.
    const auto addText = [&](std::string_view text) {
        if (!elements_.empty() && elements_.back().kind == Kind::Text)
            elements_.back().text += text;
        else
            elements_.push_back({Kind::Text, fill, Case::Upper, std::string(text)});
    };
    for (std::size_t i = 0; i < format.size();) {
        // A double-quoted run is copied as text; an unclosed quote raises ORA-01861.
        if (format[i] == '"') {
            const std::size_t end = format.find('"', i + 1);
            if (end == std::string_view::npos)
                throw FormatError{"ORA-01861: literal does not match format string"};
            addText(format.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // Each FM flips fill for the elements after it, so a second FM restores padding.
        if (startsWithNoCase(format, i, "FM")) {
            fill = !fill;
            i += 2;
            continue;
        }
        if (startsWithNoCase(format, i, "FX")) { // exact matching is for reading dates
            i += 2;
            continue;
        }
        // These punctuation characters pass through as text without quotes.
        if (std::string_view(" -/,.;:").find(format[i]) != std::string_view::npos) {
            addText(format.substr(i, 1));
            ++i;
            continue;
        }
        if (startsWithNoCase(format, i, "X")) { // the decimal character
            addText(".");
            ++i;
            continue;
        }
        bool expanded = false;
        // Shorthands are tried before the elements because DS and DL would otherwise match D.
        for (const auto &shorthand : kShorthands)
            if (startsWithNoCase(format, i, shorthand.element)) {
                // ownFill starts padded and is then discarded, so the fm inside DL or TS does not
                // reach the caller's elements.
                bool ownFill = true;
                read(shorthand.format, ownFill);
                i += shorthand.element.size();
                expanded = true;
                break;
            }
        if (expanded)
            continue;
        // Checked before the table because Y would otherwise match the first letter of YEAR.
        if (startsWithNoCase(format, i, "YEAR") || startsWithNoCase(format, i, "SYEAR"))
            throw FormatError{"The spelled year (YEAR) is not available in the embedded engine"};
        // A null pointer typed to point into kElements.
        const auto *found = static_cast<decltype(&kElements[0])>(nullptr);
        for (const auto &name : kElements)
            if (startsWithNoCase(format, i, name.element)) {
                found = &name;
                break;
            }
        // Text that no entry starts with, such as "ZZ", raises ORA-01821.
        if (!found)
            throw FormatError{"ORA-01821: date format not recognized"};
        // Names follow the case the element is written in: MONTH, Month or month.
        // The second letter is the next one written: A.M. is in capitals.
        std::size_t second = i + 1;
        // Skips dots, so "A.M." is judged on A and M, and "a.m." comes out in lower case.
        while (second < i + found->element.size() &&
               !std::isalpha(static_cast<unsigned char>(format[second])))
            ++second;
        // "MONTH" gives Upper, "Month" Capital and "month" Lower; a one-letter element written in
        // capitals counts as Upper.
        const Case letters =
            isUpper(format[i]) && (second >= i + found->element.size() || isUpper(format[second]))
                ? Case::Upper
            : isUpper(format[i]) ? Case::Capital
                                 : Case::Lower;
        Element element{found->kind, fill, letters, {}};
        i += found->element.size();
        // FF followed by one digit from 1 to 9 sets how many fraction digits write emits; FF alone
        // keeps the default.
        if (found->kind == Kind::Fraction && i < format.size() && format[i] >= '1' &&
            format[i] <= '9')
            element.digits = format[i++] - '0';
        // A number may be spelled (SP) and take its ordinal (TH), in either order.
        if (found->kind < Kind::YearWithComma) {
            // Kinds declared before YearWithComma are the numeric ones; two passes accept both
            // SPTH and THSP, each suffix at most once.
            for (int suffixes = 0; suffixes < 2; ++suffixes) {
                if (!element.spelled && startsWithNoCase(format, i, "SP")) {
                    element.spelled = true;
                    i += 2;
                } else if (!element.ordinal && startsWithNoCase(format, i, "TH")) {
                    element.ordinal = true;
                    // The TH's own first letter sets the suffix case, so "DDth" writes it in lower
                    // case.
                    element.suffix = isUpper(format[i]) ? Case::Upper : Case::Lower;
                    i += 2;
                }
            }
        }
        elements_.push_back(std::move(element));
    }
}

void DateFormat::write(const DateTime &t, std::string &out, std::string_view fraction,
                       std::string_view zone) const {
    // Values derived from the day count are computed once per call, not once per element.
    const long long days = daysFromCivil(t.year, t.month, t.day);
    const int weekday = weekdayOf(days);
    const int dayOfYear = static_cast<int>(days - daysFromCivil(t.year, 1, 1)) + 1;
    // The engine counts a year 0 (1 BC); Oracle's years skip it.
    const bool bc = t.year <= 0;
    // Year 0 becomes 1 (BC) and -1 becomes 2.
    const long long year = bc ? 1 - t.year : t.year;
    // Upper appends the word as stored; Capital keeps each word's first letter (after a space or
    // hyphen) as stored and lowercases the rest; Lower lowercases everything.
    const auto inCase = [&](Case letters, std::string_view word) {
        if (letters == Case::Upper) {
            out.append(word);
            return;
        }
        bool wordStart = true;
        for (char c : word) {
            const bool upper = letters == Case::Upper || (letters == Case::Capital && wordStart);
            out += upper ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            wordStart = c == ' ' || c == '-';
        }
    };
    // With fill on, pads with trailing spaces up to the width: "MAY" under MONTH gains six spaces;
    // FM drops the padding.
    const auto name = [&](const Element &e, std::string_view word, std::size_t width, bool pad) {
        inCase(e.letters, word);
        if (pad && word.size() < width)
            out.append(width - word.size(), ' ');
    };
    // A spelled number ignores width and fill; otherwise digits are zero-padded to width under
    // fill, then followed by the TH suffix in its own case.
    const auto number = [&](const Element &e, long long value, int width) {
        if (e.spelled) {
            inCase(e.letters, e.ordinal ? spelledOrdinal(value) : spelledNumber(value));
            return;
        }
        appendNumber(out, value, width, e.fill);
        if (e.ordinal)
            inCase(e.suffix, ordinalSuffix(value));
    };
    // Sign position of SYYYY and SCC: "-" for BC, a space for AD when padded, nothing under FM.
    const auto signMark = [&](const Element &e) {
        if (bc)
            out += '-';
        else if (e.fill)
            out += ' ';
    };
    for (const Element &e : elements_) {
        switch (e.kind) {
        case Kind::Text:
            out += e.text;
            break;
        case Kind::Year:
            number(e, year, 4);
            break;
        case Kind::SignedYear:
            signMark(e);
            number(e, year, 4);
            break;
        case Kind::ThreeDigitYear:
            // For 2024, YYY writes "024", YY "24" and Y "4".
            number(e, year % 1000, 3);
            break;
        case Kind::TwoDigitYear:
            number(e, year % 100, 2);
            break;
        case Kind::OneDigitYear:
            number(e, year % 10, 1);
            break;
        case Kind::IsoYear:
        case Kind::IsoThreeDigitYear:
        case Kind::IsoTwoDigitYear:
        case Kind::IsoOneDigitYear:
        case Kind::IsoWeek: {
            long long isoYear = 0;
            int week = 0;
            isoWeekOf(days, isoYear, week);
            if (e.kind == Kind::IsoWeek)
                number(e, week, 2);
            else if (e.kind == Kind::IsoYear)
                number(e, isoYear, 4);
            else if (e.kind == Kind::IsoThreeDigitYear)
                number(e, isoYear % 1000, 3);
            else if (e.kind == Kind::IsoTwoDigitYear)
                number(e, isoYear % 100, 2);
            else
                number(e, isoYear % 10, 1);
            break;
        }
        case Kind::Century:
            // Centuries begin in years ending in 01: 2000 gives 20 and 2001 gives 21.
            number(e, (year + 99) / 100, 2);
            break;
        case Kind::SignedCentury:
            signMark(e);
            number(e, (year + 99) / 100, 2);
            break;
        case Kind::Quarter:
            // Month 5 gives 4 / 3 + 1 = 2.
            number(e, (t.month - 1) / 3 + 1, 1);
            break;
        case Kind::Month:
            number(e, t.month, 2);
            break;
        case Kind::WeekOfYear:
            // Weeks count from 1 January, not from a weekday: day of year 7 is week 1, day 8 is
            // week 2.
            number(e, (dayOfYear - 1) / 7 + 1, 2);
            break;
        case Kind::WeekOfMonth:
            number(e, (t.day - 1) / 7 + 1, 1);
            break;
        case Kind::DayOfYear:
            number(e, dayOfYear, 3);
            break;
        case Kind::Day:
            number(e, t.day, 2);
            break;
        case Kind::DayOfWeek: // Sunday is day 1 in this territory
            number(e, weekday + 1, 1);
            break;
        case Kind::JulianDay:
            // days plus the kJulianOf1970 offset, written to at least seven digits when padded.
            number(e, days + kJulianOf1970, 7);
            break;
        case Kind::Hour24:
            number(e, t.hour, 2);
            break;
        case Kind::Hour12:
            // Hour 0 gives 12 and hour 13 gives 1.
            number(e, t.hour % 12 == 0 ? 12 : t.hour % 12, 2);
            break;
        case Kind::Minute:
            number(e, t.minute, 2);
            break;
        case Kind::Second:
            number(e, t.second, 2);
            break;
        case Kind::SecondOfDay:
            // 23:59:59 gives 86399, five digits.
            number(e, t.hour * 3600 + t.minute * 60 + t.second, 5);
            break;
        case Kind::YearWithComma:
            // 2024 gives "2,024": the thousands part has no zero fill and the rest always has
            // three digits; below 1000 there is no comma, and 999 gives "00999" when padded.
            if (year >= 1000) {
                appendNumber(out, year / 1000, 1, false);
                out += ',';
                appendNumber(out, year % 1000, 3, true);
            } else {
                appendNumber(out, year, 5, e.fill);
            }
            break;
        case Kind::MonthName:
            // t.month runs from 1, so the table index is one less.
            name(e, kMonths[t.month - 1], 9, e.fill);
            break;
        case Kind::MonthAbbreviation:
            name(e, std::string_view(kMonths[t.month - 1]).substr(0, 3), 3, e.fill);
            break;
        case Kind::RomanMonth:
            name(e, romanNumeral(t.month), 4, e.fill);
            break;
        case Kind::DayName:
            name(e, kDays[weekday], 9, e.fill);
            break;
        case Kind::DayAbbreviation:
            name(e, std::string_view(kDays[weekday]).substr(0, 3), 3, e.fill);
            break;
        case Kind::Meridian:
            // Meridian and era marks are never padded.
            name(e, t.hour < 12 ? "AM" : "PM", 2, false);
            break;
        case Kind::MeridianWithDots:
            name(e, t.hour < 12 ? "A.M." : "P.M.", 4, false);
            break;
        case Kind::Era:
            name(e, bc ? "BC" : "AD", 2, false);
            break;
        case Kind::EraWithDots:
            name(e, bc ? "B.C." : "A.D.", 4, false);
            break;
        case Kind::ZoneHour:
        case Kind::ZoneMinute:
        case Kind::ZoneRegion:
            // Only a six-character offset such as "+01:00" is taken: TZH writes "+01", TZM "00"
            // and TZR the whole offset, so an empty zone raises ORA-01821.
            if (zone.size() != 6)
                throw FormatError{"ORA-01821: date format not recognized"};
            out += e.kind == Kind::ZoneHour     ? zone.substr(0, 3)
                   : e.kind == Kind::ZoneMinute ? zone.substr(4, 2)
                                                : zone;
            break;
        // FF3 with fraction "5" writes "500", and with "123456" writes "123": extra digits are
        // cut, not rounded.
        case Kind::Fraction:
            // A date has no fraction of a second: its digits are zeros.
            for (int k = 0; k < e.digits; ++k)
                out += k < static_cast<int>(fraction.size()) ? fraction[k] : '0';
            break;
        }
    }
}

} // namespace bm::db
