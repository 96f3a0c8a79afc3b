// Oracle's arithmetic on NUMBERs, in exact decimals: the operators (which the dialect turns into
// BM_PLUS, BM_MINUS, BM_TIMES, BM_DIVIDE, and BM_CONCAT for ||, read at the precedence of + and
// -), MOD, TO_NUMBER, and SUM and AVG in place of SQLite's binary ones. + and - also work on
// dates as Oracle's do.

#include "db/embedded/FunctionGuard.h"
#include "db/embedded/NumberFormat.h"
#include "db/embedded/OracleDates.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/SessionFormats.h"
#include "db/embedded/SqlNumbers.h"
#include "db/embedded/SqlValues.h"
#include "db/embedded/TimestampText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

namespace bm::db {

namespace {

std::optional<double> dateDays(sqlite3_value *v) {
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    const auto date = parseStoredDate(textOf(v));
    return date ? std::optional<double>(toDays(*date)) : std::nullopt;
}

void resultDate(sqlite3_context *ctx, double days) {
    if (!inOracleDays(days))
        throw NumberError(kYearOutOfRange);
    resultText(ctx, storedDate(fromDays(days)));
}

// An operand of * and /, where a date is Oracle's type error rather than an invalid number.
std::optional<OracleNumber> numberOperand(sqlite3_value *v) {
    if (dateDays(v))
        throw NumberError("ORA-00932: inconsistent datatypes: expected NUMBER got DATE");
    return numberArgument(v);
}

bool bothWhole(sqlite3_value **argv, sqlite3_int64 &x, sqlite3_int64 &y) {
    if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER ||
        sqlite3_value_type(argv[1]) != SQLITE_INTEGER)
        return false;
    x = sqlite3_value_int64(argv[0]);
    y = sqlite3_value_int64(argv[1]);
    return true;
}

void addOrSubtract(sqlite3_context *ctx, sqlite3_value **argv, bool add) {
    sqlite3_int64 x, y, r;
    if (bothWhole(argv, x, y) &&
        !(add ? __builtin_add_overflow(x, y, &r) : __builtin_sub_overflow(x, y, &r))) {
        sqlite3_result_int64(ctx, r);
        return;
    }
    if (isNullish(argv[0]) || isNullish(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (intervalArithmetic(ctx, argv, add ? '+' : '-'))
        return;
    const auto leftDate = dateDays(argv[0]);
    const auto rightDate = dateDays(argv[1]);
    if (leftDate && rightDate) {
        if (add)
            throw NumberError("ORA-00975: date + date not allowed");
        // Days between, to the second: a decimal, as Oracle gives it.
        const long long seconds = std::llround((*leftDate - *rightDate) * 86400);
        resultNumber(
            ctx, OracleNumber::divide(OracleNumber::whole(seconds), OracleNumber::whole(86400)));
        return;
    }
    if (leftDate || rightDate) {
        if (rightDate && !add)
            throw NumberError("ORA-00932: inconsistent datatypes: expected NUMBER got DATE");
        const double days = numberArgument(leftDate ? argv[1] : argv[0])->toDouble();
        resultDate(ctx, (leftDate ? *leftDate : *rightDate) + (add ? days : -days));
        return;
    }
    const OracleNumber a = *numberArgument(argv[0]), b = *numberArgument(argv[1]);
    resultNumber(ctx, add ? a + b : a - b);
}

void plusFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    addOrSubtract(ctx, argv, true);
}
void minusFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    addOrSubtract(ctx, argv, false);
}

void timesFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    sqlite3_int64 x, y, r;
    if (bothWhole(argv, x, y) && !__builtin_mul_overflow(x, y, &r)) {
        sqlite3_result_int64(ctx, r);
        return;
    }
    if (!isNullish(argv[0]) && !isNullish(argv[1]) && intervalArithmetic(ctx, argv, '*'))
        return;
    const auto a = numberOperand(argv[0]), b = numberOperand(argv[1]);
    if (!a || !b)
        sqlite3_result_null(ctx);
    else
        resultNumber(ctx, *a * *b);
}

