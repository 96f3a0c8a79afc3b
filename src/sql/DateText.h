#pragma once

// Dates as the program writes them: "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", and, where a fraction
// of a second may follow, "YYYY-MM-DD HH:MM:SS.fff…". Read back into their parts, checked to be
// a real day and time.

#include <optional>
#include <string_view>

namespace bm::sql {

struct DateText {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
    bool hasTime = false;
};

std::optional<DateText> readDateText(std::string_view text, bool fractionAllowed);

} // namespace bm::sql
