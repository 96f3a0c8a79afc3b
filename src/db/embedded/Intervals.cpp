/*
 * Converts Oracle intervals between text and one signed count, kept with their leading and
 * fraction precisions. The count is in months for year-to-month intervals and in nanoseconds for
 * day-to-second ones. parseInterval reads back the text intervalText writes, such as "+02-03" or
 * "+05 04:03:02.123". intervalLiteral, intervalOfNumber and intervalOfText build intervals from
 * INTERVAL literals, from a number and a unit, and from Oracle or ISO 8601 text, and intervalField
 * extracts one field. Each builder ends by calling intervalText, whose text it discards, so that
 * too many digits of years or days throw ORA-01873. The builders throw NumberError on malformed
 * input, where parseInterval returns nullopt.
 */
#include "db/embedded/Intervals.h"

#include "db/embedded/OracleDates.h"
#include "db/embedded/OracleNumber.h"

#include <cctype>
#include <string>

namespace bm::db {

namespace {

constexpr __int128 kNanosPerDay = static_cast<__int128>(86400) * kNanosPerSecond;

// Casting to unsigned char keeps bytes above 127 from reaching std::toupper as negative values.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Produces the decimal digits of a non-negative value, zero-padded on the left to width. Zero
// gives "0"; for example digitsOf(7, 2) is "07" and digitsOf(123, 2) is "123".
std::string digitsOf(__int128 value, std::size_t width) {
    std::string out;
    do {
        out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    if (out.size() < width)
        out.insert(0, width - out.size(), '0');
    return out;
}

[[noreturn]] void invalid() {
    throw NumberError("ORA-01867: the interval is invalid");
}

// Reads digits at `at`; false when there are none.
bool readDigits(std::string_view text, std::size_t &at, __int128 &out, std::size_t &count) {
    out = 0;
    count = 0;
    // At most 30 digits are read, which keeps out below 10^30 and inside __int128. Any further
    // digits stay at at, where the callers' end checks reject them.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && count < 30) {
        out = out * 10 + (text[at++] - '0');
        ++count;
    }
    return count > 0;
}

// A fraction of a second's digits after a point, as nanoseconds; digits past nine rounded.
__int128 readFraction(std::string_view text, std::size_t &at) {
    __int128 nanos = 0;
    std::size_t count = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        // The first nine digits are kept, a tenth digit of 5 or more rounds up, and later digits
        // are skipped. For example, "5" gives 500000000 after the padding below, and "1234567895"
        // gives 123456790.
        if (count < 9)
            nanos = nanos * 10 + (text[at] - '0');
        else if (count == 9 && text[at] >= '5')
            ++nanos;
        ++count;
        ++at;
    }
    for (; count < 9; ++count)
        nanos *= 10;
    return nanos;
}

// YEAR 0, MONTH 1, DAY 2, HOUR 3, MINUTE 4, SECOND 5; -1 for any other.
int unitIndex(std::string_view unit) {
    static const char *const kUnits[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    for (int k = 0; k < 6; ++k)
        if (unit == kUnits[k])
            return k;
    return -1;
}

} // namespace

// Accepts a sign, one to nine leading digits, then either "-MM" or " HH:MM:SS" with an optional
// point and one to nine digits, and nothing after that.
std::optional<Interval> parseInterval(std::string_view text) {
    if (text.size() < 4 || (text[0] != '+' && text[0] != '-'))
        return std::nullopt;
    const bool negative = text[0] == '-';
    std::size_t at = 1, leading = 0;
    __int128 lead = 0, n = 0;
    // Oracle's leading precision is at most 9 digits.
    if (!readDigits(text, at, lead, leading) || leading > 9 || at >= text.size())
        return std::nullopt;
    Interval interval;
    interval.leading = static_cast<int>(leading);
    std::size_t count = 0;
    // Year to month, for example "+02-03": 2*12+3 = 27 months with leading 2. The months must be
    // two digits from 00 to 11.
    if (text[at] == '-') {
        ++at;
        if (!readDigits(text, at, n, count) || count != 2 || n > 11 || at != text.size())
            return std::nullopt;
        interval.yearMonth = true;
        interval.amount = lead * 12 + n;
    } else if (text[at] == ' ') {
        ++at;
        // Day to second, for example "+01 02:03:04.5": 86400+7200+180+4 = 93784 seconds, plus
        // 500000000 nanoseconds, with fraction 1.
        __int128 seconds = lead * 86400;
        const int limits[] = {23, 59, 59};
        const int scale[] = {3600, 60, 1};
        for (int field = 0; field < 3; ++field) {
            if (field > 0 && (at >= text.size() || text[at++] != ':'))
                return std::nullopt;
            if (!readDigits(text, at, n, count) || count != 2 || n > limits[field])
                return std::nullopt;
            seconds += n * scale[field];
        }
        interval.amount = seconds * kNanosPerSecond;
        // Text without a fraction records fraction precision 0.
        interval.fraction = 0;
        if (at < text.size()) {
            if (text[at++] != '.')
                return std::nullopt;
            const std::size_t from = at;
            interval.amount += readFraction(text, at);
            interval.fraction = static_cast<int>(at - from);
            if (at != text.size() || interval.fraction == 0 || interval.fraction > 9)
                return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    if (negative)
        interval.amount = -interval.amount;
    return interval;
}

std::string intervalText(const Interval &interval) {
    __int128 amount = interval.amount < 0 ? -interval.amount : interval.amount;
    std::string out = interval.amount < 0 ? "-" : "+";
    // tooSmall throws when the years or days need more digits than leading; shorter ones are
    // zero-padded to leading. For example, 120 months with leading 1 throws, and 27 months with
    // leading 2 gives "+02-03".
    const auto tooSmall = [&](__int128 lead) {
        if (digitsOf(lead, 0).size() > static_cast<std::size_t>(interval.leading))
            throw NumberError("ORA-01873: the leading precision of the interval is too small");
    };
    if (interval.yearMonth) {
        tooSmall(amount / 12);
        return out + digitsOf(amount / 12, static_cast<std::size_t>(interval.leading)) + "-" +
               digitsOf(amount % 12, 2);
    }
    // The fraction rounded to the digits shown.
    __int128 unit = 1;
    // unit is 10^(9 - fraction), and the amount is rounded half up to it before any field is
    // taken, so a carry reaches the seconds and days. For example, fraction 2 turns 1.234567890 s
    // into ".23".
    for (int k = interval.fraction; k < 9; ++k)
        unit *= 10;
    amount = (amount + unit / 2) / unit * unit;
    const __int128 seconds = amount / kNanosPerSecond;
    // This is checked after rounding, because rounding can add a day.
    tooSmall(seconds / 86400);
    out += digitsOf(seconds / 86400, static_cast<std::size_t>(interval.leading)) + " " +
           digitsOf(seconds / 3600 % 24, 2) + ":" + digitsOf(seconds / 60 % 60, 2) + ":" +
           digitsOf(seconds % 60, 2);
    if (interval.fraction > 0)
        out += "." + digitsOf(amount % kNanosPerSecond, 9).substr(0, interval.fraction);
    return out;
}

Interval intervalLiteral(std::string_view value, std::string_view unitText,
                         std::string_view unit2Text, int leading, int fraction) {
    const std::string unit = upper(unitText), unit2 = upper(unit2Text);
    const int first = unitIndex(unit);
    const int last = unit2.empty() ? first : unitIndex(unit2);
    // Both units must be YEAR or MONTH, or both DAY to SECOND, and the first must not come after
    // the last. A single unit is also accepted.
    if (first < 0 || last < 0 || last < first || (first <= 1) != (last <= 1))
        throw NumberError("ORA-00907: missing right parenthesis");
    if (leading > 9 || fraction > 9)
        throw NumberError("ORA-30088: datetime/interval precision is out of range");
    Interval interval;
    interval.yearMonth = first <= 1;
    // A negative precision, which the SQL function passes for a NULL argument, takes the defaults
    // of 2 leading digits and 6 fraction digits.
    interval.leading = leading < 0 ? 2 : leading;
    interval.fraction = fraction < 0 ? 6 : fraction;
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    bool negative = false;
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    // The fields from the first unit to the last, with Oracle's separators between them.
    static const char kSeparators[] = {' ', '-', ' ', ' ', ':', ':'}; // before YEAR … SECOND
    // Only fields after the first are range checked, and the first is limited by the leading
    // precision. So INTERVAL '90' SECOND is 90 seconds, while '1-13' YEAR TO MONTH fails with
    // ORA-01843.
    static const long long kLimits[] = {0, 11, 0, 23, 59, 59};
    static const char *const kRangeErrors[] = {"",
                                               "ORA-01843: not a valid month",
                                               "",
                                               "ORA-01850: hour must be between 0 and 23",
                                               "ORA-01851: minutes must be between 0 and 59",
                                               "ORA-01852: seconds must be between 0 and 59"};
    static const long long kSecondsIn[] = {0, 0, 86400, 3600, 60, 1};
    std::size_t at = 0;
    __int128 amount = 0;
    for (int field = first; field <= last; ++field) {
        // A later field needs the separator of its own unit: "-" before MONTH, a space before
        // HOUR, and ":" before MINUTE and SECOND.
        if (field > first && (at >= value.size() || value[at++] != kSeparators[field]))
            invalid();
        __int128 n = 0;
        std::size_t count = 0;
        if (!readDigits(value, at, n, count))
            invalid();
        if (field == first) {
            if (count > static_cast<std::size_t>(interval.leading))
                throw NumberError("ORA-01873: the leading precision of the interval is too small");
        } else if (n > kLimits[field]) {
            throw NumberError(kRangeErrors[field]);
        }
        // For example, '3 04:05:06.7' DAY TO SECOND adds 3*86400+4*3600+5*60+6 = 273906 seconds,
        // then 0.7 s from the fraction.
        if (interval.yearMonth)
            amount += field == 0 ? n * 12 : n;
        else
            amount += n * kSecondsIn[field] * kNanosPerSecond;
        // A fraction is read only after SECOND. A point after any other last field is left over
        // and fails the end check.
        if (field == 5 && at < value.size() && value[at] == '.') {
            ++at;
            amount += readFraction(value, at);
        }
    }
    if (at != value.size())
        invalid();
    interval.amount = negative ? -amount : amount;
    intervalText(interval); // the days or years must fit the leading precision
    return interval;
}

Interval intervalOfNumber(std::string_view number, std::string_view unitText, bool yearMonth) {
    const auto n = OracleNumber::parse(number);
    if (!n)
        throw NumberError("ORA-01722: invalid number");
    std::string unit = upper(unitText);
    while (!unit.empty() && unit.back() == ' ')
        unit.pop_back();
    const int index = unitIndex(unit);
    // NUMTOYMINTERVAL takes only YEAR or MONTH, and NUMTODSINTERVAL only DAY to SECOND. Trailing
    // spaces on the unit are ignored.
    if (index < 0 || (index <= 1) != yearMonth)
        throw NumberError("ORA-01760: illegal argument for function");
    static const long long kPerUnit[] = {12, 1, 86400, 3600, 60, 1};
    // In months, or nanoseconds: a year's fraction becomes whole months, a day's nanoseconds.
    const OracleNumber scaled =
        *n * OracleNumber::whole(yearMonth ? kPerUnit[index] : kPerUnit[index] * kNanosPerSecond);
    // Months are truncated and nanoseconds are rounded. For example, 1.5 YEAR is 18 months, 1.99
    // MONTH is 1 month, and 1.5 DAY is 129600 seconds.
    const OracleNumber whole = yearMonth ? scaled.truncated(0) : scaled.rounded(0);
    if (whole.magnitude() > 30)
        throw NumberError("ORA-01873: the leading precision of the interval is too small");
    // The digits of the absolute value are summed into amount, and the sign is applied afterwards.
    std::string digits = (whole.isNegative() ? -whole : whole).text();
    __int128 amount = 0;
    for (char c : digits)
        amount = amount * 10 + (c - '0');
    Interval interval;
    interval.yearMonth = yearMonth;
    interval.amount = whole.isNegative() ? -amount : amount;
    interval.leading = 9;
    interval.fraction = 9;
    intervalText(interval);
    return interval;
}

Interval intervalOfText(std::string_view text, bool yearMonth) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    bool negative = false;
    std::string_view iso = text;
    if (!iso.empty() && (iso.front() == '-' || iso.front() == '+')) {
        negative = iso.front() == '-';
        iso.remove_prefix(1);
    }
    Interval interval;
    // Text not starting with P after its sign goes to intervalLiteral with the sign still on,
    // since intervalLiteral reads the sign itself. It is read as YEAR TO MONTH or DAY TO SECOND
    // with nine leading digits.
    if (iso.empty() || (iso.front() != 'P' && iso.front() != 'p')) {
        interval = yearMonth ? intervalLiteral(text, "YEAR", "MONTH", 9, -1)
                             : intervalLiteral(text, "DAY", "SECOND", 9, 9);
    } else {
        // P[nY][nM][nD][T[nH][nM][n[.f]S]]: each part a count of its unit.
        interval.yearMonth = yearMonth;
        std::size_t at = 1;
        bool time = false, any = false;
        // M means months before T and minutes after it. For example, "P1Y2M" gives 14 months,
        // "PT1H30M" gives 5400 seconds, and "-P2D" gives minus two days.
        while (at < iso.size()) {
            if (!time && (iso[at] == 'T' || iso[at] == 't')) {
                time = true;
                ++at;
                continue;
            }
            __int128 n = 0, nanos = 0;
            std::size_t count = 0;
            // Each part is one to twelve digits with an optional fraction and then its unit
            // letter. The fraction counts only for S.
            if (!readDigits(iso, at, n, count) || count > 12)
                invalid();
            if (at < iso.size() && iso[at] == '.') {
                ++at;
                nanos = readFraction(iso, at);
            }
            if (at >= iso.size())
                invalid();
            const char unit =
                static_cast<char>(std::toupper(static_cast<unsigned char>(iso[at++])));
            any = true;
            // In year-to-month text, day and time parts are skipped rather than refused. A unit
            // out of place, an unknown letter or a second T is invalid.
            if (yearMonth && !time && unit == 'Y')
                interval.amount += n * 12;
            else if (yearMonth && !time && unit == 'M')
                interval.amount += n;
            else if (!yearMonth && !time && unit == 'D')
                interval.amount += n * kNanosPerDay;
            else if (!yearMonth && time && unit == 'H')
                interval.amount += n * 3600 * kNanosPerSecond;
            else if (!yearMonth && time && unit == 'M')
                interval.amount += n * 60 * kNanosPerSecond;
            else if (!yearMonth && time && unit == 'S')
                interval.amount += n * kNanosPerSecond + nanos;
            else if (yearMonth && (unit == 'D' || time))
                continue; // days and times have no place in a year-to-month interval
            else
                invalid();
        }
        // "P" or "PT" alone contains no part and is refused.
        if (!any)
            invalid();
        if (negative)
            interval.amount = -interval.amount;
    }
    interval.leading = 9;
    interval.fraction = 9;
    intervalText(interval);
    return interval;
}

std::optional<std::string> intervalField(const Interval &interval, std::string_view fieldText) {
    const std::string field = upper(fieldText);
    const bool negative = interval.amount < 0;
    const __int128 amount = negative ? -interval.amount : interval.amount;
    // The sign is put only on non-zero values, so a zero field shows "0" even in a negative
    // interval.
    const auto signedText = [&](__int128 value) {
        return (negative && value != 0 ? "-" : "") + digitsOf(value, 0);
    };
    if (interval.yearMonth) {
        if (field == "YEAR")
            return signedText(amount / 12);
        if (field == "MONTH")
            return signedText(amount % 12);
        return std::nullopt;
    }
    // Each field comes from the magnitude: HOUR is the hours past whole days, and MINUTE is the
    // minutes past whole hours.
    const __int128 seconds = amount / kNanosPerSecond;
    if (field == "DAY")
        return signedText(seconds / 86400);
    if (field == "HOUR")
        return signedText(seconds / 3600 % 24);
    if (field == "MINUTE")
        return signedText(seconds / 60 % 60);
    if (field == "SECOND") {
        // Trailing zeros of the fraction are dropped and a zero whole part is left out. So 0.5 s
        // is ".5", -0.5 s is "-.5", and -1.25 s is "-1.25".
        std::string text = signedText(seconds % 60);
        const __int128 nanos = amount % kNanosPerSecond;
        if (nanos != 0) {
            std::string fraction = digitsOf(nanos, 9);
            while (fraction.back() == '0')
                fraction.pop_back();
            if (text == "0" || text == "-0")
                text = negative ? "-" : "";
            text += "." + fraction;
            if (negative && text.front() != '-')
                text.insert(0, "-");
        }
        return text;
    }
    return std::nullopt;
}

} // namespace bm::db
