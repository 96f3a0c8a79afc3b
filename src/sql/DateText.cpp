/*
 * Reads a date as the program writes it into a DateText. It accepts ten characters YYYY-MM-DD, or
 * nineteen with " HH:MM:SS" after them. Longer text is accepted only when fractionAllowed, and
 * then a dot and digits add to second. Any other shape, a non-digit field, or an impossible day or
 * time gives nothing.
 */
#include "sql/DateText.h"

namespace bm::sql {

std::optional<DateText> readDateText(std::string_view text, bool fractionAllowed) {
    // Gives the digits at [at, at+length) as a number, or -1 when one is missing or is no digit,
    // so every range check below also rejects a malformed field.
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (i >= text.size() || text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    // Lengths 11 to 18 can hold neither form; this check also keeps every fixed index read below
    // inside the text.
    if (text.size() != 10 && (text.size() < 19 || (text.size() > 19 && !fractionAllowed)))
        return std::nullopt;
    DateText date;
    date.year = number(0, 4);
    date.month = number(5, 2);
    date.day = number(8, 2);
    if (text[4] != '-' || text[7] != '-' || date.year < 1 || date.month < 1 || date.month > 12 ||
        date.day < 1)
        return std::nullopt;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    // February gets a day more in a leap year: 2024-02-29 passes, but 1900-02-29 fails because
    // 1900 is divisible by 100 and not by 400.
    if (date.day > kDays[date.month - 1] + (date.month == 2 && leap))
        return std::nullopt;
    if (text.size() == 10)
        return date;
    date.hasTime = true;
    date.hour = number(11, 2);
    date.minute = number(14, 2);
    const int seconds = number(17, 2);
    if (text[10] != ' ' || text[13] != ':' || text[16] != ':' || date.hour < 0 || date.hour > 23 ||
        date.minute < 0 || date.minute > 59 || seconds < 0 || seconds > 59)
        return std::nullopt;
    date.second = seconds;
    if (text.size() > 19) {
        if (text[19] != '.' || text.size() == 20)
            return std::nullopt;
        double scale = 0.1;
        // Each digit after the dot weighs a tenth of the one before, so ":05.25" gives 5 + 0.2 +
        // 0.05 = 5.25 seconds; a dot with no digit after it was rejected above.
        for (std::size_t i = 20; i < text.size(); ++i, scale /= 10) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            date.second += (text[i] - '0') * scale;
        }
    }
    return date;
}

} // namespace bm::sql
