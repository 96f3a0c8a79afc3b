#include "ResultSort.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>

namespace {

// A plain decimal's parts: its sign, its digits without leading zeros before the point, and the
// digits after it without trailing zeros; nullopt for anything else (an exponent, say).
struct Decimal {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
};

std::optional<Decimal> plainDecimal(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    Decimal d;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        d.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    d.whole = text.substr(0, point);
    d.fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (d.whole.empty() && d.fraction.empty())
        return std::nullopt;
    for (std::string_view part : {d.whole, d.fraction})
        for (const char c : part)
            if (c < '0' || c > '9')
                return std::nullopt;
    while (!d.whole.empty() && d.whole.front() == '0')
        d.whole.remove_prefix(1);
    while (!d.fraction.empty() && d.fraction.back() == '0')
        d.fraction.remove_suffix(1);
    if (d.whole.empty() && d.fraction.empty())
        d.negative = false; // -0 is 0
    return d;
}

int compareMagnitude(const Decimal &a, const Decimal &b) {
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int c = a.whole.compare(b.whole))
        return c < 0 ? -1 : 1;
    const int c = a.fraction.compare(b.fraction); // no trailing zeros: text order is value order
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A number read once for sorting: its plain decimal parts, or its double when it has an
// exponent.
struct NumberKey {
    std::optional<Decimal> decimal;
    double value = 0;
};

NumberKey numberKey(std::string_view text) {
    NumberKey key;
    key.decimal = plainDecimal(text);
    if (!key.decimal)
        key.value = std::strtod(std::string(text).c_str(), nullptr);
    return key;
}

int compareKeys(const NumberKey &a, const NumberKey &b) {
    if (a.decimal && b.decimal) {
        if (a.decimal->negative != b.decimal->negative)
            return a.decimal->negative ? -1 : 1;
        const int c = compareMagnitude(*a.decimal, *b.decimal);
        return a.decimal->negative ? -c : c;
    }
    const auto valueOf = [](const NumberKey &k) {
        if (!k.decimal)
            return k.value;
        std::string text = k.decimal->negative ? "-" : "";
        text.append(k.decimal->whole).append(".").append(k.decimal->fraction);
        return std::strtod(text.c_str(), nullptr);
    };
    const double p = valueOf(a), q = valueOf(b);
    return p < q ? -1 : p > q ? 1 : 0;
}

} // namespace

int compareNumberText(std::string_view a, std::string_view b) {
    // Written with an exponent: by the nearest double.
    return compareKeys(numberKey(a), numberKey(b));
}

namespace {

// A plain decimal of up to 19 digits before the point and 18 after it as one integer (the value
// times 10^18); nullopt for any other number.
std::optional<__int128> scaledKey(std::string_view text) {
    const auto d = plainDecimal(text);
    if (!d || d->whole.size() > 19 || d->fraction.size() > 18)
        return std::nullopt;
    __int128 value = 0;
    for (const char c : d->whole)
        value = value * 10 + (c - '0');
    for (std::size_t i = 0; i < 18; ++i)
        value = value * 10 + (i < d->fraction.size() ? d->fraction[i] - '0' : 0);
    return d->negative ? -value : value;
}

// Sorts the keyed rows, stable, and puts the NULL rows where Oracle puts them.
template <class Key, class Less>
std::vector<std::uint32_t> sortKeyed(std::vector<std::pair<Key, std::uint32_t>> &keyed,
                                     const std::vector<std::uint32_t> &nulls, bool descending,
                                     Less less) {
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        return descending ? less(b.first, a.first) : less(a.first, b.first);
    });
    std::vector<std::uint32_t> order;
    order.reserve(keyed.size() + nulls.size());
    // Oracle's defaults: NULLS LAST going up, NULLS FIRST going down.
    if (descending)
        order.insert(order.end(), nulls.begin(), nulls.end());
    for (const auto &entry : keyed)
        order.push_back(entry.second);
    if (!descending)
        order.insert(order.end(), nulls.begin(), nulls.end());
    return order;
}

} // namespace

std::vector<std::uint32_t> sortedRows(const bm::db::Recordset &rows, std::size_t count, int field,
                                      SortDirection direction) {
    count = std::min(count, rows.recordCount());
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    if (direction == SortDirection::None)
        return order;
    const bool descending = direction == SortDirection::Descending;
    std::vector<std::uint32_t> nulls;
    const bool numeric = rows.fieldType(field) == bm::db::FieldType::Numeric;
    if (numeric) {
        // Most numbers fit one integer key, read once; the rows sort beside their keys.
        std::vector<std::pair<__int128, std::uint32_t>> scaled;
        scaled.reserve(count);
        bool allScaled = true;
        for (std::size_t row = 0; row < count && allScaled; ++row) {
            const auto cell = rows.cell(row, field);
            if (!cell) {
                nulls.push_back(static_cast<std::uint32_t>(row));
                continue;
            }
            const auto key = scaledKey(*cell);
            if (key)
                scaled.push_back({*key, static_cast<std::uint32_t>(row)});
            else
                allScaled = false;
        }
        if (allScaled)
            return sortKeyed(scaled, nulls, descending,
                             [](__int128 a, __int128 b) { return a < b; });
        nulls.clear();
        std::vector<std::pair<NumberKey, std::uint32_t>> keyed;
        keyed.reserve(count);
        for (std::size_t row = 0; row < count; ++row) {
            const auto cell = rows.cell(row, field);
            if (cell)
                keyed.push_back({numberKey(*cell), static_cast<std::uint32_t>(row)});
            else
                nulls.push_back(static_cast<std::uint32_t>(row));
        }
        return sortKeyed(keyed, nulls, descending, [](const NumberKey &a, const NumberKey &b) {
            return compareKeys(a, b) < 0;
        });
    }
    std::vector<std::pair<std::string_view, std::uint32_t>> keyed;
    keyed.reserve(count);
    for (std::size_t row = 0; row < count; ++row) {
        const auto cell = rows.cell(row, field);
        if (cell)
            keyed.push_back({*cell, static_cast<std::uint32_t>(row)});
        else
            nulls.push_back(static_cast<std::uint32_t>(row));
    }
    // Bytes of UTF-8: the characters' code order, Oracle's binary sort.
    return sortKeyed(keyed, nulls, descending,
                     [](std::string_view a, std::string_view b) { return a < b; });
}
