/*
 * Converts between SQLite's dynamically typed values and the exact OracleNumber for the engine's
 * SQL functions. numberArgument reads an argument by its storage class. resultNumber answers with
 * an int64 where the number is whole and fits, and otherwise with a double that must equal it
 * exactly. resultBinaryNumber first cuts a double to 15 significant digits and then goes through
 * resultNumber. Failures are thrown as NumberError carrying Oracle's error text.
 */
#include "db/embedded/SqlNumbers.h"

#include "db/embedded/SqlValues.h"

#include <charconv>
#include <cmath>

namespace bm::db {

std::optional<OracleNumber> numberArgument(sqlite3_value *v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return OracleNumber::whole(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        if (auto n = OracleNumber::fromDouble(sqlite3_value_double(v)))
            return n;
        // A double that fromDouble cannot turn into a decimal is reported as an overflow, not as
        // an invalid number.
        throw NumberError("ORA-01426: numeric overflow");
    default:
        if (isNullish(v))
            return std::nullopt;
        if (auto n = OracleNumber::parse(textOf(v)))
            return n;
        throw NumberError("ORA-01722: invalid number");
    }
}

void resultNumber(sqlite3_context *ctx, const OracleNumber &n) {
    if (n.isWhole()) {
        // A whole number past the int64 range falls through to the magnitude checks and the double
        // below.
        if (const auto whole = n.toInt64()) {
            sqlite3_result_int64(ctx, *whole);
            return;
        }
    }
    const int magnitude = n.magnitude();
    if (magnitude > 125)
        throw NumberError("ORA-01426: numeric overflow");
    if (magnitude < -130) {
        sqlite3_result_int64(ctx, 0); // below Oracle's smallest number: zero
        return;
    }
    if (const auto d = n.toExactDouble()) {
        sqlite3_result_double(ctx, *d);
        return;
    }
    OracleNumber::cannotHold("The number " + n.text());
}

void resultBinaryNumber(sqlite3_context *ctx, double value) {
    if (!std::isfinite(value))
        throw NumberError("ORA-01426: numeric overflow");
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
    // The 15-digit text drops binary noise: 0.1 + 0.2, held as 0.30000000000000004, is written
    // "0.3" and answered as 0.3.
    resultNumber(ctx, *OracleNumber::parse(std::string_view(buffer, end - buffer)));
}

} // namespace bm::db
