#pragma once

// TIMESTAMP(n) values as Oracle keeps and shows them: a value written to the column is rounded
// to its n fractional digits; shown, it has exactly n of them (none and no point for n = 0).
// The engine stores the shortest text (no trailing zeros), so that a value compares equal to the
// literal a user writes for it.

#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace bm::db {

// The fractional digits of a declared TIMESTAMP or TIMESTAMP(n) (6 when not given); -1 for any
// other type, and for those with a time zone, whose text carries the zone.
int timestampDigits(std::string_view declaredType);

// The subtype a function's TIMESTAMP(n) result carries to the cursor (only the low byte of a
// subtype is kept), so that it is shown with n digits; and the flag such a function is
// registered with.
inline constexpr unsigned timestampSubtype(int digits) {
    return 0xF0u + static_cast<unsigned>(digits);
}
// The digits of a subtype that is a timestamp's; -1 for any other.
inline constexpr int subtypeDigits(unsigned subtype) {
    return subtype >= 0xF0u && subtype <= 0xF9u ? static_cast<int>(subtype - 0xF0u) : -1;
}
#ifdef SQLITE_RESULT_SUBTYPE
inline constexpr int kResultSubtype = SQLITE_RESULT_SUBTYPE;
#else
inline constexpr int kResultSubtype = 0x001000000; // ignored by older libraries
#endif

// The stored text of a value written to a column with that many digits; nothing when the text
// is no date or timestamp.
std::optional<std::string> fittedTimestamp(std::string_view text, int digits);

// The stored text as Oracle shows it: exactly that many fractional digits. Text that is not a
// timestamp, or holds more digits than the column (written before they were rounded), is shown
// as it is.
std::string shownTimestamp(std::string_view stored, int digits);

} // namespace bm::db
