#pragma once

// The cost and cardinality the embedded engine's plans show. SQLite's plan names the steps but
// gives no figures, so they are estimated as an optimizer without statistics would: a table's
// rows from its size, a fixed share of them for an index search, and each step's figures from
// those of the steps under it. Cost counts blocks read, about a hundred rows to a block.

#include <string>
#include <vector>

struct sqlite3;

namespace bm::db {

struct PlanFigures {
    double cost = 0;
    double rows = 0; // cardinality
};

// The rows of a table, read cheaply (SQLite's statistics where ANALYZE made them, else the
// highest row number); 0 for what is not a table of the file.
double estimatedTableRows(sqlite3 *db, const std::string &table);

// A step's figures from its operation and options ("TABLE ACCESS" "FULL", "INDEX" "UNIQUE
// SCAN", "NESTED LOOPS", …), the rows of the table it reads (when it reads one), the figures
// of the steps under it, in order, and whether an index search compares a range.
PlanFigures estimateStep(const std::string &operation, const std::string &options, double tableRows,
                         const std::vector<PlanFigures> &children, bool rangeSearch = false);

} // namespace bm::db
