// DUMP and STANDARD_HASH: a value's bytes as Oracle keeps them. The dialect passes the value's
// Oracle type as the statement shows it (BM_DUMP(value, type, …), BM_STANDARD_HASH(value,
// type, …)); where the statement does not show it, the value itself tells: a number is a
// NUMBER, bytes a RAW, a date the engine keeps a computed DATE, other text a VARCHAR2.

#include "db/embedded/ExpressionTypes.h"
#include "db/embedded/FunctionGuard.h"
#include "db/embedded/Intervals.h"
#include "db/embedded/OracleDates.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/SqlNumbers.h"
#include "db/embedded/SqlValues.h"
#include "db/embedded/Utf8Text.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace bm::db {

namespace {

using dialect::kNationalType;

// The type of a value whose statement did not tell it.
int typeOfValue(sqlite3_value *v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return 2;
    case SQLITE_BLOB:
        return 23;
    default:
        break;
    }
    const std::string_view text = textOf(v);
    if (text.size() == 19 && parseStoredDate(text))
        return 13;
    if (parseStoredDate(text) || parseInterval(text))
        return dialect::kNotDumpedType; // a timestamp or an interval
    return 1;
}

// UTF-8 text as UTF-16 (big-endian), the national character set's bytes.
std::string utf16Bytes(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto length = static_cast<int>(utf8Length(c));
        unsigned long point = length == 1   ? c
                              : length == 2 ? c & 0x1Fu
                              : length == 3 ? c & 0x0Fu
                                            : c & 0x07u;
        for (int k = 1; k < length && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        i += length;
        const auto unit = [&out](unsigned long u) {
            out += static_cast<char>((u >> 8) & 0xFF);
            out += static_cast<char>(u & 0xFF);
        };
        if (point >= 0x10000) {
            point -= 0x10000;
            unit(0xD800 + (point >> 10));
            unit(0xDC00 + (point & 0x3FF));
        } else {
            unit(point);
        }
    }
    return out;
}

// The bytes of a value of the type: text in its character set, a NUMBER in Oracle's form, a
// DATE column's 7 bytes (century and year past 100, time past 1), a computed date's 8 (the
// year low byte first).
std::string valueBytes(sqlite3_value *v, int type) {
    const int base = type % kNationalType;
    if (base == 2) {
        const auto number = numberArgument(v);
        if (!number)
            throw std::runtime_error("ORA-01722: invalid number");
        return number->oracleBytes();
    }
    if (base == 12 || base == 13) {
        const auto date = parseStoredDate(textOf(v));
        if (!date)
            throw std::runtime_error("ORA-01858: a non-numeric character was found where a "
                                     "numeric was expected");
        if (date->year < 1 || date->year > 9999)
            throw std::runtime_error("ORA-01841: (full) year must be between -4713 and +9999, "
                                     "and not be 0");
        const auto byte = [](long long b) { return static_cast<char>(b); };
        if (base == 12)
            return {byte(date->year / 100 + 100),
                    byte(date->year % 100 + 100),
                    byte(date->month),
                    byte(date->day),
                    byte(date->hour + 1),
                    byte(date->minute + 1),
                    byte(date->second + 1)};
        return {byte(date->year & 0xFF), byte(date->year >> 8), byte(date->month),  byte(date->day),
                byte(date->hour),        byte(date->minute),    byte(date->second), byte(0)};
    }
    if (base == 23 && sqlite3_value_type(v) == SQLITE_BLOB)
        return {static_cast<const char *>(sqlite3_value_blob(v)),
                static_cast<std::size_t>(sqlite3_value_bytes(v))};
    const std::string_view text = textOf(v);
    return type >= kNationalType ? utf16Bytes(text) : std::string(text);
}

// The value's type, from the statement or else from the value.
int typeOf(sqlite3_value *value, sqlite3_value *given) {
    const int type = sqlite3_value_int(given);
    return type == dialect::kUnknownType ? typeOfValue(value) : type;
}