// Oracle's NUMBER division is exact, and dividing by zero is an error (SQLite gives null).
void divideFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    sqlite3_int64 x, y;
    if (bothWhole(argv, x, y) && y != 0 && y != -1) {
        if (x % y == 0) {
            sqlite3_result_int64(ctx, x / y);
            return;
        }
        // Halves, quarters, cents: a quotient that ends within a few places, in 64 bits.
        static constexpr sqlite3_int64 kScales[] = {10, 100, 1000, 10000};
        for (int k = 0; k < 4 && x > -1000000000000LL && x < 1000000000000LL; ++k)
            if ((x * kScales[k]) % y == 0) {
                resultNumber(ctx, OracleNumber::scaled(x * kScales[k] / y, -(k + 1)));
                return;
            }
    }
    if (!isNullish(argv[0]) && !isNullish(argv[1]) && intervalArithmetic(ctx, argv, '/'))
        return;
    const auto a = numberOperand(argv[0]), b = numberOperand(argv[1]);
    if (!a || !b) {
        sqlite3_result_null(ctx);
        return;
    }
    if (b->isZero())
        throw NumberError("ORA-01476: divisor is equal to zero");
    resultNumber(ctx, OracleNumber::divide(*a, *b));
}

// MOD as Oracle defines it: m - n * TRUNC(m / n), and m itself when n is 0.
void modFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const auto m = numberArgument(argv[0]), n = numberArgument(argv[1]);
    if (!m || !n)
        sqlite3_result_null(ctx);
    else
        resultNumber(ctx, OracleNumber::mod(*m, *n));
}

// REMAINDER(n2, n1): n2 - n1 * N, N the whole number nearest n2 / n1 (the even one of two).
void remainderFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const auto m = numberArgument(argv[0]), n = numberArgument(argv[1]);
    if (!m || !n) {
        sqlite3_result_null(ctx);
        return;
    }
    if (n->isZero())
        throw NumberError("ORA-01476: divisor is equal to zero");
    const OracleNumber quotient = OracleNumber::divide(*m, *n);
    OracleNumber nearest = quotient.rounded(0);
    const OracleNumber half = *OracleNumber::parse("0.5");
    const OracleNumber below = quotient.truncated(0);
    const OracleNumber fraction = quotient - below;
    if (compare(fraction, half) == 0 || compare(fraction, -half) == 0) {
        // A tie: the even neighbour.
        if (OracleNumber::mod(below, OracleNumber::whole(2)).isZero())
            nearest = below;
    }
    resultNumber(ctx, *m - *n * nearest);
}

// BITAND(a, b): the bits both whole numbers have (two's complement for negatives).
void bitandFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const auto a = numberArgument(argv[0]), b = numberArgument(argv[1]);
    if (!a || !b) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto x = a->truncated(0).toInt64(), y = b->truncated(0).toInt64();
    if (!x || !y)
        throw NumberError("ORA-01426: numeric overflow");
    sqlite3_result_int64(ctx, *x & *y);
}

// WIDTH_BUCKET(expr, low, high, buckets): the bucket of equal width the value falls in, 0 below
// low and buckets + 1 from high on (the other way round when low is above high).
void widthBucketFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const auto x = numberArgument(argv[0]), low = numberArgument(argv[1]),
               high = numberArgument(argv[2]), count = numberArgument(argv[3]);
    if (!x) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!count || !count->isWhole() || compare(*count, OracleNumber::whole(0)) <= 0 ||
        !count->toInt64())
        throw NumberError("ORA-30494: The argument [4] of WIDTH_BUCKET function is NULL or "
                          "invalid.");
    if (!low || !high || *low == *high)
        throw NumberError(std::string("ORA-30494: The argument [") + (!low ? "2" : "3") +
                          "] of WIDTH_BUCKET function is NULL or invalid.");
    const bool rising = compare(*low, *high) < 0;
    const long long buckets = *count->toInt64();
    if (rising ? compare(*x, *low) < 0 : compare(*x, *low) > 0) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (rising ? compare(*x, *high) >= 0 : compare(*x, *high) <= 0) {
        sqlite3_result_int64(ctx, buckets + 1);
        return;
    }
    const OracleNumber at = OracleNumber::divide((*x - *low) * *count, *high - *low);
    sqlite3_result_int64(ctx, at.truncated(0).wholePart(buckets) + 1);
}

