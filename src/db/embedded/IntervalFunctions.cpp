// Intervals in SQL: INTERVAL literals (BM_INTERVAL), NUMTODSINTERVAL, NUMTOYMINTERVAL,
// TO_DSINTERVAL, TO_YMINTERVAL, and the arithmetic of intervals with dates, timestamps,
// intervals and numbers.

#include "db/embedded/FunctionGuard.h"
#include "db/embedded/Intervals.h"
#include "db/embedded/OracleDates.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/OracleNumber.h"
#include "db/embedded/SqlNumbers.h"
#include "db/embedded/SqlValues.h"
#include "db/embedded/TimestampText.h"

namespace bm::db {

namespace {

constexpr const char *kInvalidArithmetic =
    "ORA-30081: invalid data type for datetime/interval arithmetic";

void resultInterval(sqlite3_context *ctx, const Interval &interval) {
    resultText(ctx, intervalText(interval));
}

// BM_INTERVAL(value, unit, unit2, leading, fraction): an INTERVAL literal.
void intervalLiteralFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto precision = [](sqlite3_value *v) {
        return sqlite3_value_type(v) == SQLITE_NULL ? -1 : sqlite3_value_int(v);
    };
    resultInterval(ctx, intervalLiteral(textOf(argv[0]), textOf(argv[1]),
                                        isNullish(argv[2]) ? std::string_view() : textOf(argv[2]),
                                        precision(argv[3]), precision(argv[4])));
}

void numberToInterval(sqlite3_context *ctx, sqlite3_value **argv, bool yearMonth) {
    if (isNullish(argv[0]) || isNullish(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto n = numberArgument(argv[0]);
    resultInterval(ctx, intervalOfNumber(n->text(), textOf(argv[1]), yearMonth));
}
void numToDsIntervalFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    numberToInterval(ctx, argv, false);
}
void numToYmIntervalFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    numberToInterval(ctx, argv, true);
}

void textToInterval(sqlite3_context *ctx, sqlite3_value **argv, bool yearMonth) {
    if (isNullish(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    resultInterval(ctx, intervalOfText(textOf(argv[0]), yearMonth));
}
void toDsIntervalFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    textToInterval(ctx, argv, false);
}
void toYmIntervalFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    textToInterval(ctx, argv, true);
}

// A date or timestamp as nanoseconds since 1970, and whether it had a fraction of a second.
struct Instant {
    __int128 nanos = 0; // the local time
    bool timestamp = false;
    std::string zone; // "+01:00" for a timestamp with time zone, else empty

