#pragma once

// Oracle's functions where the program relies on their rules, registered with an SQLite
// connection: LPAD, RPAD, DECODE, NVL, NVL2, and the helpers the dictionary views and the
// hierarchical-query translation call.

#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace bm::db {

struct SessionFormats;

// formats: the session's, read where no format is given; they live as long as the connection.
void registerOracleFunctions(sqlite3 *db, const SessionFormats *formats);
// TO_CHAR, TO_DATE, ADD_MONTHS, LAST_DAY, MONTHS_BETWEEN, TRUNC and ROUND.
void registerOracleDateFunctions(sqlite3 *db, const SessionFormats *formats);
// INSTR, INSTRB, LENGTHB, INITCAP, REPLACE, CONCAT, CHR, ASCII, UNISTR, TRANSLATE, POWER,
// SQRT, EXP, LN, LOG, the trigonometric functions, SIGN, CEIL, FLOOR, GREATEST, LEAST and the
// REGEXP_ functions.
void registerOracleTextFunctions(sqlite3 *db);
// Oracle's arithmetic in exact decimals: + - * / (also on dates), MOD, TO_NUMBER, SUM, AVG.
void registerNumberFunctions(sqlite3 *db, const SessionFormats *formats);
// HEXTORAW, RAWTOHEX, SYS_GUID, EMPTY_CLOB, EMPTY_BLOB, TO_CLOB, TO_BLOB, UTL_RAW.
void registerRawFunctions(sqlite3 *db);
// REGEXP_LIKE, REGEXP_SUBSTR, REGEXP_INSTR, REGEXP_COUNT and REGEXP_REPLACE.
void registerRegexpFunctions(sqlite3 *db);
// BM_LISTAGG and BM_KEEP, the aggregates the dialect makes of LISTAGG … WITHIN GROUP and of
// KEEP (DENSE_RANK FIRST | LAST …).
void registerOrderedAggregates(sqlite3 *db);
// FIRST_VALUE, LAST_VALUE, NTH_VALUE, LAG and LEAD in the forms SQLite lacks (IGNORE NULLS,
// FROM LAST), as the engine's window functions.
void registerWindowValues(sqlite3 *db);
// INTERVAL literals, NUMTODSINTERVAL and NUMTOYMINTERVAL.
void registerIntervalFunctions(sqlite3 *db);
// VARIANCE, VAR_SAMP, VAR_POP, STDDEV, STDDEV_SAMP, STDDEV_POP and MEDIAN, also analytic.
void registerStatisticAggregates(sqlite3 *db);
// BM_DUMP and BM_STANDARD_HASH, which the dialect makes of DUMP and STANDARD_HASH.
void registerValueBytesFunctions(sqlite3 *db);
// The cycle path and SEARCH order key of recursive WITH queries.
void registerRecursionFunctions(sqlite3 *db);
// The arithmetic (op +, -, * or /) of two values when one is an interval, or both are
// datetimes and one a timestamp (their difference is an interval): the result set and true;
// false when it is none of these.
bool intervalArithmetic(sqlite3_context *ctx, sqlite3_value **argv, char op);
// EXTRACT of a field from an interval or a timestamp, as number text; none when the value is
// neither or has no such field.
std::optional<std::string> intervalOrTimestampField(sqlite3_value *v, std::string_view field);

// Oracle's view of a declared column type.
struct OracleColumnType {
    std::string dataType;      // e.g. NUMBER, VARCHAR2, DATE, INTEGER, TEXT
    long long length = 0;      // DATA_LENGTH
    long long precision = -1;  // -1 for null
    long long scale = -1;      // -1 for null
    bool character = false;    // a character type (CHAR_LENGTH, CHAR_USED)
    long long charLength = 0;  // CHAR_LENGTH: the length in characters or bytes as declared
    bool inCharacters = false; // CHAR_USED 'C': lengths count characters
};
OracleColumnType oracleColumnType(const std::string &declared);

} // namespace bm::db
