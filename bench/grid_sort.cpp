// Sorting a result by a column heading: 1,000,000 rows by a number, a text and a date column,
// each way (target: under 1 s each).

#include "query/ResultSort.h"

#include <QElapsedTimer>
#include <cstdio>
#include <random>
#include <string>

int main() {
    constexpr std::size_t kRows = 1000000;
    bm::db::Recordset rows({{"N", bm::db::FieldType::Numeric},
                            {"T", bm::db::FieldType::Text},
                            {"D", bm::db::FieldType::Date}});
    std::mt19937 random(7);
    std::uniform_int_distribution<int> number(-1000000, 1000000);
    std::uniform_int_distribution<int> letter('a', 'z');
    for (std::size_t i = 0; i < kRows; ++i) {
        if (i % 50 == 0) {
            rows.appendNull(0);
        } else {
            const int n = number(random);
            rows.appendCell(0, std::to_string(n / 100) + "." + std::to_string(std::abs(n % 100)));
        }
        std::string text(12, ' ');
        for (char &c : text)
            c = static_cast<char>(letter(random));
        rows.appendCell(1, text);
        char date[32];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d 00:00:00", 1950 + number(random) % 70 + 70,
                      1 + std::abs(number(random)) % 12, 1 + std::abs(number(random)) % 28);
        rows.appendCell(2, date);
        rows.endRow();
    }
    const char *names[] = {"number", "text", "date"};
    for (int field = 0; field < 3; ++field) {
        for (const SortDirection direction :
             {SortDirection::Ascending, SortDirection::Descending}) {
            QElapsedTimer clock;
            clock.start();
            const auto order = sortedRows(rows, kRows, field, direction);
            std::printf("sort %zu rows by the %-6s column, %-10s: %6.0f ms (target < 1000 ms)\n",
                        order.size(), names[field],
                        direction == SortDirection::Ascending ? "ascending" : "descending",
                        clock.nsecsElapsed() / 1e6);
        }
    }
    return 0;
}
