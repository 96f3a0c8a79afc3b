/*
 * Reads an Oracle number format model in the constructor into a style, the model's whole and
 * fraction slots, a sign placement, currency flags and a field width. write then turns a number
 * into text by dispatching on the style to fixed, scientific, hex or roman writing or to Oracle's
 * own text. withSign places the sign and currency around the body. read parses text back under the
 * same model and gives none when the text does not fit. A malformed model throws FormatError.
 */
#include "db/embedded/NumberFormat.h"

#include "db/embedded/NumberWords.h"

#include <cctype>

namespace bm::db {

namespace {

// Thrown for every malformed model the constructor meets.
constexpr FormatError kInvalidModel{"ORA-01481: invalid number format model"};
// The local currency (L) is written in a field as wide as the longest currency symbol.
constexpr std::size_t kLocalCurrencyWidth = 10;

bool isDigitSlot(char c) {
    return c == '9' || c == '0';
}

// Group separators are not counted: "9,999" has 4 slots.
std::size_t digitSlots(std::string_view slots) {
    std::size_t n = 0;
    for (char c : slots)
        n += isDigitSlot(c);
    return n;
}

// A number's digits without sign: the whole part (no leading zeros, "0" for none) and the
// fraction. Nothing when the number is too long to write plainly.
bool splitDigits(const OracleNumber &value, std::string &whole, std::string &fraction) {
    std::string text = (value.isNegative() ? -value : value).text();
    // Text with an exponent cannot be laid out digit by digit, and callers treat false as an
    // overflow.
    if (text.find_first_of("Ee") != std::string::npos)
        return false;
    const std::size_t point = text.find('.');
    whole = text.substr(0, point);
    fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    return true;
}

OracleNumber powerOfTen(int n) {
    // Used with a positive n for the V shift and with a negative n to scale down to one leading
    // digit.
    return OracleNumber::scaled(1, n);
}

} // namespace

NumberFormat::NumberFormat(std::string_view format) {
    std::size_t i = 0;
    // at matches a model element at position i, ignoring case.
    const auto at = [&](std::string_view word) { return startsWithNoCase(format, i, word); };
    if (at("FM")) {
        fm_ = true;
        i += 2;
    }
    // Elements that are the whole model.
    if (at("TM")) {
        i += 2;
        style_ = Style::TextMinimum;
        if (at("E"))
            style_ = Style::TextScientific, ++i;
        else if (at("9"))
            ++i;
        if (i != format.size())
            throw kInvalidModel;
        return;
    }
    if (at("RN")) {
        style_ = Style::Roman;
        // The case of the first letter sets the numerals' case, and the field is 15 wide.
        lowerCase_ = format[i] == 'r';
        if (i + 2 != format.size())
            throw kInvalidModel;
        width_ = 15;
        return;
    }
    // An X anywhere makes the model hexadecimal, and then only leading zeros followed by Xs are
    // allowed: "00XX" gives whole_ "00XX" and width 5.
    if (format.substr(i).find_first_of("Xx") != std::string_view::npos) {
        // Hexadecimal: zeros (leading zeros), then Xs, and nothing else.
        style_ = Style::Hex;
        std::size_t zeros = 0;
        while (i < format.size() && format[i] == '0')
            ++i, ++zeros;
        const std::size_t xs = format.size() - i;
        for (; i < format.size(); ++i)
            if (format[i] != 'X' && format[i] != 'x')
                throw kInvalidModel;
        lowerCase_ = format.back() == 'x';
        whole_.assign(zeros, '0');
        whole_.append(xs, 'X');
        width_ = whole_.size() + 1;
        return;
    }
    bool afterV = false, exponent = false, anyDigit = false;
    for (; i < format.size();) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(format[i])));
        // After EEEE only a sign element may follow.
        if (exponent && !(at("MI") || at("PR") || at("S")))
            throw kInvalidModel;
        if (isDigitSlot(c)) {
            if (point_)
                fraction_ += c;
            else
                whole_ += c;
            // shift_ counts the digit slots after V: "99V99" gives 2.
            shift_ += afterV;
            anyDigit = true;
            ++i;
        } else if (c == ',' || c == 'G') {
            // A group separator must follow some digit and come before any point or V, so ",999"
            // is invalid.
            if (point_ || afterV || !anyDigit)
                throw kInvalidModel;
            whole_ += c;
            ++i;
        } else if (c == '.' || c == 'D') {
            if (point_ || afterV)
                throw kInvalidModel;
            // point_ keeps which element was written, '.' or 'D', so that writing and reading know
            // which character to use.
            point_ = c;
            ++i;
        } else if (c == 'V') {
            if (point_ || afterV)
                throw kInvalidModel;
            afterV = true;
            ++i;
        } else if (at("EEEE")) {
            if (exponent || !anyDigit || afterV)
                throw kInvalidModel;
            exponent = true;
            i += 4;
        } else if (c == '$') {
            if (dollar_ || local_ || localAfter_)
                throw kInvalidModel;
            dollar_ = true;
            ++i;
        } else if (c == 'L') {
            if (dollar_ || local_ || localAfter_)
                throw kInvalidModel;
            (anyDigit ? localAfter_ : local_) = true;
            ++i;
        } else if (c == 'B') {
            blankZero_ = true;
            ++i;
        } else if (c == 'C' || c == 'U') {
            throw FormatError{"The currency elements C and U are not available in the "
                              "embedded engine"};
        } else if (at("MI") || at("PR") || c == 'S') {
            // S counts as leading only when no digit, $ or L comes before it.
            const bool leading = c == 'S' && !anyDigit && !dollar_ && !local_;
            if (sign_ != Sign::Slot)
                throw kInvalidModel;
            sign_ = at("MI")   ? Sign::Minus
                    : at("PR") ? Sign::Brackets
                    : leading  ? Sign::LeadingS
                               : Sign::TrailingS;
            i += c == 'S' ? 1 : 2;
            // MI, PR and a trailing S must end the model, while a leading S may be followed by the
            // rest.
            if (sign_ != Sign::LeadingS && i != format.size())
                throw kInvalidModel;
        } else {
            throw kInvalidModel;
        }
    }
    if (exponent)
        style_ = Style::Scientific;
    // "9.99EEEE" gives 1 + 1 + 3 + 4 = 9, and a fixed "9,999.99" gives 5 + 3 = 8, because whole_
    // keeps its separators.
    if (style_ == Style::Scientific)
        width_ = 1 + 1 + (point_ ? 1 + fraction_.size() : 0) + 4;
    else
        width_ = whole_.size() + (point_ ? 1 + fraction_.size() : 0);
    // Every sign placement adds one column except PR, which adds two for its brackets.
    width_ += sign_ == Sign::Slot ? 1 : sign_ == Sign::Brackets ? 2 : 1;
    width_ += dollar_ ? 1 : local_ || localAfter_ ? kLocalCurrencyWidth : 0;
}