// DUMP(value[, format[, start[, length]]]): "Typ=2 Len=2: 193,2". The format is 8 (octal), 10
// (decimal), 16 (hexadecimal) or 17 (characters), plus 1000 to name a text's character set;
// start and length choose the bytes shown (a negative start counts from the end).
void dumpFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (isNullish(argv[0])) {
        sqlite3_result_text(ctx, "NULL", 4, SQLITE_STATIC);
        return;
    }
    const int type = typeOf(argv[0], argv[1]);
    if (type == dialect::kNotDumpedType)
        throw std::runtime_error("DUMP of a timestamp or an interval is not offered by the "
                                 "embedded engine; an Oracle database runs it.");
    const std::string bytes = valueBytes(argv[0], type);
    const long long format = argc > 2 && !isNullish(argv[2]) ? sqlite3_value_int64(argv[2]) : 10;
    const long long base = format % 1000;
    const bool character = type % kNationalType == 1 || type % kNationalType == 96;
    const auto size = static_cast<long long>(bytes.size());
    long long start = argc > 3 && !isNullish(argv[3]) ? sqlite3_value_int64(argv[3]) : 1;
    start = start < 0 ? std::max(0LL, size + start) : std::max(0LL, start - 1);
    long long count = argc > 4 && !isNullish(argv[4]) ? sqlite3_value_int64(argv[4]) : size;
    count = std::clamp(count, 0LL, std::max(0LL, size - start));
    std::string out =
        "Typ=" + std::to_string(type % kNationalType) + " Len=" + std::to_string(size);
    if (format >= 1000 && character)
        out += type >= kNationalType ? " CharacterSet=AL16UTF16" : " CharacterSet=AL32UTF8";
    out += ": ";
    char piece[8];
    for (long long k = start; k < start + count; ++k) {
        const auto b = static_cast<unsigned char>(bytes[static_cast<std::size_t>(k)]);
        if (k > start)
            out += ',';
        if (base == 17 && b >= 0x20 && b < 0x7F)
            out += static_cast<char>(b);
        else if (base == 17 && b < 0x20)
            out += std::string("^") + static_cast<char>(b + 64);
        else {
            std::snprintf(piece, sizeof piece,
                          base == 8                  ? "%o"
                          : base == 16 || base == 17 ? "%x"
                                                     : "%u",
                          static_cast<unsigned>(b));
            out += piece;
        }
    }
    resultText(ctx, out);
}

// STANDARD_HASH(text[, 'SHA1' | 'SHA256' | 'SHA384' | 'SHA512' | 'MD5']): the digest of the
// text's bytes, as a RAW.
void standardHashFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (isNullish(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const int type = typeOf(argv[0], argv[1]);
    if (type != 1 && type != 96 && type != 23)
        throw std::runtime_error("STANDARD_HASH of a value that is not text or RAW is not offered "
                                 "by the embedded engine; an Oracle database runs it.");
    const std::string method = argc > 2 ? std::string(textOf(argv[2])) : "SHA1";
    const EVP_MD *digest = method == "SHA1"     ? EVP_sha1()
                           : method == "SHA256" ? EVP_sha256()
                           : method == "SHA384" ? EVP_sha384()
                           : method == "SHA512" ? EVP_sha512()
                           : method == "MD5"    ? EVP_md5()
                                                : nullptr;
    if (!digest)
        throw std::runtime_error("STANDARD_HASH takes the methods 'SHA1', 'SHA256', 'SHA384', "
                                 "'SHA512' and 'MD5'.");
    const std::string bytes = valueBytes(argv[0], type);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out, &length, digest, nullptr) != 1)
        throw std::runtime_error("STANDARD_HASH could not compute the " + method + " digest.");
    sqlite3_result_blob(ctx, out, static_cast<int>(length), SQLITE_TRANSIENT);
}

} // namespace

void registerValueBytesFunctions(sqlite3 *db) {
    for (int n = 2; n <= 5; ++n)
        addScalarFunction(db, "BM_DUMP", n, guarded<dumpFunction>);
    for (int n = 2; n <= 3; ++n)
        addScalarFunction(db, "BM_STANDARD_HASH", n, guarded<standardHashFunction>);
}

} // namespace bm::db
