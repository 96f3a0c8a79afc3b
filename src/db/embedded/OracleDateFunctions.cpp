// Oracle's date and conversion functions on the embedded engine's dates: TO_CHAR, TO_DATE,
// ADD_MONTHS, LAST_DAY, MONTHS_BETWEEN, and TRUNC and ROUND for dates as for numbers.

#include "db/embedded/ColumnFit.h"
#include "db/embedded/DateFormat.h"
#include "db/embedded/FunctionGuard.h"
#include "db/embedded/NumberFormat.h"
#include "db/embedded/OracleDates.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/SessionFormats.h"
#include "db/embedded/SqlNumbers.h"
#include "db/embedded/SqlValues.h"
#include "db/embedded/TimestampText.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <ctime>
#include <string>

namespace bm::db {

namespace {

std::optional<DateTime> dateOf(sqlite3_value *v) {
    return sqlite3_value_type(v) == SQLITE_TEXT ? parseStoredDate(textOf(v)) : std::nullopt;
}

void resultDateTime(sqlite3_context *ctx, const DateTime &t) {
    resultText(ctx, storedDate(t));
}

// A number as Oracle's TO_CHAR writes it without a format: no trailing zeros, no leading zero
// before the point.
std::string plainNumber(sqlite3_value *v) {
    return numberArgument(v)->oracleText();
}

// The user data of TO_TIMESTAMP, which shares TO_DATE's function (TO_DATE's is the session's
// formats).
int kTimestampFunction = 1;

const SessionFormats *formatsOf(sqlite3_context *ctx) {
    return static_cast<const SessionFormats *>(sqlite3_user_data(ctx));
}

// A number's text with the session's decimal character in place of the point.
std::string withDecimalCharacter(std::string text, const SessionFormats *formats) {
    if (formats && formats->decimal != '.')
        std::replace(text.begin(), text.end(), '.', formats->decimal);
    return text;
}

// The formats one TO_CHAR call reads, kept while its format argument stays the same: a
// column may hold dates or numbers, so either is read when first met.
struct ToCharFormats {
    std::string text;
    std::optional<DateFormat> date;
    std::optional<NumberFormat> number;
};

ToCharFormats &formatsFor(sqlite3_context *ctx, sqlite3_value *format) {
    auto *kept = static_cast<ToCharFormats *>(sqlite3_get_auxdata(ctx, 1));
    if (!kept) {
        kept = new ToCharFormats{std::string(textOf(format)), {}, {}};
        sqlite3_set_auxdata(ctx, 1, kept, [](void *p) { delete static_cast<ToCharFormats *>(p); });
        // SQLite may drop it at once (no room): then it is read again for the next row.
        kept = static_cast<ToCharFormats *>(sqlite3_get_auxdata(ctx, 1));
        if (!kept) {
            thread_local ToCharFormats local;
            local = ToCharFormats{std::string(textOf(format)), {}, {}};
            return local;
        }
    }
    return *kept;
}

void toCharFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (isNullish(argv[0]) || (argc > 1 && isNullish(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const SessionFormats *formats = formatsOf(ctx);
        if (const auto date = dateOf(argv[0])) {
            if (argc == 1 && (!formats || formats->defaultDates())) {
                resultText(ctx, storedDate(*date));
                return;
            }
            // The format read once per statement when it is a constant; the session's kept
            // read while it stays the same.
            const DateFormat *format = nullptr;
            if (argc == 1) {
                thread_local std::string sessionText;
                thread_local std::optional<DateFormat> session;
                if (!session || sessionText != formats->dateFormat) {
                    session.emplace(formats->dateFormat);
                    sessionText = formats->dateFormat;
                }
                format = &*session;
            } else {
                ToCharFormats &kept = formatsFor(ctx, argv[1]);
                if (!kept.date)
                    kept.date.emplace(kept.text);
                format = &*kept.date;
            }
            thread_local std::string out; // keeps its memory from row to row
            out.clear();
            const std::string_view text = textOf(argv[0]);
            const std::size_t zone = zoneSuffixLength(text);
            const std::size_t end = text.size() - zone;
            format->write(*date, out, end > 20 ? text.substr(20, end - 20) : std::string_view(),
                          zone ? text.substr(end + 1) : std::string_view());
            resultText(ctx, out);
            return;
        }
        const int type = sqlite3_value_numeric_type(argv[0]);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            if (argc == 1) {
                resultText(ctx, withDecimalCharacter(plainNumber(argv[0]), formats));
                return;
            }
            ToCharFormats &kept = formatsFor(ctx, argv[1]);
            if (!kept.number)
                kept.number.emplace(kept.text);
            resultText(ctx, formats ? kept.number->write(*numberArgument(argv[0]), formats->decimal,
                                                         formats->group)
                                    : kept.number->write(*numberArgument(argv[0])));
            return;
        }
        if (argc > 1) {
            sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
            return;
        }
        resultText(ctx, std::string(textOf(argv[0])));
    } catch (const FormatError &error) {
        sqlite3_result_error(ctx, error.message, -1);
    }
}

// The two-digit elements of a TO_DATE format: the part they set, the values they take and
// Oracle's error for any other. Longer elements come before those they begin with.
struct TwoDigitField {
    const char *element;
    int DateTime::*part;
    long long low, high;
    const char *error;
    bool twelveHour;
};

const TwoDigitField kTwoDigitFields[] = {
    {"MM", &DateTime::month, 1, 12, "ORA-01843: not a valid month", false},
    {"MI", &DateTime::minute, 0, 59, "ORA-01851: minutes must be between 0 and 59", false},
    {"DD", &DateTime::day, 1, 31, "ORA-01847: day of month must be between 1 and last day of month",
     false},
    {"HH24", &DateTime::hour, 0, 23, "ORA-01850: hour must be between 0 and 23", false},
    {"HH12", &DateTime::hour, 1, 12, "ORA-01849: hour must be between 1 and 12", true},
    {"HH", &DateTime::hour, 1, 12, "ORA-01849: hour must be between 1 and 12", true},
    {"SS", &DateTime::second, 0, 59, "ORA-01852: seconds must be between 0 and 59", false},
};

const TwoDigitField *twoDigitFieldAt(std::string_view format, std::size_t at) {
    for (const TwoDigitField &field : kTwoDigitFields)
        if (startsWithNoCase(format, at, field.element))
            return &field;
    return nullptr;
}

} // namespace

// Text read along a TO_DATE format model; a timestamp's FF element fills fraction. None with
// Oracle's error for text that does not match.
std::optional<DateTime> readDateText(std::string_view value, std::string_view format,
                                     bool timestamp, std::string &fraction, const char *&error) {
    // What the format leaves out is the first day of the current month, at midnight.
    DateTime t;
    {
        // The clock read once a second: a query may read a million dates.
        thread_local std::time_t readAt = 0;
        thread_local std::tm local{};
        const std::time_t now = std::time(nullptr);
        if (now != readAt) {
            localtime_r(&now, &local);
            readAt = now;
        }
        t.year = local.tm_year + 1900;
        t.month = local.tm_mon + 1;
    }
    fraction.clear();
    bool pm = false, twelve = false;
    int dayOfYear = 0;
    std::size_t at = 0;
    const auto readNumber = [&](std::size_t maxDigits, long long &out) {
        while (at < value.size() && value[at] == ' ')
            ++at;
        std::size_t n = 0;
        out = 0;
        while (at < value.size() && n < maxDigits &&
               std::isdigit(static_cast<unsigned char>(value[at]))) {
            out = out * 10 + (value[at++] - '0');
            ++n;
        }
        return n > 0;
    };
    const auto fail = [&](const char *message) -> std::optional<DateTime> {
        error = message;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < format.size();) {
        long long n = 0;
        if (startsWithNoCase(format, i, "FM")) {
            i += 2;
        } else if (timestamp && startsWithNoCase(format, i, "FF")) {
            i += 2;
            std::size_t digits = 9;
            if (i < format.size() && format[i] >= '1' && format[i] <= '9')
                digits = static_cast<std::size_t>(format[i++] - '0');
            while (at < value.size() && fraction.size() < digits &&
                   std::isdigit(static_cast<unsigned char>(value[at])))
                fraction += value[at++];
            if (fraction.empty())
                return fail("ORA-01861: literal does not match format string");
        } else if (startsWithNoCase(format, i, "YYYY")) {
            if (!readNumber(4, n))
                return fail(kYearOutOfRange);
            t.year = n;
            i += 4;
        } else if (startsWithNoCase(format, i, "RRRR")) {
            // Four digits as written; two take the century RR gives them.
            const std::size_t from = at;
            if (!readNumber(4, n))
                return fail(kYearOutOfRange);
            const auto written = value.substr(from, at - from);
            const bool twoDigits = written.size() - written.find_first_not_of(' ') <= 2;
            t.year = twoDigits ? (n < 50 ? 2000 + n : 1900 + n) : n;
            i += 4;
        } else if (startsWithNoCase(format, i, "YY") || startsWithNoCase(format, i, "RR")) {
            if (!readNumber(2, n))
                return fail("ORA-01861: literal does not match format string");
            t.year = startsWithNoCase(format, i, "RR") ? (n < 50 ? 2000 + n : 1900 + n) : 2000 + n;
            i += 2;
        } else if (startsWithNoCase(format, i, "MONTH") || startsWithNoCase(format, i, "MON")) {
            const bool full = startsWithNoCase(format, i, "MONTH");
            int month = 0;
            for (int m = 0; m < 12 && !month; ++m) {
                const std::string name = full ? kMonths[m] : std::string(kMonths[m]).substr(0, 3);
                if (startsWithNoCase(value, at, name)) {
                    month = m + 1;
                    at += name.size();
                }
            }
            if (!month)
                return fail("ORA-01843: not a valid month");
            t.month = month;
            i += full ? 5 : 3;
        } else if (startsWithNoCase(format, i, "J")) {
            // A Julian day sets the whole date.
            if (!readNumber(7, n) || n < 1 || n > 5373484)
                return fail("ORA-01854: julian date must be between 1 and 5373484");
            const DateTime day = fromDays(static_cast<double>(n - kJulianOf1970));
            if (!inOracleYears(day.year))
                return fail(kYearOutOfRange);
            t.year = day.year;
            t.month = day.month;
            t.day = day.day;
            i += 1;
        } else if (startsWithNoCase(format, i, "DDD")) {
            if (!readNumber(3, n) || n < 1 || n > 366)
                return fail("ORA-01848: day of year must be between 1 and 365 (366 for leap year)");
            dayOfYear = static_cast<int>(n);
            i += 3;
        } else if (startsWithNoCase(format, i, "SSSSS")) {
            if (!readNumber(5, n) || n > 86399)
                return fail("ORA-01853: seconds in day must be between 0 and 86399");
            t.hour = static_cast<int>(n / 3600);
            t.minute = static_cast<int>(n / 60 % 60);
            t.second = static_cast<int>(n % 60);
            i += 5;
        } else if (startsWithNoCase(format, i, "DAY") || startsWithNoCase(format, i, "DY")) {
            // The day's name is read and passed over; the date comes from the other elements.
            const bool full = startsWithNoCase(format, i, "DAY");
            bool named = false;
            for (int d = 0; d < 7 && !named; ++d) {
                const std::string name = full ? kDays[d] : std::string(kDays[d]).substr(0, 3);
                if (startsWithNoCase(value, at, name)) {
                    named = true;
                    at += name.size();
                }
            }
            if (!named)
                return fail("ORA-01846: not a valid day of the week");
            i += full ? 3 : 2;
        } else if (startsWithNoCase(format, i, "A.M.") || startsWithNoCase(format, i, "P.M.")) {
            pm = startsWithNoCase(value, at, "P.M.");
            if (!pm && !startsWithNoCase(value, at, "A.M."))
                return fail("ORA-01855: AM/A.M. or PM/P.M. required");
            at += 4;
            i += 4;
        } else if (const TwoDigitField *field = twoDigitFieldAt(format, i)) {
            if (!readNumber(2, n) || n < field->low || n > field->high)
                return fail(field->error);
            t.*(field->part) = static_cast<int>(field->twelveHour ? n % 12 : n);
            twelve = twelve || field->twelveHour;
            i += std::string_view(field->element).size();
        } else if (startsWithNoCase(format, i, "AM") || startsWithNoCase(format, i, "PM")) {
            pm = startsWithNoCase(value, at, "PM");
            if (!pm && !startsWithNoCase(value, at, "AM"))
                return fail("ORA-01855: AM/A.M. or PM/P.M. required");
            at += 2;
            i += 2;
        } else {
            // Punctuation and blanks match any one punctuation or blank.
            if (at < value.size() && !std::isalnum(static_cast<unsigned char>(value[at])))
                ++at;
            else if (at < value.size() && !std::isalnum(static_cast<unsigned char>(format[i])))
                return fail("ORA-01861: literal does not match format string");
            ++i;
        }
    }
    if (at < value.size())
        return fail("ORA-01830: date format picture ends before converting entire input string");
    if (twelve && pm)
        t.hour += 12;
    if (dayOfYear > 0) {
        if (dayOfYear > (isLeapYear(t.year) ? 366 : 365))
            return fail("ORA-01848: day of year must be between 1 and 365 (366 for leap year)");
        const DateTime day =
            fromDays(static_cast<double>(daysFromCivil(t.year, 1, 1) + dayOfYear - 1));
        t.month = day.month;
        t.day = day.day;
    }
    if (t.day > daysInMonth(t.year, t.month))
        return fail("ORA-01839: date not valid for month specified");
    return t;
}

namespace {

// TO_DATE and TO_TIMESTAMP: the text read along the format; without one, the engine's own date
// text. A timestamp keeps the fraction of a second its FF element reads.
void toDateFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (isNullish(argv[0]) || (argc > 1 && isNullish(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool timestamp = sqlite3_user_data(ctx) == &kTimestampFunction;
    const std::string_view value = textOf(argv[0]);
    const SessionFormats *formats = timestamp ? nullptr : formatsOf(ctx);
    if (argc == 1 && formats && !formats->defaultDates()) {
        // In the session's format; the engine's own date text (a DATE given) reads too.
        if (const auto date = implicitDate(value, formats)) {
            resultText(ctx, storedDate(*date));
            return;
        }
        std::string fraction;
        const char *error = "ORA-01861: literal does not match format string";
        readDateText(value, formats->dateFormat, false, fraction, error);
        sqlite3_result_error(ctx, error, -1);
        return;
    }
    if (argc == 1) {
        if (const auto date = parseStoredDate(value)) {
            if (!timestamp) {
                resultText(ctx, storedDate(*date));
                return;
            }
            if (const auto stored = fittedTimestamp(value, 9)) {
                resultText(ctx, *stored);
                sqlite3_result_subtype(ctx, timestampSubtype(9));
                return;
            }
        }
        sqlite3_result_error(ctx, "ORA-01861: literal does not match format string", -1);
        return;
    }
    std::string fraction;
    const char *error = nullptr;
    const auto read = readDateText(value, textOf(argv[1]), timestamp, fraction, error);
    if (!read) {
        sqlite3_result_error(ctx, error, -1);
        return;
    }
    const DateTime &t = *read;
    if (!timestamp) {
        resultText(ctx, storedDate(t) + (fraction.empty() ? "" : "." + fraction));
        return;
    }
    // A TIMESTAMP(9): kept as its shortest text, shown with nine digits.
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    resultText(ctx, storedDate(t) + (fraction.empty() ? "" : "." + fraction));
    sqlite3_result_subtype(ctx, timestampSubtype(9));
}

DateTime addMonths(const DateTime &t, long long months) {
    long long index = t.year * 12 + (t.month - 1) + months;
    DateTime out = t;
    out.year = index >= 0 ? index / 12 : (index - 11) / 12;
    out.month = static_cast<int>(index - out.year * 12) + 1;
    const int last = daysInMonth(out.year, out.month);
    // The last day of a month goes to the last day of the other month.
    if (t.day == daysInMonth(t.year, t.month) || t.day > last)
        out.day = last;
    return out;
}

// The date a function works on (its first argument). None once the result is set: null when any
// argument is null, ORA-01861 when the first is no date.
std::optional<DateTime> dateArgument(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    for (int i = 0; i < argc; ++i)
        if (isNullish(argv[i])) {
            sqlite3_result_null(ctx);
            return std::nullopt;
        }
    const auto date = dateOf(argv[0]);
    if (!date)
        sqlite3_result_error(ctx, "ORA-01861: literal does not match format string", -1);
    return date;
}

void addMonthsFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    const auto date = dateArgument(ctx, argc, argv);
    if (!date)
        return;
    const auto months = numberArgument(argv[1]);
    // Past 12 * 15000 months every date leaves Oracle's years.
    const DateTime out = addMonths(*date, months->wholePart(12 * 15000));
    if (!inOracleYears(out.year))
        throw NumberError(kYearOutOfRange);
    resultDateTime(ctx, out);
}

void lastDayFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    const auto date = dateArgument(ctx, argc, argv);
    if (!date)
        return;
    DateTime out = *date;
    out.day = daysInMonth(out.year, out.month);
    resultDateTime(ctx, out);
}

void monthsBetweenFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0]) || isNullish(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto a = dateOf(argv[0]), b = dateOf(argv[1]);
    if (!a || !b) {
        sqlite3_result_error(ctx, "ORA-01861: literal does not match format string", -1);
        return;
    }
    const auto months = OracleNumber::whole((a->year - b->year) * 12 + (a->month - b->month));
    const bool lastDays =
        a->day == daysInMonth(a->year, a->month) && b->day == daysInMonth(b->year, b->month);
    if (a->day == b->day || lastDays) {
        resultNumber(ctx, months);
        return;
    }
    // The rest as a fraction of a 31-day month, the time of day included.
    const long long seconds = (a->day - b->day) * 86400LL + (a->hour - b->hour) * 3600LL +
                              (a->minute - b->minute) * 60LL + (a->second - b->second);
    resultNumber(ctx, months + OracleNumber::divide(OracleNumber::whole(seconds),
                                                    OracleNumber::whole(31LL * 86400)));
}