// NANVL(n2, n1): n1 where n2 is not a number (a binary float's NaN); a NUMBER always is one.
void nanvlFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0]) || isNullish(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool nan =
        sqlite3_value_type(argv[0]) == SQLITE_FLOAT && std::isnan(sqlite3_value_double(argv[0]));
    sqlite3_result_value(ctx, argv[nan ? 1 : 0]);
}

void toNumberFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // Text in the session's decimal character: read as the same number with a point.
    const auto *formats = static_cast<const SessionFormats *>(sqlite3_user_data(ctx));
    if (formats && formats->decimal != '.' && sqlite3_value_type(argv[0]) == SQLITE_TEXT &&
        !isNullish(argv[0])) {
        std::string text(textOf(argv[0]));
        if (text.find('.') != std::string::npos)
            throw NumberError("ORA-01722: invalid number");
        std::replace(text.begin(), text.end(), formats->decimal, '.');
        const auto n = OracleNumber::parse(text);
        if (!n)
            throw NumberError("ORA-01722: invalid number");
        resultNumber(ctx, *n);
        return;
    }
    if (const auto n = numberArgument(argv[0]))
        resultNumber(ctx, *n);
    else
        sqlite3_result_null(ctx);
}

// TO_NUMBER(text, format): the text read along a number format model.
void toNumberWithFormatFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0]) || isNullish(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *formats = static_cast<const SessionFormats *>(sqlite3_user_data(ctx));
    auto *model = static_cast<NumberFormat *>(sqlite3_get_auxdata(ctx, 1));
    std::optional<NumberFormat> local;
    if (!model) {
        try {
            local.emplace(textOf(argv[1]));
        } catch (const FormatError &error) {
            throw NumberError(error.message);
        }
        model = &*local;
    }
    std::optional<OracleNumber> number;
    try {
        number = formats ? model->read(textOf(argv[0]), formats->decimal, formats->group)
                         : model->read(textOf(argv[0]));
    } catch (const FormatError &error) {
        throw NumberError(error.message);
    }
    if (!number)
        throw NumberError("ORA-01722: invalid number");
    if (local)
        sqlite3_set_auxdata(ctx, 1, new NumberFormat(*local),
                            [](void *p) { delete static_cast<NumberFormat *>(p); });
    resultNumber(ctx, *number);
}

// a || b as Oracle: null counts as empty text, the result is null only when both are; a number
// joins as Oracle's TO_CHAR writes it (.5, not 0.5).
void concatFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    std::string out;
    for (int i = 0; i < 2; ++i) {
        if (isNullish(argv[i]))
            continue;
        const int type = sqlite3_value_type(argv[i]);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            const std::size_t from = out.size();
            out += numberArgument(argv[i])->oracleText();
            // A number joins in the session's decimal character.
            const auto *formats = static_cast<const SessionFormats *>(sqlite3_user_data(ctx));
            if (formats && formats->decimal != '.')
                std::replace(out.begin() + std::ptrdiff_t(from), out.end(), '.', formats->decimal);
        } else
            out += textOf(argv[i]);
    }
    resultText(ctx, out);
}

// SUM and AVG: whole numbers add in 64 bits until they would overflow, then in decimals.
struct Total {
    bool started = false;
    bool decimal = false;
    sqlite3_int64 whole = 0;
    OracleNumber exact;
    sqlite3_int64 count = 0;

