// Oracle's functions for RAW and LOB values that scripts use when they load data: HEXTORAW,
// RAWTOHEX, LENGTH of a RAW, SYS_GUID, EMPTY_CLOB, EMPTY_BLOB, TO_CLOB, TO_BLOB and UTL_RAW's
// CAST_TO_RAW and CAST_TO_VARCHAR2 (the dialect names them BM_UTL_RAW_…). The engine keeps a RAW as
// its bytes.

#include "db/embedded/FunctionGuard.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/SqlValues.h"
#include "sql/HexText.h"

#include <stdexcept>
#include <string>

namespace bm::db {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Text of hexadecimal digits as bytes; an odd count has a 0 before it, as Oracle reads it.
std::string bytesOfHex(std::string_view hex) {
    std::string bytes;
    std::size_t i = 0;
    if (hex.size() % 2 == 1) {
        const int low = hexDigit(hex[0]);
        if (low < 0)
            throw std::runtime_error("ORA-01465: invalid hex number");
        bytes += static_cast<char>(low);
        i = 1;
    }
    for (; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            throw std::runtime_error("ORA-01465: invalid hex number");
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

void resultBytes(sqlite3_context *ctx, const std::string &bytes) {
    sqlite3_result_blob(ctx, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// A RAW argument's bytes: a RAW as it is, text read as hexadecimal (Oracle's implicit
// conversion).
std::string rawArgument(sqlite3_value *value) {
    if (sqlite3_value_type(value) == SQLITE_BLOB)
        return std::string(static_cast<const char *>(sqlite3_value_blob(value)),
                           static_cast<std::size_t>(sqlite3_value_bytes(value)));
    return bytesOfHex(textOf(value));
}

void hexToRaw(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0]))
        return sqlite3_result_null(ctx);
    resultBytes(ctx, bytesOfHex(textOf(argv[0])));
}

void rawToHex(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0]))
        return sqlite3_result_null(ctx);
    const std::string bytes = rawArgument(argv[0]);
    std::string hex;
    sql::appendHex(hex, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    resultText(ctx, hex);
}

// Sixteen random bytes: unique in practice, as Oracle's are (a clash is as likely as one of
// 2^128 chances).
void sysGuid(sqlite3_context *ctx, int, sqlite3_value **) {
    unsigned char bytes[16];
    sqlite3_randomness(sizeof bytes, bytes);
    resultBytes(ctx, std::string(reinterpret_cast<const char *>(bytes), sizeof bytes));
}

void emptyClob(sqlite3_context *ctx, int, sqlite3_value **) {
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

void emptyBlob(sqlite3_context *ctx, int, sqlite3_value **) {
    sqlite3_result_zeroblob(ctx, 0);
}

void toClob(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, std::string(textOf(argv[0])));
}

void toBlob(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0]))
        return sqlite3_result_null(ctx);
    resultBytes(ctx, rawArgument(argv[0]));
}

// UTL_RAW.CAST_TO_RAW: the text's own bytes; CAST_TO_VARCHAR2: the bytes as text.
void castToRaw(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0]))
        return sqlite3_result_null(ctx);
    resultBytes(ctx, std::string(textOf(argv[0])));
}

void castToVarchar2(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, rawArgument(argv[0]));
}

// LENGTH as Oracle counts: characters of text, and of a RAW the characters of its hexadecimal
// text (Oracle converts a RAW to text for a text function).
void lengthFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0]))
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
        const int bytes = sqlite3_value_bytes(argv[0]);
        return bytes == 0 ? sqlite3_result_null(ctx) : sqlite3_result_int64(ctx, 2LL * bytes);
    }
    long long characters = 0;
    for (const char c : textOf(argv[0]))
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    sqlite3_result_int64(ctx, characters);
}

} // namespace

void registerRawFunctions(sqlite3 *db) {
    addScalarFunction(db, "LENGTH", 1, guarded<lengthFunction>);
    addScalarFunction(db, "HEXTORAW", 1, guarded<hexToRaw>);
    addScalarFunction(db, "RAWTOHEX", 1, guarded<rawToHex>);
    addScalarFunction(db, "EMPTY_CLOB", 0, guarded<emptyClob>);
    addScalarFunction(db, "EMPTY_BLOB", 0, guarded<emptyBlob>);
    addScalarFunction(db, "TO_CLOB", 1, guarded<toClob>);
    addScalarFunction(db, "TO_NCLOB", 1, guarded<toClob>);
    addScalarFunction(db, "TO_BLOB", 1, guarded<toBlob>);
    addScalarFunction(db, "BM_UTL_RAW_CAST_TO_RAW", 1, guarded<castToRaw>);
    addScalarFunction(db, "BM_UTL_RAW_CAST_TO_VARCHAR2", 1, guarded<castToVarchar2>);
    // A new value at every call: not deterministic.
    sqlite3_create_function(db, "SYS_GUID", 0, SQLITE_UTF8, nullptr, guarded<sysGuid>, nullptr,
                            nullptr);
}

} // namespace bm::db
