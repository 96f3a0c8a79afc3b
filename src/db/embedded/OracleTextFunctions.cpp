// Oracle's text and number functions where SQLite has none or answers differently: INSTR,
// UPPER, LOWER and INITCAP in every script, REPLACE, CONCAT, CHR, ASCII, TRANSLATE, POWER, SQRT,
// SIGN, CEIL, FLOOR, GREATEST and LEAST.

#include "db/embedded/FunctionGuard.h"
#include "db/embedded/OracleDates.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/SqlNumbers.h"
#include "db/embedded/SqlValues.h"
#include "db/embedded/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <locale.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <wctype.h>

namespace bm::db {

namespace {

bool anyNull(int argc, sqlite3_value **argv) {
    for (int i = 0; i < argc; ++i)
        if (isNullish(argv[i]))
            return true;
    return false;
}

std::string text(sqlite3_value *v) {
    return std::string(textOf(v));
}

// A number argument: false (with Oracle's error set) for text that is no number.
bool numeric(sqlite3_context *ctx, sqlite3_value *v, double &out) {
    const int type = sqlite3_value_numeric_type(v);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
        return false;
    }
    out = sqlite3_value_double(v);
    return true;
}

void resultNumber(sqlite3_context *ctx, double value) {
    resultBinaryNumber(ctx, value);
}

template <double (*Operation)(double)>
void unaryNumber(sqlite3_context *ctx, int, sqlite3_value **argv) {
    double x;
    if (isNullish(argv[0]))
        sqlite3_result_null(ctx);
    else if (numeric(ctx, argv[0], x))
        resultNumber(ctx, Operation(x));
}

double sign(double x) {
    return x > 0 ? 1 : x < 0 ? -1 : 0;
}

// CEIL and FLOOR in decimal: a whole number of 18 digits stays the number it is.
template <bool Up> void ceilOrFloor(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const auto n = numberArgument(argv[0]);
    if (!n) {
        sqlite3_result_null(ctx);
        return;
    }
    OracleNumber whole = n->truncated(0);
    if (compare(whole, *n) != 0 && (Up ? !n->isNegative() : n->isNegative()))
        whole = whole + OracleNumber::whole(Up ? 1 : -1);
    resultNumber(ctx, whole);
}

void sqrtFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    double x;
    if (isNullish(argv[0]))
        sqlite3_result_null(ctx);
    else if (numeric(ctx, argv[0], x)) {
        if (x < 0)
            sqlite3_result_error(ctx, "ORA-01428: argument is out of range", -1);
        else
            resultNumber(ctx, std::sqrt(x));
    }
}

// Oracle's transcendental functions, computed in binary and answered to 15 significant digits
// as SQRT is (SQLite's own gave 17: LOG(10, 1000) was 2.9999999999999996); an argument outside
// the function's domain is ORA-01428.
bool anyNumber(double) {
    return true;
}
bool positive(double x) {
    return x > 0;
}
bool withinOne(double x) {
    return x >= -1 && x <= 1;
}

template <double (*Operation)(double), bool (*Domain)(double)>
void transcendental(sqlite3_context *ctx, int, sqlite3_value **argv) {
    double x;
    if (isNullish(argv[0]))
        sqlite3_result_null(ctx);
    else if (numeric(ctx, argv[0], x)) {
        if (!Domain(x))
            sqlite3_result_error(ctx, "ORA-01428: argument is out of range", -1);
        else
            resultNumber(ctx, Operation(x));
    }
}

// LOG(m, n): the logarithm of n to the base m.
void logFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    double base, x;
    if (anyNull(argc, argv))
        sqlite3_result_null(ctx);
    else if (numeric(ctx, argv[0], base) && numeric(ctx, argv[1], x)) {
        if (base <= 0 || base == 1 || x <= 0)
            sqlite3_result_error(ctx, "ORA-01428: argument is out of range", -1);
        else
            resultNumber(ctx, std::log(x) / std::log(base));
    }
}

void atan2Function(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    double y, x;
    if (anyNull(argc, argv))
        sqlite3_result_null(ctx);
    else if (numeric(ctx, argv[0], y) && numeric(ctx, argv[1], x))
        resultNumber(ctx, std::atan2(y, x));
}