// The first day of the week that holds `days`, weeks starting on `firstWeekday` (Sunday 0).
long long weekStart(long long days, int firstWeekday) {
    const int weekday = weekdayOf(days);
    return days - (weekday - firstWeekday + 7) % 7;
}

// The Monday that begins ISO week 1 of a year: the week holding its first Thursday.
long long isoYearStart(long long year) {
    return weekStart(daysFromCivil(year, 1, 4), 1);
}

// A date cut to the unit the format names, or rounded to the nearer one.
DateTime dateTo(const DateTime &t, std::string_view unit, bool round) {
    const std::string u = [&] {
        std::string s(unit);
        for (char &c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }();
    const auto is = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), u) != names.end();
    };
    const long long day = daysFromCivil(t.year, t.month, t.day);
    const double at = toDays(t);
    const auto dayOf = [](long long days) { return fromDays(static_cast<double>(days)); };
    // A unit that starts on a day: the start, or the next start when the date is at least
    // halfway there (`half` days past the start).
    const auto fromStart = [&](long long start, long long next, double half) {
        return dayOf(round && at - static_cast<double>(start) >= half ? next : start);
    };
    if (u.empty() || is({"DD", "DDD", "J"}))
        return fromStart(day, day + 1, 0.5);
    if (is({"DAY", "DY", "D"})) {
        const long long start = weekStart(day, 0);
        return fromStart(start, start + 7, 3.5);
    }
    if (u == "IW") {
        const long long start = weekStart(day, 1);
        return fromStart(start, start + 7, 3.5);
    }
    if (u == "WW") {
        const long long first = daysFromCivil(t.year, 1, 1);
        const long long start = first + (day - first) / 7 * 7;
        return fromStart(start, start + 7, 3.5);
    }
    if (u == "W") {
        const long long first = daysFromCivil(t.year, t.month, 1);
        const long long start = first + (day - first) / 7 * 7;
        return fromStart(start, start + 7, 3.5);
    }
    DateTime out = dayOf(day);
    if (is({"MM", "MON", "MONTH", "RM"})) {
        out.day = 1;
        if (round && t.day >= 16)
            out = addMonths(out, 1);
    } else if (is({"Q"})) {
        out.day = 1;
        out.month = (t.month - 1) / 3 * 3 + 1;
        if (round && (t.month - out.month > 1 || (t.month - out.month == 1 && t.day >= 16)))
            out = addMonths(out, 3);
    } else if (is({"YYYY", "SYYYY", "YEAR", "SYEAR", "YYY", "YY", "Y", "RR", "RRRR"})) {
        out.day = out.month = 1;
        if (round && t.month >= 7)
            ++out.year;
    } else if (is({"IYYY", "IYY", "IY", "I"})) {
        // The ISO year the date's week belongs to; rounded up from 1 July of that year.
        long long year = t.year;
        if (day < isoYearStart(year))
            --year;
        else if (day >= isoYearStart(year + 1))
            ++year;
        const bool later = round && day >= daysFromCivil(year, 7, 1);
        out = dayOf(isoYearStart(later ? year + 1 : year));
    } else if (is({"CC", "SCC"})) {
        // Centuries begin with their year 1: the 21st with 2001.
        const long long start = t.year > 0 ? (t.year - 1) / 100 * 100 + 1 : t.year / 100 * 100 - 99;
        out.day = out.month = 1;
        out.year = round && t.year - start >= 50 ? start + 100 : start;
    } else if (is({"HH", "HH12", "HH24"})) {
        out = t;
        out.minute = out.second = 0;
        if (round && t.minute >= 30)
            out = fromDays(toDays(out) + 1.0 / 24);
    } else if (u == "MI") {
        out = t;
        out.second = 0;
        if (round && t.second >= 30)
            out = fromDays(toDays(out) + 1.0 / 1440);
    } else {
        // A date format element that names no unit to cut to (SS), or no element at all.
        [[maybe_unused]] const DateFormat known(u); // ORA-01821 for no element
        throw FormatError{"ORA-01899: bad precision specifier"};
    }
    if (!inOracleYears(out.year))
        throw FormatError{kYearOutOfRange};
    return out;
}

