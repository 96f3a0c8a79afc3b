// Oracle's regular expression functions on the embedded engine: REGEXP_LIKE, REGEXP_SUBSTR,
// REGEXP_INSTR, REGEXP_COUNT and REGEXP_REPLACE, with their positions, occurrences, match
// parameters and subexpressions. Positions count characters, as Oracle's do in a UTF-8
// database. The patterns are read by the C++ library's ECMAScript grammar, which has Oracle's
// POSIX classes, \d \w \s and the lazy quantifiers.

#include "db/embedded/FunctionGuard.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/SqlValues.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <stdexcept>
#include <string>

namespace bm::db {

namespace {

struct RegexRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string text(sqlite3_value *v) {
    return std::string(textOf(v));
}

// A match parameter: i and c (the last one wins), n (the dot matches a new line), m (^ and $
// at every line). x is not offered.
std::regex pattern(sqlite3_value *source, sqlite3_value *flags) {
    auto options = std::regex::ECMAScript;
    bool ignoreCase = false, dotAll = false;
    if (flags && !isNullish(flags))
        for (const char c : text(flags)) {
            if (c == 'i' || c == 'c')
                ignoreCase = c == 'i';
            else if (c == 'n')
                dotAll = true;
            else if (c == 'm')
                options |= std::regex::multiline;
            else if (c == 'x')
                throw RegexRefused("The match parameter x (blanks in the pattern ignored) is not "
                                   "offered by the embedded engine.");
            else
                throw RegexRefused("ORA-01760: illegal argument for function");
        }
    if (ignoreCase)
        options |= std::regex::icase;
    std::string source_ = text(source);
    if (dotAll) {
        // The dot outside a bracket matches any character, a new line too.
        std::string out;
        bool bracket = false;
        for (std::size_t i = 0; i < source_.size(); ++i) {
            const char c = source_[i];
            if (c == '\\' && i + 1 < source_.size()) {
                out += c;
                out += source_[++i];
                continue;
            }
            if (c == '[')
                bracket = true;
            else if (c == ']')
                bracket = false;
            out += !bracket && c == '.' ? std::string("[\\s\\S]") : std::string(1, c);
        }
        source_ = out;
    }
    try {
        return std::regex(source_, options);
    } catch (const std::regex_error &error) {
        throw RegexRefused(std::string("The regular expression is not valid: ") + error.what());
    }
}

// The matcher works by recursion: a text longer than a VARCHAR2 can hold is refused rather
// than risk the program's stack.
const std::string &searchable(const std::string &s) {
    if (s.size() > 32767)
        throw RegexRefused("Regular expressions are matched against at most 32767 bytes of text "
                           "by the embedded engine.");
    return s;
}

// A whole number argument (position, occurrence, option), truncated as Oracle truncates it;
// below low, ORA-01428.
long long wholeArgument(sqlite3_value *v, long long low) {
    const double d = std::trunc(sqlite3_value_double(v));
    if (!(d >= static_cast<double>(low)))
        throw RegexRefused("ORA-01428: argument '" + text(v) + "' is out of range");
    return d > 1e15 ? static_cast<long long>(1e15) : static_cast<long long>(d);
}

// The byte where character number n (from 1) of UTF-8 text starts; the size when past it.
std::size_t byteOfCharacter(const std::string &s, long long n) {
    std::size_t i = 0;
    for (long long seen = 1; i < s.size() && seen < n; ++seen) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
    }
    return i;
}

// The character number (from 1) of the character that starts at a byte of UTF-8 text.
long long characterOfByte(const std::string &s, std::size_t byte) {
    long long n = 1;
    for (std::size_t i = 0; i < byte && i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            ++n;
    return n;
}

// Null for a null argument, as Oracle answers (a null match parameter, at matchParameter,
// is none given); true when so answered.
bool answeredNull(sqlite3_context *ctx, int argc, sqlite3_value **argv, int matchParameter) {
    for (int i = 0; i < argc; ++i)
        if (i != matchParameter && isNullish(argv[i])) {
            sqlite3_result_null(ctx);
            return true;
        }
    return false;
}

void regexpLikeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (isNullish(argv[0]) || isNullish(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string s = text(argv[0]);
    sqlite3_result_int(
        ctx, std::regex_search(searchable(s), pattern(argv[1], argc > 2 ? argv[2] : nullptr)));
}

// The matches of the pattern from the character position on, each passed to found until it
// returns false.
template <typename Found>
void eachMatch(const std::string &s, const std::regex &re, long long position, Found found) {
    const std::size_t from = byteOfCharacter(s, position);
    if (from > s.size() || (from == s.size() && position > 1))
        return;
    for (auto it = std::sregex_iterator(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), re);
         it != std::sregex_iterator(); ++it)
        if (!found(*it, from))
            return;
}

// REGEXP_SUBSTR(text, pattern [, position [, occurrence [, match [, subexpression]]]]).
void regexpSubstrFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (answeredNull(ctx, argc, argv, 4))
        return;
    const std::string s = searchable(text(argv[0]));
    const long long position = argc > 2 ? wholeArgument(argv[2], 1) : 1;
    const long long occurrence = argc > 3 ? wholeArgument(argv[3], 1) : 1;
    const long long group = argc > 5 ? wholeArgument(argv[5], 0) : 0;
    if (group > 9)
        throw RegexRefused("ORA-01428: argument '" + std::to_string(group) + "' is out of range");
    const std::regex re = pattern(argv[1], argc > 4 ? argv[4] : nullptr);
    long long seen = 0;
    bool answered = false;
    eachMatch(s, re, position, [&](const std::smatch &m, std::size_t) {
        if (++seen < occurrence)
            return true;
        if (static_cast<std::size_t>(group) < m.size() && m[std::size_t(group)].matched &&
            m[std::size_t(group)].length() > 0) {
            resultText(ctx, m[std::size_t(group)].str());
            answered = true;
        }
        return false;
    });
    if (!answered)
        sqlite3_result_null(ctx);
}

// REGEXP_INSTR(text, pattern [, position [, occurrence [, return option [, match
// [, subexpression]]]]]): where the match starts, or (return option 1) the character after it.
void regexpInstrFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (answeredNull(ctx, argc, argv, 5))
        return;
    const std::string s = searchable(text(argv[0]));
    const long long position = argc > 2 ? wholeArgument(argv[2], 1) : 1;
    const long long occurrence = argc > 3 ? wholeArgument(argv[3], 1) : 1;
    const long long after = argc > 4 ? wholeArgument(argv[4], 0) : 0;
    const long long group = argc > 6 ? wholeArgument(argv[6], 0) : 0;
    if (group > 9)
        throw RegexRefused("ORA-01428: argument '" + std::to_string(group) + "' is out of range");
    const std::regex re = pattern(argv[1], argc > 5 ? argv[5] : nullptr);
    long long seen = 0, answer = 0;
    eachMatch(s, re, position, [&](const std::smatch &m, std::size_t from) {
        if (++seen < occurrence)
            return true;
        if (static_cast<std::size_t>(group) < m.size() && m[std::size_t(group)].matched) {
            const std::size_t start = from + static_cast<std::size_t>(m.position(group));
            const std::size_t end = start + static_cast<std::size_t>(m.length(group));
            answer = characterOfByte(s, after ? end : start);
        }
        return false;
    });
    sqlite3_result_int64(ctx, answer);
}