// POWER(m, n): exact for a whole exponent (2 to the 64th is 18446744073709551616, refused
// when the engine cannot hold it, never rounded in binary), else to 15 significant digits.
void powerFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    double m, n;
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto base = numberArgument(argv[0]), exponent = numberArgument(argv[1]);
    if (base && exponent && exponent->isWhole() && !exponent->isNegative()) {
        if (const auto times = exponent->toInt64(); times && *times <= 4096) {
            OracleNumber result = OracleNumber::whole(1), square = *base;
            for (long long k = *times; k > 0; k >>= 1) {
                if (k & 1)
                    result = result * square;
                if (k > 1)
                    square = square * square;
            }
            resultNumber(ctx, result);
            return;
        }
    }
    if (numeric(ctx, argv[0], m) && numeric(ctx, argv[1], n))
        resultNumber(ctx, std::pow(m, n));
}

// GREATEST and LEAST compare as the first argument's kind: numbers as numbers, else as text.
void extremeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool greatest) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        // Compared as the numbers they are: whole numbers of 18 digits one apart are one double.
        OracleNumber best = *numberArgument(argv[0]);
        for (int i = 1; i < argc; ++i) {
            const OracleNumber x = *numberArgument(argv[i]);
            if (greatest ? compare(x, best) > 0 : compare(x, best) < 0)
                best = x;
        }
        resultNumber(ctx, best);
        return;
    }
    std::string best = text(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string x = text(argv[i]);
        best = greatest ? std::max(best, x) : std::min(best, x);
    }
    resultText(ctx, best);
}
void greatestFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    extremeFunction(ctx, argc, argv, true);
}
void leastFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    extremeFunction(ctx, argc, argv, false);
}

// INSTR(text, sought [, start [, occurrence]]): a negative start searches backwards from that
// many characters before the end.
// INSTR counts characters, INSTRB bytes.
template <bool Bytes> void instrFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string hayText = text(argv[0]), needleText = text(argv[1]);
    const auto hay = unitsOf<Bytes>(hayText);
    const auto needle = unitsOf<Bytes>(needleText);
    const long long start = argc > 2 ? static_cast<long long>(sqlite3_value_double(argv[2])) : 1;
    const long long occurrence =
        argc > 3 ? static_cast<long long>(sqlite3_value_double(argv[3])) : 1;
    if (start == 0 || occurrence < 1) {
        if (occurrence < 1)
            sqlite3_result_error(ctx, "ORA-01428: argument is out of range", -1);
        else
            sqlite3_result_int(ctx, 0);
        return;
    }
    const auto size = static_cast<long long>(hay.size());
    const auto length = static_cast<long long>(needle.size());
    const auto matchesAt = [&](long long p) {
        if (p < 0 || p + length > size)
            return false;
        for (long long k = 0; k < length; ++k)
            if (hay[p + k] != needle[k])
                return false;
        return true;
    };
    long long found = 0;
    if (start > 0) {
        for (long long p = start - 1; p < size; ++p)
            if (matchesAt(p) && ++found == occurrence) {
                sqlite3_result_int64(ctx, p + 1);
                return;
            }
    } else {
        for (long long p = size + start; p >= 0; --p)
            if (matchesAt(p) && ++found == occurrence) {
                sqlite3_result_int64(ctx, p + 1);
                return;
            }
    }
    sqlite3_result_int(ctx, 0);
}

// Letters of every script in their other case, as Oracle's UPPER, LOWER and INITCAP change
// them (one character for one; "ß" stays): by the C library's Unicode tables.
enum class CaseChange { Upper, Lower, Initial };

locale_t unicodeLocale() {
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return made ? made : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

std::string changeCase(std::string_view s, CaseChange change) {
    const locale_t locale = unicodeLocale();
    std::string out;
    out.reserve(s.size());
    bool wordStart = true;
    for (std::size_t i = 0; i < s.size();) {
        // One character of UTF-8; a byte that starts none is kept as it is.
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
        if (n == 0 || i + n > s.size()) {
            out += s[i++];
            wordStart = false;
            continue;
        }
        char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
        bool valid = true;
        for (std::size_t k = 1; k < n; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            out += s[i++];
            wordStart = false;
            continue;
        }
        const bool alnum = iswalnum_l(static_cast<wint_t>(c), locale);
        const bool upper =
            change == CaseChange::Upper || (change == CaseChange::Initial && wordStart);
        const auto mapped =
            static_cast<char32_t>(upper ? towupper_l(static_cast<wint_t>(c), locale)
                                        : towlower_l(static_cast<wint_t>(c), locale));
        appendUtf8(out, mapped);
        wordStart = !alnum;
        i += n;
    }
    return out;
}

template <CaseChange change> void caseFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, changeCase(text(argv[0]), change));
}

