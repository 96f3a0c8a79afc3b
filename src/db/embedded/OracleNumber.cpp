#include "db/embedded/OracleNumber.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace bm::db {

namespace {

using C = OracleNumber::Coefficient;

// Whole coefficients hold 38 digits: 10^38 - 1 is below 2^127.
constexpr int kMaxDigits = 38;
// Numbers past these powers of ten are no numbers the engine meets (a double reaches 10^308);
// exponents are kept within them so that their arithmetic cannot overflow.
constexpr long long kExponentLimit = 100000;

constexpr std::array<C, kMaxDigits + 1> makePowers() {
    std::array<C, kMaxDigits + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= kMaxDigits; ++i)
        p[i] = p[i - 1] * 10;
    return p;
}
constexpr std::array<C, kMaxDigits + 1> kPow10 = makePowers();
// The powers of ten a double holds exactly.
constexpr double kDoublePowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

C magnitudeOf(C c) {
    return c < 0 ? -c : c;
}

int digitCount(C c) {
    c = magnitudeOf(c);
    if (c <= UINT64_MAX) {
        // Most coefficients fit 64 bits: an estimate from the bit length, then one compare.
        const auto v = static_cast<unsigned long long>(c);
        if (v == 0)
            return 1;
        const int bits = 64 - __builtin_clzll(v);
        int n = (bits * 1233) >> 12; // bits * log10(2)
        return n + (v >= static_cast<unsigned long long>(kPow10[n]) ? 1 : 0);
    }
    int n = 20;
    while (n <= kMaxDigits && c >= kPow10[n])
        ++n;
    return n;
}

// c × 10^by, or false when it does not fit.
bool scaleUp(C c, long long by, C &out) {
    if (c == 0) {
        out = 0;
        return true;
    }
    if (by > kMaxDigits)
        return false;
    return !__builtin_mul_overflow(c, kPow10[static_cast<std::size_t>(by)], &out);
}

