#pragma once

// A number format model (TO_CHAR and TO_NUMBER with a format) read once into its parts, so a
// query formatting a million numbers with one format reads the format once.
//
// Digits 9 and 0, the group separators "," and G, the decimal characters "." and D, $, L, B,
// V, EEEE, S, MI, PR, FM, and the whole-format elements X (hexadecimal), RN (Roman) and TM.

#include "db/embedded/DateFormat.h"
#include "db/embedded/OracleNumber.h"

#include <optional>
#include <string>
#include <string_view>

namespace bm::db {

class NumberFormat {
public:
    // Raises FormatError (ORA-01481) for a model Oracle refuses.
    explicit NumberFormat(std::string_view format);

    // The number as TO_CHAR writes it; a run of # when it does not fit the model. D and G
    // write the session's decimal and group characters.
    std::string write(const OracleNumber &value, char decimal = '.', char group = ',') const;

    // TO_NUMBER: the text read along the model; none when the text does not match it.
    std::optional<OracleNumber> read(std::string_view text, char decimal = '.',
                                     char group = ',') const;

private:
    enum class Style { Fixed, Scientific, Hex, Roman, TextMinimum, TextScientific };
    enum class Sign { Slot, LeadingS, TrailingS, Minus, Brackets };

    std::string overflow() const { return std::string(width_, '#'); }
    std::string withSign(std::string body, bool negative) const;
    std::string fixed(const OracleNumber &value, char decimal, char group) const;
    std::string scientific(const OracleNumber &value, char decimal) const;
    std::string hex(const OracleNumber &value) const;
    std::string roman(const OracleNumber &value) const;

    Style style_ = Style::Fixed;
    Sign sign_ = Sign::Slot;
    bool fm_ = false;
    bool blankZero_ = false;  // B
    bool dollar_ = false;     // $
    bool local_ = false;      // L before the digits
    bool localAfter_ = false; // L after them
    bool lowerCase_ = false;  // x or rn
    std::string whole_;       // 9, 0, "," and G before the decimal character (and after V)
    std::string fraction_;    // 9 and 0 after it
    char point_ = 0;          // "." or D, when the model has one
    int shift_ = 0;           // digits after V
    std::size_t width_ = 0;   // of the padded result, and of an overflow's #s
};

} // namespace bm::db
