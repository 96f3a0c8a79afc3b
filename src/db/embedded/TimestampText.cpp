/*
 * Converts TIMESTAMP(n) values between the text written to a column and the text shown for it.
 * timestampDigits reads n from a declared type. fittedTimestamp rounds a written value's fraction
 * to n digits and stores the shortest text. shownTimestamp pads stored text back to exactly n
 * digits. Both rely on fractionOf to find the digits after the 19-character date and time.
 */
#include "db/embedded/TimestampText.h"

#include "db/embedded/ColumnFit.h"
#include "db/embedded/OracleDates.h"

#include <cctype>

namespace bm::db {

namespace {

// The digits after "YYYY-MM-DD HH:MM:SS.", or empty; nothing when the text has other tails.
std::optional<std::string_view> fractionOf(std::string_view text) {
    // Text no longer than the date and time has no fraction, which is empty rather than nothing.
    if (text.size() <= 19)
        return std::string_view();
    if (text[19] != '.')
        return std::nullopt;
    const std::string_view digits = text.substr(20);
    for (const char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return digits;
}

} // namespace

int timestampDigits(std::string_view declared) {
    std::string upper;
    for (const char c : declared)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t start = upper.find_first_not_of(' ');
    // Only a type beginning with TIMESTAMP and naming no ZONE counts.
    if (start == std::string::npos || upper.compare(start, 9, "TIMESTAMP") != 0 ||
        upper.find("ZONE") != std::string::npos)
        return -1;
    const std::size_t open = upper.find('(', start);
    if (open == std::string::npos)
        return 6;
    int digits = 0;
    std::size_t i = open + 1;
    while (i < upper.size() && upper[i] == ' ')
        ++i;
    if (i >= upper.size() || !std::isdigit(static_cast<unsigned char>(upper[i])))
        return 6;
    // Reading stops once the number passes 9: "TIMESTAMP(12)" reads 1, then 12, and is clamped to
    // 9.
    while (i < upper.size() && std::isdigit(static_cast<unsigned char>(upper[i])) && digits <= 9)
        digits = digits * 10 + (upper[i++] - '0');
    return digits > 9 ? 9 : digits;
}

std::optional<std::string> fittedTimestamp(std::string_view text, int digits) {
    const std::optional<DateTime> date = implicitDate(text);
    if (!date)
        return std::nullopt;
    std::string fraction(fractionOf(text).value_or(std::string_view()));
    DateTime t = *date;
    if (fraction.size() > static_cast<std::size_t>(digits)) {
        // Rounded half up at the column's last digit; a carry may reach the seconds.
        const bool up = fraction[static_cast<std::size_t>(digits)] >= '5';
        fraction.resize(static_cast<std::size_t>(digits));
        bool carry = up;
        // Example: ".9996" at 3 digits keeps "999", rounds up, and every digit turns to 0 with the
        // carry left over.
        for (std::size_t i = fraction.size(); carry && i-- > 0;) {
            if (fraction[i] == '9') {
                fraction[i] = '0';
            } else {
                ++fraction[i];
                carry = false;
            }
        }
        if (carry) {
            // One second is added through the day count, so fromDays rolls 23:59:59 over into the
            // next day.
            const double days = static_cast<double>(daysFromCivil(t.year, t.month, t.day)) +
                                (t.hour * 3600 + t.minute * 60 + t.second + 1) / 86400.0;
            if (!inOracleDays(days))
                return std::nullopt;
            t = fromDays(days);
        }
    }
    // Trailing zeros are dropped, so ".500" is stored as ".5".
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string stored = storedDate(t);
    if (!fraction.empty())
        stored += "." + fraction;
    return stored;
}

std::string shownTimestamp(std::string_view stored, int digits) {
    const std::optional<std::string_view> fraction = fractionOf(stored);
    if (!fraction || stored.size() < 19 || fraction->size() > static_cast<std::size_t>(digits) ||
        !parseStoredDate(stored.substr(0, 19)))
        return std::string(stored);
    std::string shown(stored.substr(0, 19));
    if (digits > 0) {
        shown += '.';
        shown += *fraction;
        // Pads with zeros: stored ".5" is shown at 3 digits as ".500".
        shown.append(static_cast<std::size_t>(digits) - fraction->size(), '0');
    }
    return shown;
}

} // namespace bm::db
