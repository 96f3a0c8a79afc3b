#pragma once

// Numbers as words and numerals, for the date elements that spell a number (DDSP, DDTH,
// DDSPTH), the Roman month (RM) and the Roman number format (RN).

#include <string>

namespace bm::db {

// In capitals, as Oracle spells: "TWENTY-ONE", "ONE HUNDRED TWELVE". 0 is "ZERO".
std::string spelledNumber(long long n);

// The ordinal of a spelled number: "TWENTY-FIRST", "TWELFTH".
std::string spelledOrdinal(long long n);

// "ST", "ND", "RD" or "TH", as written after the figures.
const char *ordinalSuffix(long long n);

// Capital Roman numerals for 1 to 3999; empty for any other.
std::string romanNumeral(long long n);

} // namespace bm::db