// The body (with its leading blanks) given its sign and currency, which stand just before the
// first character written; MI, a trailing S and PR's closing bracket follow it.
std::string NumberFormat::withSign(std::string body, bool negative) const {
    // blanks is the count of leading spaces, or the whole body when it is all spaces. The sign and
    // currency go after them: with the Slot sign, body "  12" negative becomes "  -12".
    const std::size_t blanks = body.find_first_not_of(' ') == std::string::npos
                                   ? body.size()
                                   : body.find_first_not_of(' ');
    std::string before, after;
    switch (sign_) {
    case Sign::Slot:
        before = negative ? "-" : fm_ ? "" : " ";
        break;
    case Sign::LeadingS:
        before = negative ? "-" : "+";
        break;
    case Sign::TrailingS:
        after = negative ? "-" : "+";
        break;
    case Sign::Minus:
        after = negative ? "-" : fm_ ? "" : " ";
        break;
    case Sign::Brackets:
        before = negative ? "<" : fm_ ? "" : " ";
        after = negative ? ">" : fm_ ? "" : " ";
        break;
    }
    std::string currency;
    if (dollar_)
        currency = "$";
    else if (local_ || localAfter_)
        currency = fm_ ? "$" : std::string(kLocalCurrencyWidth - 1, ' ') + "$";
    std::string out = fm_ ? std::string() : std::string(blanks, ' ');
    out += before;
    if (!localAfter_)
        out += currency;
    out.append(body, blanks, std::string::npos);
    if (localAfter_)
        out += fm_ ? "$" : "$" + std::string(kLocalCurrencyWidth - 1, ' ');
    out += after;
    // FM has already dropped the leading blanks, and here it drops the trailing ones.
    if (fm_) {
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
    }
    return out;
}

