/*
 * Turns integers into capital English number words, ordinal words, ordinal suffixes and Roman
 * numerals. spelledNumber spells the magnitude in groups of three digits, from quintillions down,
 * with each group written by spellHundreds from the two word tables. spelledOrdinal spells the
 * number that way and then rewrites only its last word. ordinalSuffix and romanNumeral work alone,
 * and nothing here holds changing state.
 */
#include "db/embedded/NumberWords.h"

#include <string_view>

namespace bm::db {

namespace {

const char *const kOnes[] = {"ZERO",    "ONE",     "TWO",       "THREE",    "FOUR",
                             "FIVE",    "SIX",     "SEVEN",     "EIGHT",    "NINE",
                             "TEN",     "ELEVEN",  "TWELVE",    "THIRTEEN", "FOURTEEN",
                             "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
const char *const kTens[] = {"",      "",      "TWENTY",  "THIRTY", "FORTY",
                             "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};

// 1 to 999.
void spellHundreds(long long n, std::string &out) {
    // Callers pass 1 to 999, so n / 100 picks ONE to NINE. 312 writes THREE HUNDRED, leaves 12 and
    // goes on after a blank; an even 500 stops with no trailing blank.
    if (n >= 100) {
        out += kOnes[n / 100];
        out += " HUNDRED";
        n %= 100;
        if (n == 0)
            return;
        out += ' ';
    }
    if (n < 20) {
        out += kOnes[n];
        return;
    }
    // n is 20 to 99 here, so the two empty entries of kTens are never reached: 47 gives
    // FORTY-SEVEN.
    out += kTens[n / 10];
    if (n % 10 != 0) {
        out += '-';
        out += kOnes[n % 10];
    }
}

} // namespace

std::string spelledNumber(long long n) {
    if (n == 0)
        return kOnes[0];
    std::string out;
    unsigned long long v;
    if (n < 0) {
        out = "MINUS ";
        // The negation is done in unsigned arithmetic, so the smallest long long, whose positive
        // value does not fit, still yields its magnitude.
        v = 0ULL - static_cast<unsigned long long>(n);
    } else {
        v = static_cast<unsigned long long>(n);
    }
    static const struct {
        unsigned long long size;
        const char *name;
    } kScales[] = {{1000000000000000000ULL, " QUINTILLION"},
                   {1000000000000000ULL, " QUADRILLION"},
                   {1000000000000ULL, " TRILLION"},
                   {1000000000ULL, " BILLION"},
                   {1000000ULL, " MILLION"},
                   {1000ULL, " THOUSAND"}};
    // Each scale the number reaches writes its group and name, then a blank only if something is
    // left. A group of zeros is skipped: 1000005 gives ONE MILLION FIVE.
    for (const auto &scale : kScales)
        if (v >= scale.size) {
            spellHundreds(static_cast<long long>(v / scale.size), out);
            out += scale.name;
            v %= scale.size;
            if (v != 0)
                out += ' ';
        }
    if (v != 0)
        spellHundreds(static_cast<long long>(v), out);
    return out;
}

std::string spelledOrdinal(long long n) {
    std::string words = spelledNumber(n);
    // Only the last word becomes an ordinal: TWENTY-ONE is TWENTY-FIRST.
    const std::size_t start = words.find_last_of(" -") + 1;
    // With no blank or hyphen, find_last_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is the last word.
    const std::string_view last = std::string_view(words).substr(start);
    static const struct {
        std::string_view word, ordinal;
    } kIrregular[] = {{"ONE", "FIRST"},     {"TWO", "SECOND"},   {"THREE", "THIRD"},
                      {"FIVE", "FIFTH"},    {"EIGHT", "EIGHTH"}, {"NINE", "NINTH"},
                      {"TWELVE", "TWELFTH"}};
    for (const auto &irregular : kIrregular)
        if (last == irregular.word) {
            words.replace(start, std::string::npos, irregular.ordinal);
            return words;
        }
    // Regular words take TH, and a final Y becomes IETH: SEVENTH, TWENTIETH, HUNDREDTH.
    if (words.back() == 'Y') {
        words.back() = 'I';
        words += "ETH";
    } else {
        words += "TH";
    }
    return words;
}

const char *ordinalSuffix(long long n) {
    // Only the last two digits of the magnitude count. 11 to 13 take TH, so 111 is TH, 101 is ST
    // and 22 is ND.
    const long long last2 = (n < 0 ? -n : n) % 100;
    if (last2 >= 11 && last2 <= 13)
        return "TH";
    switch (last2 % 10) {
    case 1:
        return "ST";
    case 2:
        return "ND";
    case 3:
        return "RD";
    default:
        return "TH";
    }
}

std::string romanNumeral(long long n) {
    if (n < 1 || n > 3999)
        return {};
    static const struct {
        int value;
        const char *numeral;
    } kNumerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                     {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                     {5, "V"},    {4, "IV"},   {1, "I"}};
    std::string out;
    // The loop is greedy over values from largest to smallest, the subtractive pairs included:
    // 1994 takes M, CM, XC and IV, giving MCMXCIV.
    for (const auto &numeral : kNumerals)
        while (n >= numeral.value) {
            out += numeral.numeral;
            n -= numeral.value;
        }
    return out;
}

} // namespace bm::db