// TRUNC and ROUND: dates by a unit, numbers by places (negative places count to the left of
// the point); ROUND takes halves away from zero.
void cutFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool round) {
    if (isNullish(argv[0]) || (argc > 1 && isNullish(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (const auto date = dateOf(argv[0])) {
        try {
            resultDateTime(ctx, dateTo(*date, argc > 1 ? textOf(argv[1]) : "DD", round));
        } catch (const FormatError &error) {
            sqlite3_result_error(ctx, error.message, -1);
        }
        return;
    }
    const OracleNumber number = *numberArgument(argv[0]);
    // Places are whole (TRUNC of the argument); any count past the digits a number has
    // leaves it as it is, or makes it 0.
    const long long places = argc > 1 ? numberArgument(argv[1])->wholePart(1000000) : 0;
    resultNumber(ctx, round ? number.rounded(places) : number.truncated(places));
}

void truncFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    cutFunction(ctx, argc, argv, false);
}
void roundFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    cutFunction(ctx, argc, argv, true);
}

// A text literal compared with a value: in the engine's date form when the value is a date.
void dateTextFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (!dateOf(argv[0])) {
        sqlite3_result_value(ctx, argv[1]);
        return;
    }
    const auto date = implicitDate(textOf(argv[1]), formatsOf(ctx));
    if (!date)
        throw NumberError("ORA-01861: literal does not match format string");
    resultDateTime(ctx, *date);
}