std::string NumberFormat::write(const OracleNumber &value, char decimal, char group) const {
    switch (style_) {
    case Style::Fixed:
        return fixed(value, decimal, group);
    case Style::Scientific:
        return scientific(value, decimal);
    case Style::Hex:
        return hex(value);
    case Style::Roman:
        return roman(value);
    case Style::TextMinimum: {
        std::string text = value.oracleText();
        // Oracle's text longer than 64 characters is written in scientific form instead.
        if (text.size() > 64)
            return scientific(value, decimal);
        for (char &c : text)
            if (c == '.')
                c = decimal;
        return text;
    }
    case Style::TextScientific:
        return scientific(value, decimal);
    }
    // Reached only if style_ holds none of the values above.
    return overflow();
}

std::string NumberFormat::fixed(const OracleNumber &value, char decimal, char group) const {
    // V multiplies before rounding: 1.23 under "9V99" becomes 123.
    const OracleNumber shifted = shift_ ? value * powerOfTen(shift_) : value;
    const OracleNumber rounded = shifted.rounded(static_cast<long long>(fraction_.size()));
    // A negative number keeps its sign when it rounds to zero (-.00), as Oracle writes it.
    const bool negative = value.isNegative();
    std::string whole, fraction;
    // The value overflows when it has more whole digits than the model has digit slots, judged by
    // its magnitude.
    if (!rounded.isZero() && rounded.magnitude() >= static_cast<int>(digitSlots(whole_)))
        return overflow();
    if (!splitDigits(rounded, whole, fraction))
        return overflow();
    fraction.resize(fraction_.size(), '0');
    const bool wholeZero = whole == "0";
    // With B a value that rounds to zero is all blanks, as wide as the field.
    if (blankZero_ && rounded.isZero())
        return fm_ ? std::string() : std::string(width_, ' ');
    // No 0 before the point (.5) unless the model asks for it; 0 alone still writes "0".
    if (wholeZero && (point_ || blankZero_))
        whole.clear();
    // The whole part filled from the right along the model; a 0 in the model writes zeros
    // from there on.
    std::string left;
    std::size_t pending = whole.size();
    // From the first 0 in the model onward, empty slots are written as zeros: 0.5 under "0.9"
    // writes "0.5", and under "9.9" it writes " .5".
    const std::size_t firstZero = blankZero_ && wholeZero ? std::string::npos : whole_.find('0');
    // The model is filled from its right end. A separator shows only while digits remain or zeros
    // fill, so 12 under "9,999" writes "   12" and 1234 writes "1,234".
    for (std::size_t k = whole_.size(); k-- > 0;) {
        const char c = whole_[k];
        const bool zeros = firstZero != std::string::npos && firstZero <= k;
        if (isDigitSlot(c))
            left.insert(left.begin(), pending > 0 ? whole[--pending] : zeros ? '0' : ' ');
        else
            left.insert(left.begin(), pending > 0 || zeros ? (c == 'G' ? group : ',') : ' ');
    }
    std::string body = left;
    if (point_) {
        // FM drops the trailing zeros that stand for 9s.
        std::size_t keep = fraction.size();
        // 1.50 under FM9.99 writes "1.5", and under FM9.90 it writes "1.50".
        while (fm_ && keep > 0 && fraction[keep - 1] == '0' && fraction_[keep - 1] == '9')
            --keep;
        body += point_ == 'D' ? decimal : '.';
        body.append(fraction, 0, keep);
    }
    return withSign(body, negative);
}

