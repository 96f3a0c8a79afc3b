/*
 * Defines Oracle-style scalar functions and registers them, with the other helpers' groups, on a
 * SQLite connection: padding, DECODE, NVL and NVL2, SUBSTR and SUBSTRB, the dictionary's
 * type-column functions, and BM_ functions that raise Oracle errors from inside translated
 * statements. Each function reads SQLite values, treats a value isNullish accepts as null, and
 * sets either a result or an ORA- error text through sqlite3_result_error. Every function goes
 * through guarded<> when registered. A statement naming these functions can be prepared on a
 * connection only after registerOracleFunctions has run on it.
 */
#include "db/embedded/OracleFunctions.h"

#include "db/embedded/FunctionGuard.h"
#include "db/embedded/OracleDates.h"
#include "db/embedded/OracleNumber.h"
#include "db/embedded/SqlValues.h"
#include "db/embedded/Utf8Text.h"
#include "sql/SqlTokenizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace bm::db {

// Statements are read with the program's lexer.
using namespace bm::sql;

namespace {

// Gives an explicit SQL null whenever isNullish accepts the value, so a value it counts as null
// never leaves these functions as anything else.
void resultValueOrNull(sqlite3_context *ctx, sqlite3_value *v) {
    if (isNullish(v))
        sqlite3_result_null(ctx);
    else
        sqlite3_result_value(ctx, v);
}

// The longest text a VARCHAR2 holds, and so the widest LPAD or RPAD result.
constexpr long long kMaxVarchar2 = 4000;
// The largest magnitude Oracle's NUMBER holds; a width beyond it overflows.
constexpr double kMaxNumber = 1e126;

// LPAD and RPAD in characters: any null argument gives null, and a text wider than the width is
// cut to its first width characters whichever side pads.
void pad(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left) {
    for (int i = 0; i < argc; ++i) {
        if (isNullish(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    // The width is read as a double so that NaN, infinities and huge values are caught before any
    // conversion to an integer.
    const double requested = sqlite3_value_double(argv[1]);
    if (std::isnan(requested) || std::isinf(requested)) {
        sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
        return;
    }
    if (std::fabs(requested) >= kMaxNumber) {
        sqlite3_result_error(ctx, "ORA-01426: numeric overflow", -1);
        return;
    }
    // The width is checked before anything is allocated: the result never passes VARCHAR2's
    // limit, however wide the request.
    const long long width =
        static_cast<long long>(std::min(std::trunc(requested), static_cast<double>(kMaxVarchar2)));
    // Truncation happens first, so 2.7 pads to 2 and 0.5 or -3 give null.
    if (width <= 0) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto text = characters(textOf(argv[0]));
    std::string result;
    // For example LPAD('abcdef', 3) and RPAD('abcdef', 3) both give 'abc'.
    if (static_cast<long long>(text.size()) >= width) {
        for (long long i = 0; i < width; ++i)
            result += text[i];
    } else {
        const auto filler = characters(argc > 2 ? textOf(argv[2]) : std::string_view(" "));
        std::string padding;
        // The filler repeats from its first character: LPAD('abc', 6, 'xy') needs 3, takes x, y, x
        // and gives 'xyxabc'.
        for (long long i = 0, need = width - static_cast<long long>(text.size()); i < need; ++i)
            padding += filler[i % filler.size()];
        std::string body;
        for (auto c : text)
            body += c;
        result = left ? padding + body : body + padding;
    }
    sqlite3_result_text(ctx, result.data(), static_cast<int>(result.size()), SQLITE_TRANSIENT);
}

void lpadFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    pad(ctx, argc, argv, true);
}
void rpadFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    pad(ctx, argc, argv, false);
}

// Goes by storage class only, so text such as '12' does not count as a number.
bool isNumber(sqlite3_value *v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// DECODE compares in the type of the first search value; null matches null.
bool decodeMatches(sqlite3_value *expr, sqlite3_value *search, bool numeric) {
    const bool exprNull = isNullish(expr), searchNull = isNullish(search);
    if (exprNull || searchNull)
        return exprNull && searchNull;
    // Through doubles, 1 and 1.0 match, and when the first search value is numeric a text
    // expression '01' converts and matches 1.
    if (numeric)
        return sqlite3_value_double(expr) == sqlite3_value_double(search);
    return textOf(expr) == textOf(search);
}

// Arguments are the expression, then search/result pairs, then an optional default. DECODE(x, 1,
// 'a', 2, 'b', 'z') has six arguments: i tries 1 and 3, stops at 5 and returns 'z'; with five
// arguments i reaches 5, which is past the end, so no match gives null.
void decodeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (argc < 3) {
        sqlite3_result_error(ctx, "ORA-00938: not enough arguments for function", -1);
        return;
    }
    // The comparison kind is fixed once from the first search value and then used for every pair.
    const bool numeric = isNumber(argv[1]);
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        if (decodeMatches(argv[0], argv[i], numeric)) {
            resultValueOrNull(ctx, argv[i + 1]);
            return;
        }
    }
    // An index left inside the list after the pairs is the default.
    if (i < argc)
        resultValueOrNull(ctx, argv[i]);
    else
        sqlite3_result_null(ctx);
}

// NVL's result has its first argument's type: a number first makes text that is no number in
// the second Oracle's invalid number, seen on the rows where the first is not null.
void nvlFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // NVL(5, 'abc') raises ORA-01722 even though 5 is returned, while NVL(5, '7') passes and
    // returns 5; a numeric second value is not checked.
    const int first = sqlite3_value_type(argv[0]);
    if ((first == SQLITE_INTEGER || first == SQLITE_FLOAT) &&
        sqlite3_value_type(argv[1]) == SQLITE_TEXT && !isNullish(argv[1]) &&
        !OracleNumber::parse(textOf(argv[1]))) {
        sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
        return;
    }
    // The second argument is returned as given, without conversion to the first's type.
    resultValueOrNull(ctx, isNullish(argv[0]) ? argv[1] : argv[0]);
}