// REPLACE(text, sought [, by]): without a replacement, or with a null one, the sought text is
// removed; a null sought text leaves the text as it is.
void replaceFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (isNullish(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string s = text(argv[0]);
    if (isNullish(argv[1])) {
        resultText(ctx, s);
        return;
    }
    const std::string from = text(argv[1]);
    const std::string to = argc > 2 && !isNullish(argv[2]) ? text(argv[2]) : std::string();
    std::string out;
    for (std::size_t i = 0;;) {
        const std::size_t at = s.find(from, i);
        if (at == std::string::npos) {
            out += s.substr(i);
            break;
        }
        out += s.substr(i, at - i) + to;
        i = at + from.size();
    }
    resultText(ctx, out);
}

void concatFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const std::string a = isNullish(argv[0]) ? std::string() : text(argv[0]);
    const std::string b = isNullish(argv[1]) ? std::string() : text(argv[1]);
    resultText(ctx, a + b);
}

void chrFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    double code;
    if (isNullish(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!numeric(ctx, argv[0], code))
        return;
    const auto c = static_cast<long long>(code);
    // Codes 128 to 255 are the Latin-1 characters; a larger code is the UTF-8 bytes of one
    // character (CHR(50317) is č, as in an AL32UTF8 database).
    std::string s;
    if (c >= 0 && c <= 255) {
        appendUtf8(s, static_cast<char32_t>(c));
    } else if (c > 255 && c <= 0xFFFFFFFFLL) {
        for (int shift = 24; shift >= 0; shift -= 8)
            if (const auto byte = static_cast<unsigned char>((c >> shift) & 0xFF);
                byte || !s.empty())
                s += static_cast<char>(byte);
    }
    if (s.empty() || (c > 255 && !isOneCharacter(s))) {
        sqlite3_result_error(ctx, "ORA-01428: argument is out of range", -1);
        return;
    }
    if (c == 0)
        sqlite3_result_text(ctx, "\0", 1, SQLITE_TRANSIENT);
    else
        resultText(ctx, s);
}

void asciiFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    // The first character's bytes in the database character set, as one number.
    const std::string s = text(argv[0]);
    const std::size_t length = std::min(utf8Length(static_cast<unsigned char>(s[0])), s.size());
    sqlite3_int64 code = 0;
    for (std::size_t k = 0; k < length; ++k)
        code = code * 256 + static_cast<unsigned char>(s[k]);
    sqlite3_result_int64(ctx, code);
}

// TRANSLATE(text, from, to): each character of from becomes the one at its place in to, or
// goes when to is shorter.
void translateFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string fromText = text(argv[1]), toText = text(argv[2]), source = text(argv[0]);
    const auto from = characters(fromText);
    const auto to = characters(toText);
    std::string out;
    for (const std::string_view c : characters(source)) {
        const auto it = std::find(from.begin(), from.end(), c);
        if (it == from.end())
            out += c;
        else if (static_cast<std::size_t>(it - from.begin()) < to.size())
            out += to[static_cast<std::size_t>(it - from.begin())];
    }
    resultText(ctx, out);
}

// LNNVL(condition): true when the condition is false or unknown.
void lnnvlFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const bool holds = !isNullish(argv[0]) && sqlite3_value_double(argv[0]) != 0;
    sqlite3_result_int(ctx, holds ? 0 : 1);
}

// SOUNDEX(text): the first letter and three digits for the consonants that follow, as Oracle
// codes them (letters of one code side by side, or apart only by H or W, count once).
void soundexFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    static const char kCodes[] = "01230120022455012623010202"; // A to Z
    std::string out;
    char last = 0;
    for (const char raw : text(argv[0])) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
        if (c < 'A' || c > 'Z')
            continue;
        const char code = kCodes[c - 'A'];
        if (out.empty()) {
            out += c;
            last = code;
            continue;
        }
        if (c == 'H' || c == 'W')
            continue; // the letters either side count as neighbours
        if (code != '0' && code != last)
            out += code;
        last = code;
        if (out.size() == 4)
            break;
    }
    if (out.empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    out.resize(4, '0');
    resultText(ctx, out);
}

// LENGTHB(text): its bytes.
void lengthbFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0]))
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, static_cast<long long>(text(argv[0]).size()));
}