std::string NumberFormat::scientific(const OracleNumber &value, char decimal) const {
    const bool negative = value.isNegative();
    const OracleNumber magnitude = negative ? -value : value;
    // Digits after the point: the model's, or (TME) all the number has.
    const int after = style_ == Style::Scientific
                          ? static_cast<int>(fraction_.size())
                          : (value.isZero() ? 0 : magnitude.significantDigits() - 1);
    int exponent = 0;
    std::string digits = "0";
    if (!value.isZero()) {
        // Rounding to after digits past the leading one comes first, so that 9.99 rounding up to
        // 10 raises the exponent. For 12345 under "9.99EEEE": 12300, exponent 4, scaled to 1.23,
        // written "1.23E+04".
        const OracleNumber rounded = magnitude.rounded(after - magnitude.magnitude());
        exponent = rounded.magnitude();
        std::string whole, fraction;
        if (!splitDigits(rounded.rounded(after - exponent) * powerOfTen(-exponent), whole,
                         fraction))
            return overflow();
        digits = whole + fraction;
    }
    // The digits are padded or cut to the leading digit plus after.
    digits.resize(static_cast<std::size_t>(after) + 1, '0');
    std::string body = digits.substr(0, 1);
    // A point also shows for an EEEE model such as "9.EEEE" that has no fraction slots.
    if (after > 0 || (point_ && style_ == Style::Scientific))
        body += (point_ == 'D' ? decimal : '.') + digits.substr(1);
    body += exponent < 0 ? "E-" : "E+";
    const int size = exponent < 0 ? -exponent : exponent;
    // The exponent is written with at least two digits.
    if (size < 10)
        body += '0';
    body += std::to_string(size);
    if (style_ == Style::TextScientific)
        return (negative ? "-" : "") + body;
    return withSign(body, negative);
}

std::string NumberFormat::hex(const OracleNumber &value) const {
    const OracleNumber rounded = value.rounded(0);
    const auto whole = rounded.toInt64();
    // A negative value, or one that toInt64 cannot give, overflows.
    if (rounded.isNegative() || !whole)
        return overflow();
    static const char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    auto v = static_cast<unsigned long long>(*whole);
    do {
        // The do-while writes "0" for zero.
        const char d = kDigits[v % 16];
        digits.insert(digits.begin(),
                      lowerCase_ ? static_cast<char>(std::tolower(static_cast<unsigned char>(d)))
                                 : d);
        v /= 16;
    } while (v != 0);
    if (digits.size() > whole_.size())
        return overflow();
    // A leading 0 in the model pads with zeros to the model's width and leaves no sign column.
    // Otherwise the digits are right-aligned in one more column than the model, unless FM is set.
    if (whole_.front() == '0')
        return std::string(whole_.size() - digits.size(), '0') + digits;
    if (fm_)
        return digits;
    return std::string(whole_.size() - digits.size() + 1, ' ') + digits;
}

std::string NumberFormat::roman(const OracleNumber &value) const {
    const auto whole = value.rounded(0).toInt64();
    std::string numeral = whole ? romanNumeral(*whole) : std::string();
    // An empty numeral from romanNumeral is written as an overflow.
    if (numeral.empty())
        return overflow();
    if (lowerCase_)
        for (char &c : numeral)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The numeral is right-aligned in the 15-wide field unless FM is set.
    return fm_ ? numeral : std::string(width_ - numeral.size(), ' ') + numeral;
}