void nvl2Function(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // The second argument when the first is not null, otherwise the third.
    resultValueOrNull(ctx, isNullish(argv[0]) ? argv[2] : argv[1]);
}

// Raised by the hierarchical-query translation when a row would become its own ancestor.
void connectByLoopFunction(sqlite3_context *ctx, int, sqlite3_value **) {
    // Always an error; it is registered without SQLITE_DETERMINISTIC, so SQLite does not treat
    // repeated calls as one value.
    sqlite3_result_error(ctx, "ORA-01436: CONNECT BY loop in user data", -1);
}

// A subquery's value, and whether it had a second row (see DialectScalarSubqueries.cpp).
void singleRowFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // A nonzero second argument flags the extra row; otherwise the first value passes through
    // unchanged, null included.
    if (sqlite3_value_int(argv[1]) != 0)
        sqlite3_result_error(ctx, "ORA-01427: single-row subquery returns more than one row", -1);
    else
        sqlite3_result_value(ctx, argv[0]);
}

// A SYS_CONNECT_BY_PATH value as it grows: Oracle's path is a VARCHAR2, 4000 bytes at most.
void pathLimitFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // Counts bytes, not characters, so exactly 4000 bytes passes and a multi-byte path fails at
    // fewer characters.
    if (sqlite3_value_bytes(argv[0]) > 4000)
        sqlite3_result_error(ctx, "ORA-01489: result of string concatenation is too long", -1);
    else
        resultValueOrNull(ctx, argv[0]);
}

