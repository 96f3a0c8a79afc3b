#pragma once

// The order of a result's rows sorted by one column, as Oracle's ORDER BY gives it: numbers by
// value, dates by date, text by its characters' codes (Oracle's binary sort); NULLs last going
// up and first going down. Stable: equal values keep the order the database returned.

#include "db/core/Recordset.h"

#include <cstdint>
#include <string_view>
#include <vector>

enum class SortDirection { None, Ascending, Descending };

// The row numbers (0-based) of the first rows of the recordset in sorted order.
std::vector<std::uint32_t> sortedRows(const bm::db::Recordset &rows, std::size_t count, int field,
                                      SortDirection direction);

// Compares two numbers written as text (plain decimals such as -12.50, or with an exponent):
// negative, zero or positive as a is less than, equal to or greater than b.
int compareNumberText(std::string_view a, std::string_view b);