std::string wholeDigits(C c) {
    c = magnitudeOf(c);
    std::string s;
    do {
        s.push_back(static_cast<char>('0' + static_cast<int>(c % 10)));
        c /= 10;
    } while (c != 0);
    return {s.rbegin(), s.rend()};
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

OracleNumber::OracleNumber(Coefficient c, long long exponent) {
    if (c == 0)
        return;
    // Trailing zeros go in large steps first, and in 64 bits as soon as the rest fits, which
    // is much the cheaper.
    while ((c < INT64_MIN || c > INT64_MAX) && c % kPow10[16] == 0) {
        c /= kPow10[16];
        exponent += 16;
    }
    while ((c < INT64_MIN || c > INT64_MAX) && c % 10 == 0) {
        c /= 10;
        ++exponent;
    }
    if (c >= INT64_MIN && c <= INT64_MAX) {
        long long small = static_cast<long long>(c);
        while (small % 10000 == 0) {
            small /= 10000;
            exponent += 4;
        }
        while (small % 10 == 0) {
            small /= 10;
            ++exponent;
        }
        c = small;
    }
    if (exponent > kExponentLimit || exponent < -kExponentLimit)
        throw NumberError("ORA-01426: numeric overflow");
    coefficient_ = c;
    exponent_ = static_cast<int>(exponent);
}

std::string OracleNumber::cannotHoldMessage(const std::string &what) {
    return what + " has more significant digits than the embedded engine holds exactly (15, or "
                  "whole numbers of up to 18 digits); an Oracle database holds 38.";
}

void OracleNumber::cannotHold(const std::string &what) {
    throw NumberError(cannotHoldMessage(what));
}

OracleNumber OracleNumber::whole(long long value) {
    return OracleNumber(value, 0);
}

OracleNumber OracleNumber::scaled(long long coefficient, int exponent) {
    return OracleNumber(coefficient, exponent);
}

std::optional<OracleNumber> OracleNumber::fromDouble(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    // Whole doubles below 2^53 are exactly the integer their shortest text names.
    if (std::fabs(value) < 9007199254740992.0 && value == std::trunc(value))
        return whole(static_cast<long long>(value));
    // Most numbers have a few decimals: the first m / 10^k of at most 15 digits that reads back
    // as the double is its shortest text (no two such decimals read as one double), found
    // without writing the digits out.
    for (int k = 1; k <= 22; ++k) {
        const double m = value * kDoublePowers[k];
        if (std::fabs(m) >= 1e15)
            break;
        if (m == std::trunc(m) && m / kDoublePowers[k] == value)
            return OracleNumber(static_cast<long long>(m), -k);
    }
    // Scientific form always: the library's choice between forms takes the fixed one when it
    // is as short, and writes it with the binary value's every digit (34934271057485099008
    // for 3.49342710574851E19).
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    return parse(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

std::optional<OracleNumber> OracleNumber::parse(std::string_view text) {
    std::size_t i = 0, n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    while (n > i && isBlank(text[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    C c = 0;
    int taken = 0;          // significant digits in c
    long long exponent = 0; // of the last digit taken
    bool anyDigit = false, point = false, roundUp = false, dropped = false;
    for (; i < n; ++i) {
        const char ch = text[i];
        if (ch == '.') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (ch < '0' || ch > '9')
            break;
        anyDigit = true;
        const int digit = ch - '0';
        if (taken == 0 && digit == 0) {
            if (point)
                --exponent;
            continue;
        }
        if (taken < kMaxDigits) {
            c = c * 10 + digit;
            ++taken;
            if (point)
                --exponent;
        } else {
            // Past the digits held: the first one dropped decides the rounding.
            if (!dropped)
                roundUp = digit >= 5;
            dropped = true;
            if (!point)
                ++exponent;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (i < n) {
        if (text[i] != 'e' && text[i] != 'E')
            return std::nullopt;
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        if (i == n)
            return std::nullopt;
        long long e = 0;
        for (; i < n; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            e = std::min(e * 10 + (text[i] - '0'), 10 * kExponentLimit);
        }
        exponent += negativeExponent ? -e : e;
    }
    if (roundUp)
        ++c; // 99…9 rounds up to 10^38, which still fits
    if (c == 0)
        return OracleNumber();
    if (exponent + taken - 1 < -kExponentLimit / 2)
        return OracleNumber(); // far below anything a double holds
    if (exponent > kExponentLimit / 2)
        throw NumberError("ORA-01426: numeric overflow");
    return OracleNumber(negative ? -c : c, exponent);
}

int OracleNumber::significantDigits() const {
    return digitCount(coefficient_);
}

std::optional<long long> OracleNumber::toInt64() const {
    if (exponent_ < 0)
        return std::nullopt;
    C value;
    if (!scaleUp(coefficient_, exponent_, value) || value < INT64_MIN || value > INT64_MAX)
        return std::nullopt;
    return static_cast<long long>(value);
}

long long OracleNumber::wholePart(long long limit) const {
    if (compare(*this, whole(limit)) > 0)
        return limit;
    if (compare(*this, whole(-limit)) < 0)
        return -limit;
    return *truncated(0).toInt64();
}

double OracleNumber::toDouble() const {
    const C m = magnitudeOf(coefficient_);
    // Both operands exact and one rounding: the correctly rounded double.
    if (m < (C(1) << 53) && exponent_ >= -22 && exponent_ <= 22) {
        const double d = static_cast<double>(static_cast<long long>(coefficient_));
        return exponent_ >= 0 ? d * kDoublePowers[exponent_] : d / kDoublePowers[-exponent_];
    }
    const std::string s =
        (coefficient_ < 0 ? "-" : "") + wholeDigits(coefficient_) + "e" + std::to_string(exponent_);
    double out = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), out);
    if (result.ec == std::errc::result_out_of_range)
        return coefficient_ < 0 ? -HUGE_VAL : HUGE_VAL;
    return out;
}

std::optional<double> OracleNumber::toExactDouble() const {
    const int digits = significantDigits();
    if (digits > 17 || magnitude() > 307 || magnitude() < -307)
        return std::nullopt;
    const double d = toDouble();
    if (digits <= 15)
        return d;
    const auto back = fromDouble(d);
    return back && *back == *this ? std::optional<double>(d) : std::nullopt;
}

std::string OracleNumber::digitsText(bool leadingZero) const {
    const std::string digits = wholeDigits(coefficient_);
    const long long n = static_cast<long long>(digits.size());
    std::string out = coefficient_ < 0 ? "-" : "";
    if (exponent_ >= 0) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent_), '0');
    } else if (-exponent_ < n) {
        out += digits.substr(0, static_cast<std::size_t>(n + exponent_));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n + exponent_));
    } else {
        out += leadingZero ? "0." : ".";
        out.append(static_cast<std::size_t>(-exponent_ - n), '0');
        out += digits;
    }
    return out;
}

std::string OracleNumber::oracleBytes() const {
    if (coefficient_ == 0)
        return std::string(1, static_cast<char>(128));
    const std::string digits = wholeDigits(coefficient_);
    const auto pairOf = [](int power) { return power >= 0 ? power / 2 : (power - 1) / 2; };
    // Pairs of digits by their power of a hundred, from the first significant one down.
    const int top = pairOf(magnitude()), bottom = pairOf(exponent_);
    const auto digitAt = [&](int power) {
        const int index = magnitude() - power;
        return index >= 0 && index < static_cast<int>(digits.size()) ? digits[index] - '0' : 0;
    };
    const bool negative = coefficient_ < 0;
    std::string bytes(1, static_cast<char>(negative ? 62 - top : 193 + top));
    for (int pair = top; pair >= bottom; --pair) {
        const int value = digitAt(2 * pair + 1) * 10 + digitAt(2 * pair);
        bytes += static_cast<char>(negative ? 101 - value : value + 1);
    }
    if (negative && top - bottom + 1 < 20)
        bytes += static_cast<char>(102);
    return bytes;
}

// Oracle's text for a number: plain digits while they fit in 64 characters (as TO_CHAR's TM
// does), else the scientific form.
std::string OracleNumber::fitted(std::string plain) const {
    if (plain.size() <= 64)
        return plain;
    const std::string digits = wholeDigits(coefficient_);
    std::string out = coefficient_ < 0 ? "-" : "";
    out += digits[0];
    if (digits.size() > 1)
        out += "." + digits.substr(1);
    const int m = magnitude();
    out += m < 0 ? "E-" : "E+";
    out += std::to_string(std::abs(m));
    return out;
}

std::string OracleNumber::text() const {
    return fitted(digitsText(true));
}

std::string OracleNumber::oracleText() const {
    return fitted(digitsText(false));
}

OracleNumber OracleNumber::operator-() const {
    OracleNumber n = *this;
    n.coefficient_ = -n.coefficient_;
    return n;
}

OracleNumber operator+(const OracleNumber &a, const OracleNumber &b) {
    if (a.isZero())
        return b;
    if (b.isZero())
        return a;
    const bool aHigher = a.exponent_ >= b.exponent_;
    const OracleNumber &hi = aHigher ? a : b;
    const OracleNumber &lo = aHigher ? b : a;
    C scaled, sum;
    if (!scaleUp(hi.coefficient_, static_cast<long long>(hi.exponent_) - lo.exponent_, scaled)) {
        // An addend far below the other's last digit Oracle keeps leaves it as it is.
        if (lo.magnitude() < hi.magnitude() - 42)
            return hi;
        OracleNumber::cannotHold("The result of the arithmetic");
    }
    if (__builtin_add_overflow(scaled, lo.coefficient_, &sum))
        OracleNumber::cannotHold("The result of the arithmetic");
    return OracleNumber(sum, lo.exponent_);
}

OracleNumber operator-(const OracleNumber &a, const OracleNumber &b) {
    return a + -b;
}

OracleNumber operator*(const OracleNumber &a, const OracleNumber &b) {
    C product;
    if (__builtin_mul_overflow(a.coefficient_, b.coefficient_, &product))
        OracleNumber::cannotHold("The result of the arithmetic");
    return OracleNumber(product, static_cast<long long>(a.exponent_) + b.exponent_);
}

OracleNumber OracleNumber::divide(const OracleNumber &a, const OracleNumber &b) {
    if (a.isZero())
        return {};
    const C divisor = magnitudeOf(b.coefficient_);
    const int da = a.significantDigits(), db = b.significantDigits();
    // Enough quotient digits to tell an exact quotient of up to 17 digits and to round an
    // inexact one; the dividend is widened only as far as it fits.
    long long widen = std::max(0, db + 19 - da);
    widen = std::min<long long>(widen, kMaxDigits - da);
    C dividend = 0;
    scaleUp(magnitudeOf(a.coefficient_), widen, dividend);
    C quotient = dividend / divisor;
    const bool exact = dividend % divisor == 0;
    long long exponent = static_cast<long long>(a.exponent_) - b.exponent_ - widen;
    if (!exact) {
        const int drop = digitCount(quotient) - kQuotientDigits;
        if (drop > 0) {
            const int next = static_cast<int>((quotient / kPow10[drop - 1]) % 10);
            quotient /= kPow10[drop];
            if (next >= 5) // the remainder is not zero, so a 5 is past the half
                ++quotient;
            exponent += drop;
        }
    }
    const bool negative = (a.coefficient_ < 0) != (b.coefficient_ < 0);
    return OracleNumber(negative ? -quotient : quotient, exponent);
}

OracleNumber OracleNumber::mod(const OracleNumber &a, const OracleNumber &b) {
    if (b.isZero() || a.isZero())
        return a;
    const int low = std::min(a.exponent_, b.exponent_);
    C x = 0, y = 0;
    if (!scaleUp(a.coefficient_, a.exponent_ - low, x) ||
        !scaleUp(b.coefficient_, b.exponent_ - low, y)) {
        if (a.magnitude() < b.magnitude())
            return a; // |a| < |b|: a is its own remainder
        cannotHold("The remainder of " + a.text());
    }
    return OracleNumber(x % y, low);
}

OracleNumber OracleNumber::cut(long long places, bool round) const {
    places = std::clamp(places, -4 * kExponentLimit, 4 * kExponentLimit);
    const long long target = -places; // the power of ten of the last digit kept
    if (isZero() || exponent_ >= target)
        return *this;
    const long long drop = target - exponent_;
    const int digits = significantDigits();
    if (drop > digits)
        return {};
    const C quotient = coefficient_ / kPow10[static_cast<std::size_t>(drop)];
    const int next = static_cast<int>(
        magnitudeOf(coefficient_ / kPow10[static_cast<std::size_t>(drop - 1)]) % 10);
    const C adjust = round && next >= 5 ? (coefficient_ < 0 ? -1 : 1) : 0;
    return OracleNumber(quotient + adjust, target);
}

OracleNumber OracleNumber::rounded(long long places) const {
    return cut(places, true);
}
OracleNumber OracleNumber::truncated(long long places) const {
    return cut(places, false);
}

int compare(const OracleNumber &a, const OracleNumber &b) {
    const int sa = a.isZero() ? 0 : (a.isNegative() ? -1 : 1);
    const int sb = b.isZero() ? 0 : (b.isNegative() ? -1 : 1);
    if (sa != sb || sa == 0)
        return sa < sb ? -1 : (sa > sb ? 1 : 0);
    if (a.magnitude() != b.magnitude())
        return (a.magnitude() < b.magnitude() ? -1 : 1) * sa;
    // Same first digit position: both coefficients fit at the lower exponent.
    const int low = std::min(a.exponent_, b.exponent_);
    C x = 0, y = 0;
    scaleUp(a.coefficient_, a.exponent_ - low, x);
    scaleUp(b.coefficient_, b.exponent_ - low, y);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace bm::db