// The dictionary's view of a declared type: one function per column it fills.
void columnTypeFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // The user data holds an index from 0 to 5 set at registration; it picks the column in the
    // order of the parts array, so BM_DATA_SCALE reaches case 3.
    const auto part = reinterpret_cast<std::intptr_t>(sqlite3_user_data(ctx));
    const OracleColumnType type = oracleColumnType(std::string(textOf(argv[0])));
    switch (part) {
    case 0:
        if (type.dataType.empty())
            sqlite3_result_null(ctx);
        else
            sqlite3_result_text(ctx, type.dataType.c_str(), -1, SQLITE_TRANSIENT);
        break;
    case 1:
        sqlite3_result_int64(ctx, type.length);
        break;
    case 2:
        // A negative precision or scale means none was set for the type, and the dictionary shows
        // null.
        type.precision < 0 ? sqlite3_result_null(ctx) : sqlite3_result_int64(ctx, type.precision);
        break;
    case 3:
        type.scale < 0 ? sqlite3_result_null(ctx) : sqlite3_result_int64(ctx, type.scale);
        break;
    case 4:
        // Non-character types report a character length of 0.
        sqlite3_result_int64(ctx, type.character ? type.charLength : 0);
        break;
    case 5:
        // 'C' for a length declared in characters, 'B' for bytes.
        if (type.character)
            sqlite3_result_text(ctx, type.inCharacters ? "C" : "B", 1, SQLITE_STATIC);
        else
            sqlite3_result_null(ctx);
        break;
    }
}

// Reads the integers between the first '(' and the following ')', skipping any character strtoll
// cannot start a number at: "NUMBER(10, 2)" gives {10, 2}, "NUMBER(*,2)" gives {38, 2},
// "VARCHAR2(20 CHAR)" gives {20}.
std::vector<long long> typeArguments(const std::string &declared) {
    std::vector<long long> numbers;
    const std::size_t open = declared.find('(');
    if (open == std::string::npos)
        return numbers;
    const char *p = declared.c_str() + open + 1;
    while (*p && *p != ')') {
        if (*p == '*') { // NUMBER(*, s): Oracle's largest precision
            numbers.push_back(38);
            ++p;
            continue;
        }
        char *end = nullptr;
        const long long value = std::strtoll(p, &end, 10);
        // An unreadable character moves the scan on by one, so words and commas are passed over.
        if (end == p) {
            ++p;
            continue;
        }
        numbers.push_back(value);
        p = end;
    }
    return numbers;
}

} // namespace

// The type's name is the upper-cased text before '(' with its blanks collapsed; the name then
// chooses the byte length and, where they apply, precision, scale and character length, using the
// numbers in the parentheses or per-type defaults.
OracleColumnType oracleColumnType(const std::string &declared) {
    OracleColumnType type;
    const std::size_t open = declared.find('(');
    // With no '(' the find gives npos and the whole declaration is the name.
    std::string base = upperAscii(declared.substr(0, open));
    // Collapse white space: "double   precision" reads as "DOUBLE PRECISION".
    std::string collapsed;
    for (char c : base) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!collapsed.empty() && collapsed.back() != ' ')
                collapsed += ' ';
        } else {
            collapsed += c;
        }
    }
    // A blank before '(' as in "NUMBER (10)" leaves one trailing blank, removed here.
    while (!collapsed.empty() && collapsed.back() == ' ')
        collapsed.pop_back();
    type.dataType = collapsed;
    const auto args = typeArguments(declared);
    const std::string &t = collapsed;
    auto arg = [&](std::size_t i, long long fallback) {
        return i < args.size() ? args[i] : fallback;
    };
    // Bare NUMBER leaves precision and scale as initialised; NUMBER(10) gets scale 0.
    if (t == "NUMBER" || t == "NUMERIC" || t == "DECIMAL" || t == "DEC") {
        type.length = 22;
        if (!args.empty()) {
            type.precision = args[0];
            type.scale = arg(1, 0);
        }
    } else if (t == "INTEGER" || t == "INT" || t == "SMALLINT" || t == "BIGINT") {
        type.length = 22;
        type.scale = 0;
    } else if (t == "FLOAT") {
        type.length = 22;
        type.precision = arg(0, 126);
    } else if (t == "REAL") {
        type.length = 22;
        type.precision = 63;
    } else if (t == "DOUBLE" || t == "DOUBLE PRECISION") {
        type.length = 22;
        type.precision = 126;
    } else if (t == "VARCHAR2" || t == "VARCHAR" || t == "CHAR" || t == "CHARACTER") {
        // Without a length VARCHAR2 takes 4000 and CHAR takes 1.
        type.charLength = arg(0, t == "CHAR" || t == "CHARACTER" ? 1 : 4000);
        type.character = true;
        // VARCHAR2(n CHAR): n characters, up to four bytes each in the database's UTF-8.
        type.inCharacters = upperAscii(declared).find(" CHAR)") != std::string::npos;
        type.length = type.inCharacters ? std::min(4 * type.charLength, 32767LL) : type.charLength;
    } else if (t == "NVARCHAR2" || t == "NCHAR") {
        type.charLength = arg(0, 1);
        type.length = 2 * type.charLength; // the national character set's two bytes a character
        type.character = true;
        type.inCharacters = true;
    } else if (t == "DATE") {
        type.length = 7;
    } else if (t.rfind("TIMESTAMP", 0) == 0) {
        // WITH TIME ZONE gives 13 bytes, WITH LOCAL TIME ZONE and plain TIMESTAMP give 11; the
        // scale is the fractional-second digits, 6 by default.
        type.length =
            t.find("TIME ZONE") != std::string::npos && t.find("LOCAL") == std::string::npos ? 13
                                                                                             : 11;
        type.scale = arg(0, 6);
        // Plain TIMESTAMP shows its scale in the name: TIMESTAMP(3) reads as "TIMESTAMP(3)",
        // TIMESTAMP as "TIMESTAMP(6)".
        if (t == "TIMESTAMP")
            type.dataType = "TIMESTAMP(" + std::to_string(type.scale) + ")";
    } else if (t == "CLOB" || t == "NCLOB" || t == "BLOB" || t == "TEXT") {
        // Large objects report 4000 bytes; only BLOB is not character data.
        type.length = 4000;
        type.charLength = type.length;
        type.character = t != "BLOB";
    } else if (t == "RAW") {
        type.length = arg(0, 1);
    } else if (t == "LONG" || t == "LONG RAW" || t.empty()) {
        type.length = 0;
    } else {
        // Any other type takes its first number as its length, or 0.
        type.length = args.empty() ? 0 : args[0];
    }
    return type;
}