// EXTRACT of a date: its year, month or day; a date has no other fields in Oracle.
void extractFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string_view field = textOf(argv[0]);
    if (const auto part = intervalOrTimestampField(argv[1], field)) {
        resultNumber(ctx, *OracleNumber::parse(*part));
        return;
    }
    const auto date = dateOf(argv[1]);
    if (!date) {
        sqlite3_result_error(ctx, "ORA-30076: invalid extract field for extract source", -1);
        return;
    }
    if (field == "YEAR")
        sqlite3_result_int64(ctx, date->year);
    else if (field == "MONTH")
        sqlite3_result_int(ctx, date->month);
    else if (field == "DAY")
        sqlite3_result_int(ctx, date->day);
    else
        sqlite3_result_error(ctx, "ORA-30076: invalid extract field for extract source", -1);
}

// NEXT_DAY(date, day name): the first later date that falls on that day, at the same time.
void nextDayFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    const auto date = dateArgument(ctx, argc, argv);
    if (!date)
        return;
    std::string name(textOf(argv[1]));
    for (char &c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int wanted = -1;
    for (int d = 0; d < 7 && wanted < 0; ++d) {
        const std::string full = kDays[d];
        if (name == full || (name.size() >= 3 && full.rfind(name, 0) == 0))
            wanted = d;
    }
    if (wanted < 0) {
        sqlite3_result_error(ctx, "ORA-01846: not a valid day of the week", -1);
        return;
    }
    const long long days = daysFromCivil(date->year, date->month, date->day);
    const int weekday = weekdayOf(days);
    int ahead = (wanted - weekday + 7) % 7;
    if (ahead == 0)
        ahead = 7;
    DateTime out = fromDays(static_cast<double>(days + ahead));
    out.hour = date->hour;
    out.minute = date->minute;
    out.second = date->second;
    resultDateTime(ctx, out);
}

