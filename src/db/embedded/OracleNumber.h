#pragma once

// A NUMBER as Oracle holds it: an exact decimal, a whole coefficient times a power of ten.
// Every number the engine reads, computes or writes passes through it, so that sums, products,
// rounding to a scale and the text shown are decimal, never binary approximations.
//
// SQLite carries a number as a 64-bit integer or a double. A double carries a decimal exactly
// when its shortest text reads back as that decimal (always so up to 15 significant digits);
// a number that neither carries is refused with a clear error rather than rounded.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bm::db {

// A number the engine cannot hold exactly, or an argument out of range: the statement's error.
class NumberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OracleNumber {
public:
    using Coefficient = __int128;
    // Digits of an inexact quotient (a division, AVG) kept: all of them agree with Oracle's
    // rounded answer, and the value still carries in a double.
    static constexpr int kQuotientDigits = 15;

    OracleNumber() = default;
    static OracleNumber whole(long long value);
    // coefficient × 10^exponent.
    static OracleNumber scaled(long long coefficient, int exponent);
    // The shortest decimal that reads back as the double; nothing for infinities and NaN.
    static std::optional<OracleNumber> fromDouble(double value);
    // Oracle's number text: blanks around it, a sign, digits with one point, an exponent
    // (1e1, .5, -2.5E-3). Nothing when the text is no number.
    static std::optional<OracleNumber> parse(std::string_view text);

    bool isZero() const { return coefficient_ == 0; }
    bool isNegative() const { return coefficient_ < 0; }
    bool isWhole() const { return exponent_ >= 0; }
    int exponent() const { return exponent_; }
    int significantDigits() const;
    // The power of ten of the first significant digit (0 for 1 to 9.99…, -1 for 0.1 to 0.99…).
    int magnitude() const { return exponent_ + significantDigits() - 1; }

    std::optional<long long> toInt64() const;
    // The whole part (as TRUNC gives it) of a count such as places or months, range-checked:
    // past +-limit it is +-limit, which every caller takes as "beyond any number it meets".
    long long wholePart(long long limit) const;
    // Whether SQLite can carry the number exactly, as a 64-bit integer or a double.
    bool carriable() const { return toInt64() || toExactDouble(); }
    // The double whose shortest text is this number, when there is one.
    std::optional<double> toExactDouble() const;
    double toDouble() const;

    // The number as the grid shows it: plain digits, a 0 before a leading point, no trailing
    // zeros; in scientific form only past 64 characters, as Oracle's TO_CHAR does.
    std::string text() const;
    // Oracle's TO_CHAR text without a format: as text(), but no 0 before the point.
    std::string oracleText() const;
    // The bytes Oracle keeps the number in (as DUMP shows them): an exponent byte for powers
    // of a hundred, then a byte for each pair of digits; a negative number's bytes are the
    // complements, ended by 102 when it has fewer than 20 pairs. Zero is the one byte 128.
    std::string oracleBytes() const;

    OracleNumber operator-() const;
    friend OracleNumber operator+(const OracleNumber &a, const OracleNumber &b);
    friend OracleNumber operator-(const OracleNumber &a, const OracleNumber &b);
    friend OracleNumber operator*(const OracleNumber &a, const OracleNumber &b);
    // a / b, exact when the quotient ends within the digits held, else rounded (half away
    // from zero) to kQuotientDigits. The caller checks b for zero.
    static OracleNumber divide(const OracleNumber &a, const OracleNumber &b);
    // MOD as Oracle defines it: a - b * TRUNC(a / b), the sign of a; a when b is zero.
    static OracleNumber mod(const OracleNumber &a, const OracleNumber &b);
    // ROUND (halves away from zero) and TRUNC to a number of places after the point;
    // negative places round to tens, hundreds, …
    OracleNumber rounded(long long places) const;
    OracleNumber truncated(long long places) const;

    friend int compare(const OracleNumber &a, const OracleNumber &b);
    friend bool operator==(const OracleNumber &a, const OracleNumber &b) {
        return a.coefficient_ == b.coefficient_ && a.exponent_ == b.exponent_;
    }

    // The error for a number past what the engine holds, and its text.
    [[noreturn]] static void cannotHold(const std::string &what);
    static std::string cannotHoldMessage(const std::string &what);

private:
    OracleNumber(Coefficient c, long long exponent);
    OracleNumber cut(long long places, bool round) const;
    std::string digitsText(bool leadingZero) const;
    std::string fitted(std::string plain) const;

    Coefficient coefficient_ = 0; // no trailing zeros; 0 has exponent 0
    int exponent_ = 0;
};

} // namespace bm::db