    // The offset from UTC, in nanoseconds.
    __int128 offset() const {
        if (zone.size() != 6)
            return 0;
        const int minutes =
            ((zone[1] - '0') * 10 + (zone[2] - '0')) * 60 + (zone[4] - '0') * 10 + (zone[5] - '0');
        return static_cast<__int128>(zone[0] == '-' ? -minutes : minutes) * 60 * kNanosPerSecond;
    }
};

std::optional<Instant> instantOf(sqlite3_value *v) {
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    const std::string_view text = textOf(v);
    const auto date = parseStoredDate(text);
    if (!date)
        return std::nullopt;
    Instant instant;
    const long long seconds = daysFromCivil(date->year, date->month, date->day) * 86400LL +
                              date->hour * 3600LL + date->minute * 60LL + date->second;
    instant.nanos = static_cast<__int128>(seconds) * kNanosPerSecond;
    // A time with a zone is a timestamp, with or without a fraction of a second.
    if (const std::size_t zone = zoneSuffixLength(text)) {
        instant.zone = std::string(text.substr(text.size() - zone + 1));
        instant.timestamp = true;
    }
    if (text.size() - zoneSuffixLength(text) > 20) {
        instant.timestamp = true;
        __int128 fraction = 0;
        const std::string_view digits = text.substr(0, text.size() - zoneSuffixLength(text));
        for (std::size_t k = 20; k < 29; ++k)
            fraction = fraction * 10 + (k < digits.size() ? digits[k] - '0' : 0);
        instant.nanos += fraction;
    }
    return instant;
}

// A date, or a timestamp (with its time zone when it has one: then shown as Oracle shows
// SYSTIMESTAMP, to the microsecond with the offset).
void resultInstant(sqlite3_context *ctx, __int128 nanos, bool timestamp,
                   const std::string &zone = {}) {
    __int128 seconds = nanos / kNanosPerSecond;
    __int128 fraction = nanos % kNanosPerSecond;
    if (fraction < 0) {
        fraction += kNanosPerSecond;
        --seconds;
    }
    const __int128 days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    if (days < daysFromCivil(-4711, 1, 1) || days >= daysFromCivil(10000, 1, 1))
        throw NumberError(kYearOutOfRange);
    DateTime t = fromDays(static_cast<double>(days));
    const auto secondOfDay = static_cast<int>(seconds - days * 86400);
    t.hour = secondOfDay / 3600;
    t.minute = secondOfDay / 60 % 60;
    t.second = secondOfDay % 60;
    std::string text = storedDate(t);
    // A timestamp keeps its fraction, as its shortest text; a date has none.
    const bool hasFraction = timestamp && fraction != 0;
    if (hasFraction) {
        std::string digits(9, '0');
        for (int k = 8; k >= 0; --k, fraction /= 10)
            digits[static_cast<std::size_t>(k)] = static_cast<char>('0' + fraction % 10);
        while (digits.back() == '0' && (zone.empty() || digits.size() > 6))
            digits.pop_back();
        text += "." + digits;
    }
    if (!zone.empty()) {
        if (!hasFraction)
            text += ".000000";
        resultText(ctx, text + " " + zone);
        return;
    }
    resultText(ctx, text);
    if (timestamp)
        sqlite3_result_subtype(ctx, timestampSubtype(9));
}

// A date moved by months: Oracle's datetime arithmetic keeps the day, and a day the month
// lacks is an error (unlike ADD_MONTHS).
void resultMovedByMonths(sqlite3_context *ctx, sqlite3_value *dateValue, __int128 months) {
    const std::string_view text = textOf(dateValue);
    DateTime t = *parseStoredDate(text);
    const __int128 index = static_cast<__int128>(t.year) * 12 + (t.month - 1) + months;
    const __int128 year = index >= 0 ? index / 12 : (index - 11) / 12;
    if (year < -4711 || year > 9999)
        throw NumberError(kYearOutOfRange);
    t.year = static_cast<long long>(year);
    t.month = static_cast<int>(index - year * 12) + 1;
    if (t.day > daysInMonth(t.year, t.month))
        throw NumberError("ORA-01839: date not valid for month specified");
    resultText(ctx, storedDate(t) + std::string(text.size() > 19 ? text.substr(19) : ""));
}

} // namespace