std::optional<OracleNumber> NumberFormat::read(std::string_view text, char decimal,
                                               char group) const {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (style_ == Style::Roman)
        throw FormatError{"Reading Roman numerals (RN) is not available in the embedded engine"};
    if (style_ == Style::Hex) {
        // At most 15 hexadecimal digits are read, which keeps the value within a long long.
        if (text.empty() || text.size() > whole_.size() || text.size() > 15)
            return std::nullopt;
        long long value = 0;
        for (char c : text) {
            const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : std::isxdigit(static_cast<unsigned char>(c))
                              ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                              : -1;
            if (d < 0)
                return std::nullopt;
            value = value * 16 + d;
        }
        return OracleNumber::whole(value);
    }
    if (style_ == Style::TextMinimum || style_ == Style::TextScientific)
        return OracleNumber::parse(text);
    bool negative = false;
    const auto takeFront = [&](char c) {
        if (text.empty() || text.front() != c)
            return false;
        text.remove_prefix(1);
        return true;
    };
    const auto takeBack = [&](char c) {
        if (text.empty() || text.back() != c)
            return false;
        text.remove_suffix(1);
        return true;
    };
    // S requires a sign, PR requires both brackets, and the Slot and MI signs accept an optional
    // "-".
    switch (sign_) {
    case Sign::Slot:
        negative = takeFront('-');
        break;
    case Sign::LeadingS:
        negative = takeFront('-');
        if (!negative && !takeFront('+'))
            return std::nullopt;
        break;
    case Sign::TrailingS:
        negative = takeBack('-');
        if (!negative && !takeBack('+'))
            return std::nullopt;
        break;
    case Sign::Minus:
        negative = takeBack('-');
        break;
    case Sign::Brackets:
        negative = takeFront('<');
        if (negative && !takeBack('>'))
            return std::nullopt;
        break;
    }
    if (dollar_ || local_)
        takeFront('$');
    if (localAfter_)
        takeBack('$');
    // Digits, the model's group separators among the whole digits, one decimal character.
    const char pointChar = point_ == 'D' ? decimal : '.';
    std::string plain;
    std::size_t wholeDigits = 0, fractionDigits = 0;
    bool seenPoint = false;
    // Separators are skipped only when the model has them, and only among whole digits after the
    // first. A model with G accepts the group character, and any other model accepts ','.
    const bool grouped = whole_.find_first_of(",G") != std::string::npos;
    std::size_t k = 0;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            plain += c;
            (seenPoint ? fractionDigits : wholeDigits) += 1;
        } else if (point_ && !seenPoint && c == pointChar) {
            seenPoint = true;
            plain += '.';
        } else if (grouped && !seenPoint && wholeDigits > 0 &&
                   c == (whole_.find('G') != std::string::npos ? group : ',')) {
            continue;
        } else {
            break;
        }
    }
    std::string_view rest = text.substr(k);
    // An EEEE model takes the rest, such as "E+04", as the exponent for parse to read.
    if (style_ == Style::Scientific) {
        if (rest.size() < 2 || (rest[0] != 'E' && rest[0] != 'e'))
            return std::nullopt;
        plain += rest;
        rest = {};
    }
    // Any unread text, no digits at all, or more digits than the fixed model's slots gives none:
    // "1234" under "999" gives none.
    if (!rest.empty() || wholeDigits + fractionDigits == 0 ||
        (style_ == Style::Fixed &&
         (wholeDigits > digitSlots(whole_) || fractionDigits > fraction_.size())))
        return std::nullopt;
    auto number = OracleNumber::parse(plain);
    if (!number)
        return std::nullopt;
    if (shift_)
        number = OracleNumber::divide(*number, powerOfTen(shift_));
    return negative ? -*number : *number;
}

} // namespace bm::db