// REGEXP_COUNT(text, pattern [, position [, match]]).
void regexpCountFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (answeredNull(ctx, argc, argv, 3))
        return;
    const std::string s = searchable(text(argv[0]));
    const long long position = argc > 2 ? wholeArgument(argv[2], 1) : 1;
    const std::regex re = pattern(argv[1], argc > 3 ? argv[3] : nullptr);
    long long count = 0;
    eachMatch(s, re, position, [&](const std::smatch &, std::size_t) {
        ++count;
        return true;
    });
    sqlite3_result_int64(ctx, count);
}

// REGEXP_REPLACE(text, pattern [, by [, position [, occurrence [, match]]]]): every match, or
// the occurrence given; \1 … \9 stand for the groups.
void regexpReplaceFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (isNullish(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNullish(argv[1])) {
        resultText(ctx, text(argv[0]));
        return;
    }
    const std::string by = argc > 2 && !isNullish(argv[2]) ? text(argv[2]) : std::string();
    // Oracle writes groups as \1; the library as $1.
    std::string format;
    for (std::size_t i = 0; i < by.size(); ++i) {
        if (by[i] == '\\' && i + 1 < by.size() && by[i + 1] >= '1' && by[i + 1] <= '9') {
            format += '$';
            format += by[++i];
        } else if (by[i] == '$') {
            format += "$$";
        } else {
            format += by[i];
        }
    }
    const std::string s = searchable(text(argv[0]));
    const long long position = argc > 3 ? wholeArgument(argv[3], 1) : 1;
    const long long occurrence = argc > 4 ? wholeArgument(argv[4], 0) : 0; // 0: every one
    const std::regex re = pattern(argv[1], argc > 5 ? argv[5] : nullptr);
    std::string out;
    std::size_t copied = 0;
    long long seen = 0;
    eachMatch(s, re, position, [&](const std::smatch &m, std::size_t from) {
        ++seen;
        if (occurrence != 0 && seen != occurrence)
            return true;
        const std::size_t start = from + static_cast<std::size_t>(m.position(0));
        out.append(s, copied, start - copied);
        out += m.format(format);
        copied = start + static_cast<std::size_t>(m.length(0));
        return occurrence == 0;
    });
    out.append(s, copied, std::string::npos);
    // Oracle has no empty text: what is left of nothing is null.
    if (out.empty())
        sqlite3_result_null(ctx);
    else
        resultText(ctx, out);
}

} // namespace

void registerRegexpFunctions(sqlite3 *db) {
    const auto add = [db](const char *name, int from, int to,
                          void (*fn)(sqlite3_context *, int, sqlite3_value **)) {
        for (int n = from; n <= to; ++n)
            addScalarFunction(db, name, n, fn);
    };
    add("REGEXP_LIKE", 2, 3, guarded<regexpLikeFunction>);
    add("REGEXP_SUBSTR", 2, 6, guarded<regexpSubstrFunction>);
    add("REGEXP_INSTR", 2, 7, guarded<regexpInstrFunction>);
    add("REGEXP_COUNT", 2, 4, guarded<regexpCountFunction>);
    add("REGEXP_REPLACE", 2, 6, guarded<regexpReplaceFunction>);
}

} // namespace bm::db