bool intervalArithmetic(sqlite3_context *ctx, sqlite3_value **argv, char op) {
    const auto intervalIn = [](sqlite3_value *v) -> std::optional<Interval> {
        if (sqlite3_value_type(v) != SQLITE_TEXT)
            return std::nullopt;
        const std::string_view text = textOf(v);
        if (text.empty() || (text[0] != '+' && text[0] != '-'))
            return std::nullopt;
        return parseInterval(text);
    };
    const auto left = intervalIn(argv[0]), right = intervalIn(argv[1]);
    if (!left && !right) {
        // Timestamp minus timestamp (or a date): an interval of days to the nanosecond.
        const auto fractionText = [](sqlite3_value *v) {
            return sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) > 20;
        };
        if (op != '-' || !(fractionText(argv[0]) || fractionText(argv[1])))
            return false;
        const auto from = instantOf(argv[0]), to = instantOf(argv[1]);
        if (!from || !to)
            return false;
        // Two times with zones are compared in UTC; one without is in the session's zone.
        const bool zoned = !from->zone.empty() && !to->zone.empty();
        resultInterval(
            ctx,
            {false, from->nanos - to->nanos - (zoned ? from->offset() - to->offset() : __int128(0)),
             9, 9});
        return true;
    }
    const auto leftInstant = left ? std::nullopt : instantOf(argv[0]);
    const auto rightInstant = right ? std::nullopt : instantOf(argv[1]);
    if (op == '+' || op == '-') {
        const int sign = op == '+' ? 1 : -1;
        if (left && right) {
            if (left->yearMonth != right->yearMonth)
                throw NumberError(kInvalidArithmetic);
            resultInterval(ctx, {left->yearMonth, left->amount + sign * right->amount, 9, 9});
            return true;
        }
        // date ± interval, interval + date.
        if ((left && op == '-') || (left ? !rightInstant : !leftInstant))
            throw NumberError(kInvalidArithmetic);
        const Interval &interval = left ? *left : *right;
        sqlite3_value *dateValue = left ? argv[1] : argv[0];
        const Instant &instant = left ? *rightInstant : *leftInstant;
        if (interval.yearMonth)
            resultMovedByMonths(ctx, dateValue, sign * interval.amount);
        else if (instant.timestamp)
            resultInstant(ctx, instant.nanos + sign * interval.amount, true, instant.zone);
        else {
            // A date keeps whole seconds.
            const __int128 moved = instant.nanos + sign * interval.amount;
            const __int128 whole = moved >= 0 ? moved / kNanosPerSecond
                                              : (moved - kNanosPerSecond + 1) / kNanosPerSecond;
            resultInstant(ctx, whole * kNanosPerSecond, false);
        }
        return true;
    }
    // interval * number, number * interval, interval / number.
    if ((left && right) || leftInstant || rightInstant || (right && op == '/'))
        throw NumberError(kInvalidArithmetic);
    const Interval &interval = left ? *left : *right;
    const auto factor = numberArgument(left ? argv[1] : argv[0]);
    if (op == '/' && factor->isZero())
        throw NumberError("ORA-01476: divisor is equal to zero");
    const OracleNumber amount = *OracleNumber::parse([&] {
        __int128 magnitude = interval.amount < 0 ? -interval.amount : interval.amount;
        std::string digits;
        do {
            digits.insert(digits.begin(),
                          static_cast<char>('0' + static_cast<int>(magnitude % 10)));
            magnitude /= 10;
        } while (magnitude != 0);
        return (interval.amount < 0 ? "-" : "") + digits;
    }());
    const OracleNumber product =
        op == '*' ? amount * *factor : OracleNumber::divide(amount, *factor);
    // Months are whole (the rest of a month is dropped); nanoseconds are rounded.
    const OracleNumber whole = interval.yearMonth ? product.truncated(0) : product.rounded(0);
    Interval out = interval;
    out.leading = out.fraction = 9;
    const auto value = whole.toInt64();
    if (!value)
        throw NumberError("ORA-01873: the leading precision of the interval is too small");
    out.amount = *value;
    resultInterval(ctx, out);
    return true;
}

std::optional<std::string> intervalOrTimestampField(sqlite3_value *v, std::string_view field) {
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    const std::string_view text = textOf(v);
    if (const auto interval = parseInterval(text))
        return intervalField(*interval, field);
    // A timestamp's time fields (in UTC for one with a time zone, as Oracle gives them); a
    // date has none in Oracle.
    const auto instant = instantOf(v);
    if (!instant || !instant->timestamp)
        return std::nullopt;
    const __int128 day = static_cast<__int128>(86400) * kNanosPerSecond;
    const Interval sinceMidnight{false, ((instant->nanos - instant->offset()) % day + day) % day, 9,
                                 9};
    if (field == "HOUR" || field == "MINUTE" || field == "SECOND")
        return intervalField(sinceMidnight, field);
    return std::nullopt;
}

void registerIntervalFunctions(sqlite3 *db) {
    addScalarFunction(db, "BM_INTERVAL", 5, guarded<intervalLiteralFunction>);
    addScalarFunction(db, "NUMTODSINTERVAL", 2, guarded<numToDsIntervalFunction>);
    addScalarFunction(db, "NUMTOYMINTERVAL", 2, guarded<numToYmIntervalFunction>);
    addScalarFunction(db, "TO_DSINTERVAL", 1, guarded<toDsIntervalFunction>);
    addScalarFunction(db, "TO_YMINTERVAL", 1, guarded<toYmIntervalFunction>);
}

} // namespace bm::db