// The clock's text ("…:SS.fff") with six digits of fraction, as Oracle's timestamps of the
// current time have.
std::string withMicroseconds(std::string_view now) {
    std::string text(now);
    const std::size_t point = text.find('.');
    if (point != std::string::npos && text.size() < point + 7)
        text.append(point + 7 - text.size(), '0');
    return text;
}

// BM_MICROSECONDS(now): LOCALTIMESTAMP.
void microsecondsFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    resultText(ctx, withMicroseconds(textOf(argv[0])));
}

// BM_WITH_ZONE(now): SYSTIMESTAMP and CURRENT_TIMESTAMP, with the machine's offset from UTC.
void withZoneFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const long offset = local.tm_gmtoff / 60;
    const long size = offset < 0 ? -offset : offset;
    char zone[16];
    std::snprintf(zone, sizeof zone, " %c%02ld:%02ld", offset < 0 ? '-' : '+', size / 60 % 100,
                  size % 60);
    resultText(ctx, withMicroseconds(textOf(argv[0])) + zone);
}

} // namespace

void registerOracleDateFunctions(sqlite3 *db, const SessionFormats *formats) {
    void *session = const_cast<SessionFormats *>(formats);
    sqlite3_create_function(db, "BM_EXTRACT", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            guarded<extractFunction>, nullptr, nullptr);
    sqlite3_create_function(db, "BM_DATE_TEXT", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session,
                            guarded<dateTextFunction>, nullptr, nullptr);
    sqlite3_create_function(db, "NEXT_DAY", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            guarded<nextDayFunction>, nullptr, nullptr);
    sqlite3_create_function(db, "BM_MICROSECONDS", 1, SQLITE_UTF8, nullptr,
                            guarded<microsecondsFunction>, nullptr, nullptr);
    sqlite3_create_function(db, "BM_WITH_ZONE", 1, SQLITE_UTF8, nullptr, guarded<withZoneFunction>,
                            nullptr, nullptr);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (int n = 1; n <= 2; ++n) {
        sqlite3_create_function(db, "TO_CHAR", n, flags, session, guarded<toCharFunction>, nullptr,
                                nullptr);
        sqlite3_create_function(db, "TO_DATE", n, flags, session, guarded<toDateFunction>, nullptr,
                                nullptr);
        sqlite3_create_function(db, "TO_TIMESTAMP", n, flags | kResultSubtype, &kTimestampFunction,
                                guarded<toDateFunction>, nullptr, nullptr);
        sqlite3_create_function(db, "TRUNC", n, flags, nullptr, guarded<truncFunction>, nullptr,
                                nullptr);
        sqlite3_create_function(db, "ROUND", n, flags, nullptr, guarded<roundFunction>, nullptr,
                                nullptr);
    }
    sqlite3_create_function(db, "ADD_MONTHS", 2, flags, nullptr, guarded<addMonthsFunction>,
                            nullptr, nullptr);
    sqlite3_create_function(db, "LAST_DAY", 1, flags, nullptr, guarded<lastDayFunction>, nullptr,
                            nullptr);
    sqlite3_create_function(db, "MONTHS_BETWEEN", 2, flags, nullptr, guarded<monthsBetweenFunction>,
                            nullptr, nullptr);
}

} // namespace bm::db
