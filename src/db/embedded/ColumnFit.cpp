/*
 * Registers BM_FIT, an SQLite function of three arguments (a value, a declared column type and a
 * column name). It makes the value fit an Oracle column type or fails with Oracle's error.
 * columnFitRule turns the declared type into a rule, which is cached per thread. fitFunction then
 * checks and pads character values, rounds and bounds numbers, and turns dates and timestamps into
 * their stored text. Dates are read through the session formats given as the function's user data,
 * and NULL passes through untouched.
 */
#include "db/embedded/ColumnFit.h"

#include "db/embedded/FunctionGuard.h"
#include "db/embedded/OracleDates.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/SqlNumbers.h"
#include "db/embedded/SqlValues.h"
#include "db/embedded/TimestampText.h"

#include <optional>
#include <vector>

namespace bm::db {

namespace {

// Counts UTF-8 characters: every byte except a continuation byte counts as one.
std::size_t characterCount(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The rules of the types seen lately. A trigger runs as a program of its own for every row, so
// SQLite's per-statement store for constant arguments would read the type again for each.
const ColumnFitRule *cachedRule(std::string_view declared) {
    thread_local std::vector<std::pair<std::string, ColumnFitRule>> rules;
    for (const auto &[type, rule] : rules)
        if (type == declared)
            return &rule;
    // At 64 types the cache is emptied rather than trimmed. The returned pointer is used only
    // within one call, since a later call may clear the vector or grow it and move its entries.
    if (rules.size() >= 64)
        rules.clear();
    rules.emplace_back(std::string(declared), columnFitRule(std::string(declared)));
    return &rules.back().second;
}

void fitFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    sqlite3_value *value = argv[0];
    // A null is returned before the declared type is read, so it needs no rule.
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const ColumnFitRule *rule = cachedRule(textOf(argv[1]));
    const std::string_view column = textOf(argv[2]);
    const auto fail = [&](const std::string &message) {
        sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
    };
    switch (rule->kind) {
    case ColumnFitRule::Kind::None:
        sqlite3_result_value(ctx, value);
        return;
    case ColumnFitRule::Kind::Varying:
    case ColumnFitRule::Kind::Fixed: {
        const std::string_view text = textOf(value);
        // The rule decides whether the length is in characters or in bytes. For example, "é" is
        // one character but two bytes.
        const std::size_t actual = rule->characters ? characterCount(text) : text.size();
        // An empty column name marks a conversion rather than a column, and that case reports
        // ORA-25137 without naming one.
        if (actual > static_cast<std::size_t>(rule->length) && column.empty()) {
            fail("ORA-25137: Data value out of range"); // a CAST, not a column
            return;
        }
        if (actual > static_cast<std::size_t>(rule->length)) {
            fail("ORA-12899: value too large for column " + std::string(column) + " (actual: " +
                 std::to_string(actual) + ", maximum: " + std::to_string(rule->length) + ")");
            return;
        }
        // A fixed-length value shorter than the length is padded with spaces: "ab" in a length-4
        // CHAR becomes "ab  ".
        if (rule->kind == ColumnFitRule::Kind::Varying || actual == std::size_t(rule->length)) {
            sqlite3_result_value(ctx, value);
            return;
        }
        std::string padded(text);
        padded.append(static_cast<std::size_t>(rule->length) - actual, ' ');
        resultText(ctx, padded);
        return;
    }
    case ColumnFitRule::Kind::Number: {
        // In exact decimals: a value written back unchanged stays exactly as it was.
        std::optional<OracleNumber> number = numberArgument(value);
        // A value that numberArgument cannot read becomes NULL rather than an error.
        if (!number) {
            sqlite3_result_null(ctx);
            return;
        }
        if (rule->scale >= 0)
            *number = number->rounded(rule->scale);
        // Rounding comes first, so the bound is checked on the stored value. The bound is the
        // precision less any positive scale: 5 and 2 give 3, while 5 and -2 give 5. Zero always
        // fits.
        if (rule->precision >= 0 && !number->isZero() &&
            number->magnitude() >= rule->precision - std::max(0LL, rule->scale)) {
            fail("ORA-01438: value larger than specified precision allowed for this column");
            return;
        }
        resultNumber(ctx, *number);
        return;
    }
    case ColumnFitRule::Kind::Date: {
        if (sqlite3_value_type(value) != SQLITE_TEXT) {
            fail("ORA-00932: inconsistent datatypes: expected DATE got NUMBER");
            return;
        }
        // A timestamp's fraction of a second is dropped, as a DATE has none.
        const std::string_view text = textOf(value);
        const std::optional<DateTime> date =
            implicitDate(text, static_cast<const SessionFormats *>(sqlite3_user_data(ctx)));
        if (!date) {
            fail("ORA-01861: literal does not match format string");
            return;
        }
        resultText(ctx, storedDate(*date));
        return;
    }
    case ColumnFitRule::Kind::Timestamp: {
        if (sqlite3_value_type(value) != SQLITE_TEXT) {
            fail("ORA-00932: inconsistent datatypes: expected TIMESTAMP got NUMBER");
            return;
        }
        const auto stored = fittedTimestamp(textOf(value), static_cast<int>(rule->scale));
        if (!stored) {
            fail("ORA-01861: literal does not match format string");
            return;
        }
        resultText(ctx, *stored);
        return;
    }
    }
}

} // namespace

// Text in Oracle's default date format, DD-MON-RR or DD-MON-YYYY.
std::optional<DateTime> defaultFormatDate(std::string_view text) {
    // DD-MON-RR is 9 characters and DD-MON-YYYY is 11, as in 05-JAN-24 or 05-JAN-2024.
    if (text.size() != 9 && text.size() != 11)
        return std::nullopt;
    if (text[2] != '-' || text[6] != '-')
        return std::nullopt;
    const auto digits = [&](std::size_t at, std::size_t n) -> long long {
        long long v = 0;
        for (std::size_t k = at; k < at + n; ++k) {
            if (text[k] < '0' || text[k] > '9')
                return -1;
            v = v * 10 + (text[k] - '0');
        }
        return v;
    };
    const long long day = digits(0, 2);
    int month = 0;
    // Months match on the first three letters of their names, ignoring case.
    for (int m = 0; m < 12; ++m)
        if (startsWithNoCase(text.substr(3, 3), 0, std::string_view(kMonths[m]).substr(0, 3)))
            month = m + 1;
    long long year = digits(7, text.size() - 7);
    // The day is checked against the month using the year as written, before an RR century is
    // added.
    if (day < 1 || month == 0 || year < 0 || day > daysInMonth(year, month))
        return std::nullopt;
    if (text.size() == 9) // RR: 00-49 this century, 50-99 the last, for dates near today
        year += year < 50 ? 2000 : 1900;
    DateTime t;
    t.year = year;
    t.month = month;
    t.day = static_cast<int>(day);
    return t;
}

std::optional<DateTime> implicitDate(std::string_view text, const SessionFormats *formats) {
    // A session date format of its own is tried first, then the stored form, then Oracle's default
    // format.
    if (formats && !formats->defaultDates()) {
        std::string fraction;
        const char *error = nullptr;
        if (auto date = readDateText(text, formats->dateFormat, false, fraction, error))
            return date;
    }
    if (auto date = parseStoredDate(text))
        return date;
    return defaultFormatDate(text);
}

ColumnFitRule columnFitRule(const std::string &declaredType) {
    const OracleColumnType type = oracleColumnType(declaredType);
    const std::string &t = type.dataType;
    ColumnFitRule rule;
    std::string upper;
    for (char c : declaredType)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (t == "VARCHAR2" || t == "VARCHAR" || t == "NVARCHAR2") {
        rule.kind = ColumnFitRule::Kind::Varying;
        rule.characters = type.inCharacters;
        rule.length = type.charLength;
        // The original type text is searched for "(", since the parsed type does not say whether a
        // length was written.
        if (upper.find('(') == std::string::npos)
            rule.kind = ColumnFitRule::Kind::None; // no length given: nothing to check
    } else if (t == "CHAR" || t == "CHARACTER" || t == "NCHAR") {
        rule.kind = ColumnFitRule::Kind::Fixed;
        rule.characters = type.inCharacters;
        rule.length = type.charLength;
    } else if (t == "NUMBER" || t == "NUMERIC" || t == "DECIMAL" || t == "DEC" || t == "INTEGER" ||
               t == "INT" || t == "SMALLINT") {
        rule.kind = ColumnFitRule::Kind::Number;
        rule.precision = type.precision;
        rule.scale = type.scale;
    } else if (t == "FLOAT" || t == "REAL" || t == "DOUBLE" || t == "DOUBLE PRECISION" ||
               t == "BINARY_FLOAT" || t == "BINARY_DOUBLE") {
        rule.kind = ColumnFitRule::Kind::Number; // binary precision: checked, never rounded
    } else if (t == "DATE") {
        rule.kind = ColumnFitRule::Kind::Date;
    } else if (const int digits = timestampDigits(declaredType); digits >= 0) {
        rule.kind = ColumnFitRule::Kind::Timestamp;
        rule.scale = digits;
    }
    return rule;
}

void registerColumnFitFunction(sqlite3 *db, const SessionFormats *formats) {
    // SQLite keeps the formats pointer as the function's user data without copying it, and no
    // destructor is given, so the formats must outlive the connection's uses of BM_FIT.
    sqlite3_create_function(db, "BM_FIT", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                            const_cast<SessionFormats *>(formats), guarded<fitFunction>, nullptr,
                            nullptr);
}

} // namespace bm::db