// UNISTR(text): \xxxx as the UTF-16 unit of those hexadecimal digits (two for a character past
// the first plane), \\ as one backslash; the rest as it is.
void unistrFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string in = text(argv[0]);
    const auto bad = [] {
        throw std::runtime_error(
            "ORA-30186: '\\' must be followed by four hexadecimal characters or another '\\'");
    };
    const auto unitAt = [&](std::size_t at) {
        if (at + 5 > in.size())
            bad();
        unsigned long unit = 0;
        for (std::size_t k = at + 1; k < at + 5; ++k) {
            const char c = in[k];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                bad();
            unit = unit * 16 + static_cast<unsigned long>(digit);
        }
        return unit;
    };
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        if (in[i] != '\\') {
            out += in[i++];
            continue;
        }
        if (i + 1 < in.size() && in[i + 1] == '\\') {
            out += '\\';
            i += 2;
            continue;
        }
        unsigned long point = unitAt(i);
        i += 5;
        if (point >= 0xD800 && point < 0xDC00 && i < in.size() && in[i] == '\\') {
            const unsigned long low = unitAt(i);
            if (low >= 0xDC00 && low < 0xE000) {
                point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
                i += 5;
            }
        }
        appendUtf8(out, static_cast<char32_t>(point));
    }
    resultText(ctx, out);
}

// VSIZE(expr): the bytes Oracle keeps the value in: text in UTF-8, a DATE in 7, a NUMBER in
// its own form.
void vsizeFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (isNullish(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        sqlite3_result_int64(ctx,
                             static_cast<long long>(numberArgument(argv[0])->oracleBytes().size()));
        return;
    }
    const std::string value = text(argv[0]);
    sqlite3_result_int64(ctx, parseStoredDate(value) && value.size() == 19
                                  ? 7
                                  : static_cast<long long>(value.size()));
}

} // namespace

void registerOracleTextFunctions(sqlite3 *db) {
    const auto add = [db](const char *name, int args,
                          void (*fn)(sqlite3_context *, int, sqlite3_value **)) {
        addScalarFunction(db, name, args, fn);
    };
    add("POWER", 2, guarded<powerFunction>);
    add("SQRT", 1, guarded<sqrtFunction>);
    using F = double (*)(double);
    add("EXP", 1, guarded<transcendental<static_cast<F>(std::exp), anyNumber>>);
    add("LN", 1, guarded<transcendental<static_cast<F>(std::log), positive>>);
    add("SIN", 1, guarded<transcendental<static_cast<F>(std::sin), anyNumber>>);
    add("COS", 1, guarded<transcendental<static_cast<F>(std::cos), anyNumber>>);
    add("TAN", 1, guarded<transcendental<static_cast<F>(std::tan), anyNumber>>);
    add("ASIN", 1, guarded<transcendental<static_cast<F>(std::asin), withinOne>>);
    add("ACOS", 1, guarded<transcendental<static_cast<F>(std::acos), withinOne>>);
    add("ATAN", 1, guarded<transcendental<static_cast<F>(std::atan), anyNumber>>);
    add("SINH", 1, guarded<transcendental<static_cast<F>(std::sinh), anyNumber>>);
    add("COSH", 1, guarded<transcendental<static_cast<F>(std::cosh), anyNumber>>);
    add("TANH", 1, guarded<transcendental<static_cast<F>(std::tanh), anyNumber>>);
    add("LOG", 2, guarded<logFunction>);
    add("ATAN2", 2, guarded<atan2Function>);
    add("SIGN", 1, guarded<unaryNumber<sign>>);
    add("CEIL", 1, guarded<ceilOrFloor<true>>);
    add("FLOOR", 1, guarded<ceilOrFloor<false>>);
    add("GREATEST", -1, guarded<greatestFunction>);
    add("LEAST", -1, guarded<leastFunction>);
    for (int n = 2; n <= 4; ++n)
        add("INSTR", n, guarded<instrFunction<false>>);
    for (int n = 2; n <= 4; ++n)
        add("INSTRB", n, guarded<instrFunction<true>>);
    add("LENGTHB", 1, guarded<lengthbFunction>);
    add("UNISTR", 1, guarded<unistrFunction>);
    add("INITCAP", 1, guarded<caseFunction<CaseChange::Initial>>);
    add("UPPER", 1, guarded<caseFunction<CaseChange::Upper>>);
    add("LOWER", 1, guarded<caseFunction<CaseChange::Lower>>);
    add("REPLACE", 2, guarded<replaceFunction>);
    add("REPLACE", 3, guarded<replaceFunction>);
    add("CONCAT", 2, guarded<concatFunction>);
    add("CHR", 1, guarded<chrFunction>);
    add("ASCII", 1, guarded<asciiFunction>);
    add("TRANSLATE", 3, guarded<translateFunction>);
    registerRegexpFunctions(db);
    add("LNNVL", 1, guarded<lnnvlFunction>);
    add("SOUNDEX", 1, guarded<soundexFunction>);
    add("VSIZE", 1, guarded<vsizeFunction>);
}

} // namespace bm::db