    void add(sqlite3_value *v, int sign) {
        if (sqlite3_value_type(v) == SQLITE_INTEGER && !decimal) {
            const sqlite3_int64 x = sqlite3_value_int64(v);
            // Past 64 bits the sum goes on in decimal from the total before this value: the
            // overflowing sum is left aside, not kept.
            sqlite3_int64 next;
            if (!(sign > 0 ? __builtin_add_overflow(whole, x, &next)
                           : __builtin_sub_overflow(whole, x, &next))) {
                whole = next;
                count += sign;
                return;
            }
        }
        const auto n = numberArgument(v);
        if (!n)
            return;
        if (!decimal) {
            exact = OracleNumber::whole(whole);
            decimal = true;
        }
        exact = sign > 0 ? exact + *n : exact - *n;
        count += sign;
    }
    OracleNumber sum() const { return decimal ? exact : OracleNumber::whole(whole); }
};

Total *totalOf(sqlite3_context *ctx, bool create) {
    // SQLite's memory is aligned for 8 bytes; the decimal's 128-bit integer wants 16.
    constexpr std::size_t kSize = sizeof(Total) + alignof(Total);
    void *raw = sqlite3_aggregate_context(ctx, create ? static_cast<int>(kSize) : 0);
    if (!raw)
        return nullptr;
    std::size_t space = kSize;
    void *memory = std::align(alignof(Total), sizeof(Total), raw, space);
    auto *total = static_cast<Total *>(memory);
    if (!total->started) { // SQLite hands the memory over zeroed
        total = new (memory) Total();
        total->started = true;
    }
    return total;
}

void totalStep(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0]))
        return;
    totalOf(ctx, true)->add(argv[0], 1);
}

void totalInverse(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0]))
        return;
    totalOf(ctx, true)->add(argv[0], -1);
}

template <bool Average> void totalValue(sqlite3_context *ctx) {
    try {
        const Total *total = totalOf(ctx, false);
        if (!total || total->count == 0)
            sqlite3_result_null(ctx);
        else if (Average)
            resultNumber(ctx,
                         OracleNumber::divide(total->sum(), OracleNumber::whole(total->count)));
        else
            resultNumber(ctx, total->sum());
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

} // namespace

void registerNumberFunctions(sqlite3 *db, const SessionFormats *formats) {
    // A timestamp moved by an interval is a timestamp: shown with its fraction's digits.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | kResultSubtype;
    sqlite3_create_function(db, "BM_PLUS", 2, flags, nullptr, guarded<plusFunction>, nullptr,
                            nullptr);
    sqlite3_create_function(db, "BM_MINUS", 2, flags, nullptr, guarded<minusFunction>, nullptr,
                            nullptr);
    addScalarFunction(db, "BM_TIMES", 2, guarded<timesFunction>);
    addScalarFunction(db, "BM_DIVIDE", 2, guarded<divideFunction>);
    addScalarFunction(db, "REMAINDER", 2, guarded<remainderFunction>);
    addScalarFunction(db, "BITAND", 2, guarded<bitandFunction>);
    addScalarFunction(db, "WIDTH_BUCKET", 4, guarded<widthBucketFunction>);
    addScalarFunction(db, "NANVL", 2, guarded<nanvlFunction>);
    // These two read the session's decimal character.
    void *session = const_cast<SessionFormats *>(formats);
    sqlite3_create_function(db, "BM_CONCAT", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session,
                            guarded<concatFunction>, nullptr, nullptr);
    addScalarFunction(db, "MOD", 2, guarded<modFunction>);
    sqlite3_create_function(db, "TO_NUMBER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session,
                            guarded<toNumberFunction>, nullptr, nullptr);
    sqlite3_create_function(db, "TO_NUMBER", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session,
                            guarded<toNumberWithFormatFunction>, nullptr, nullptr);
    sqlite3_create_window_function(db, "SUM", 1, SQLITE_UTF8, nullptr, guarded<totalStep>,
                                   totalValue<false>, totalValue<false>, guarded<totalInverse>,
                                   nullptr);
    sqlite3_create_window_function(db, "AVG", 1, SQLITE_UTF8, nullptr, guarded<totalStep>,
                                   totalValue<true>, totalValue<true>, guarded<totalInverse>,
                                   nullptr);
}

} // namespace bm::db