// SUBSTR as Oracle counts: characters from 1, a start of 0 taken as 1, a negative start
// counted from the end; a length below 1, or nothing left, gives null.
// SUBSTR counts characters, SUBSTRB bytes: a character SUBSTRB cuts is given as blanks, one for
// each of its bytes taken, so that the result is as many bytes as asked.
template <bool Bytes> void substrFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    for (int i = 0; i < argc; ++i) {
        if (isNullish(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    // unitsOf<Bytes> splits the text into single bytes for SUBSTRB or whole characters for SUBSTR,
    // so the indices below count the right units.
    const auto chars = unitsOf<Bytes>(textOf(argv[0]));
    const auto size = static_cast<long long>(chars.size());
    long long start = static_cast<long long>(std::trunc(sqlite3_value_double(argv[1])));
    if (start == 0)
        start = 1;
    // SUBSTR('abcdef', -2) starts at 6 - 2 + 1 = 5 and gives 'ef'; a start of -10 becomes -3 and
    // gives null.
    if (start < 0)
        start = size + start + 1;
    if (start < 1 || start > size) {
        sqlite3_result_null(ctx);
        return;
    }
    long long length = size - start + 1;
    if (argc > 2) {
        const double requested = std::trunc(sqlite3_value_double(argv[2]));
        if (requested < 1) {
            sqlite3_result_null(ctx);
            return;
        }
        // The cap at 1e18 keeps the double's conversion to long long in range; the length never
        // runs past the end.
        length = std::min<long long>(length, static_cast<long long>(std::min(requested, 1e18)));
    }
    std::string result;
    for (long long i = start - 1; i < start - 1 + length; ++i)
        result += chars[static_cast<std::size_t>(i)];
    if (Bytes) {
        // Bytes of a character begun before the start, or ended after the end.
        std::size_t k = 0;
        // SUBSTRB('aé', 3) starts on é's second byte, which becomes a blank.
        while (k < result.size() && (static_cast<unsigned char>(result[k]) & 0xC0) == 0x80)
            result[k++] = ' ';
        // Scans back to the last lead byte; if its sequence needs more bytes than remain, it and
        // its taken bytes become blanks: SUBSTRB('éa', 1, 1) gives ' '.
        for (std::size_t lead = result.size(); lead-- > k;) {
            const auto c = static_cast<unsigned char>(result[lead]);
            if ((c & 0xC0) == 0x80)
                continue;
            if (lead + utf8Length(c) > result.size())
                std::fill(result.begin() + std::ptrdiff_t(lead), result.end(), ' ');
            break;
        }
    }
    sqlite3_result_text(ctx, result.data(), static_cast<int>(result.size()), SQLITE_TRANSIENT);
}

namespace {

// BM_DEFAULT('text as written', value): a column's default, which the dictionary shows as
// written; its value is the value's.
void columnDefaultFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // The first argument is ignored here; it only carries the text the dictionary reads.
    sqlite3_result_value(ctx, argv[1]);
}

} // namespace

// The grouped helpers are registered first, then the functions defined here; a later registration
// with the same name and argument count replaces an earlier one.
void registerOracleFunctions(sqlite3 *db, const SessionFormats *formats) {
    // SQLITE_DETERMINISTIC lets SQLite use these functions in indexes and evaluate them once for
    // constant arguments.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    registerOracleDateFunctions(db, formats);
    registerOracleTextFunctions(db);
    registerNumberFunctions(db, formats);
    registerRawFunctions(db);
    registerOrderedAggregates(db);
    registerWindowValues(db);
    registerIntervalFunctions(db);
    registerRecursionFunctions(db);
    registerValueBytesFunctions(db);
    registerStatisticAggregates(db);
    sqlite3_create_function(db, "BM_DEFAULT", 2, SQLITE_UTF8, nullptr,
                            guarded<columnDefaultFunction>, nullptr, nullptr);
    // Registering 2 and 3 arguments separately makes any other count fail when the statement is
    // prepared.
    for (int n = 2; n <= 3; ++n) {
        sqlite3_create_function(db, "LPAD", n, flags, nullptr, guarded<lpadFunction>, nullptr,
                                nullptr);
        sqlite3_create_function(db, "RPAD", n, flags, nullptr, guarded<rpadFunction>, nullptr,
                                nullptr);
    }
    // -1 accepts any count; decodeFunction rejects fewer than three itself.
    sqlite3_create_function(db, "DECODE", -1, flags, nullptr, guarded<decodeFunction>, nullptr,
                            nullptr);
    for (int n = 2; n <= 3; ++n)
        sqlite3_create_function(db, "SUBSTRB", n, flags, nullptr, guarded<substrFunction<true>>,
                                nullptr, nullptr);
    for (int n = 2; n <= 3; ++n)
        sqlite3_create_function(db, "SUBSTR", n, flags, nullptr, guarded<substrFunction<false>>,
                                nullptr, nullptr);
    sqlite3_create_function(db, "NVL", 2, flags, nullptr, guarded<nvlFunction>, nullptr, nullptr);
    sqlite3_create_function(db, "NVL2", 3, flags, nullptr, guarded<nvl2Function>, nullptr, nullptr);
    sqlite3_create_function(db, "BM_CONNECT_BY_LOOP", 0, SQLITE_UTF8, nullptr,
                            guarded<connectByLoopFunction>, nullptr, nullptr);
    sqlite3_create_function(db, "BM_SINGLE_ROW", 2, flags, nullptr, guarded<singleRowFunction>,
                            nullptr, nullptr);
    sqlite3_create_function(db, "BM_PATH_LIMIT", 1, flags, nullptr, guarded<pathLimitFunction>,
                            nullptr, nullptr);
    static const char *const parts[] = {"BM_DATA_TYPE",  "BM_DATA_LENGTH", "BM_DATA_PRECISION",
                                        "BM_DATA_SCALE", "BM_CHAR_LENGTH", "BM_CHAR_USED"};
    // The index travels as the user data pointer and is read back by columnTypeFunction.
    for (std::intptr_t i = 0; i < 6; ++i)
        sqlite3_create_function(db, parts[i], 1, flags, reinterpret_cast<void *>(i),
                                guarded<columnTypeFunction>, nullptr, nullptr);
}

} // namespace bm::db
