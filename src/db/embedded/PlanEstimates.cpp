#include "db/embedded/PlanEstimates.h"

#include <algorithm>
#include <cmath>
#include <sqlite3.h>

namespace bm::db {

namespace {

constexpr double kRowsPerBlock = 100;
constexpr double kEqualityShare = 0.01; // an equality search on a key that is not unique
constexpr double kRangeShare = 0.05;    // a range search

double blocks(double rows) {
    return std::ceil(rows / kRowsPerBlock);
}

// The first value of the statement's first row; -1 when there is none. The table's name, when
// given, is bound to its one parameter.
double single(sqlite3 *db, const std::string &sql, const std::string *table = nullptr) {
    sqlite3_stmt *stmt = nullptr;
    double value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        if (table)
            sqlite3_bind_text(stmt, 1, table->c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
            value = sqlite3_column_double(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return value;
}

} // namespace

double estimatedTableRows(sqlite3 *db, const std::string &table) {
    // ANALYZE's count: the first figure of any of the table's rows in sqlite_stat1.
    const double analysed = single(
        db,
        "SELECT CAST(stat AS INTEGER) FROM main.sqlite_stat1 WHERE tbl = ? COLLATE NOCASE LIMIT 1",
        &table);
    if (analysed >= 0)
        return analysed;
    std::string quoted = "\"";
    for (const char c : table)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    // The highest row number costs one look down the table's tree; a table without row numbers
    // is counted.
    const double highest = single(db, "SELECT MAX(rowid) FROM main." + quoted);
    if (highest >= 0)
        return highest;
    const double counted = single(db, "SELECT COUNT(*) FROM main." + quoted);
    return std::max(0.0, counted);
}

PlanFigures estimateStep(const std::string &operation, const std::string &options, double tableRows,
                         const std::vector<PlanFigures> &children, bool rangeSearch) {
    PlanFigures sum;
    for (const PlanFigures &child : children) {
        sum.cost += child.cost;
        sum.rows += child.rows;
    }
    const PlanFigures first = children.empty() ? PlanFigures{} : children.front();
    PlanFigures step;
    if (operation == "TABLE ACCESS" && options == "FULL") {
        // Every block read; the subqueries under it run once.
        step = {2 + blocks(tableRows) + sum.cost, std::max(1.0, tableRows)};
    } else if (operation == "TABLE ACCESS" && options == "BY ROWID") {
        step = {1, 1};
    } else if (operation == "TABLE ACCESS") {
        // By index row id: one block for each row the index finds.
        step = {first.cost + first.rows, first.rows};
    } else if (operation == "INDEX" && options == "UNIQUE SCAN") {
        step = {1, 1};
    } else if (operation == "INDEX" && options == "RANGE SCAN") {
        const double share = rangeSearch ? kRangeShare : kEqualityShare;
        const double rows = std::max(1.0, std::ceil(tableRows * share));
        step = {1 + blocks(rows), rows};
    } else if (operation == "INDEX") {
        step = {1 + blocks(tableRows / 2), std::max(1.0, tableRows)};
    } else if (operation == "NESTED LOOPS" && children.size() == 2) {
        // The inner step runs once for each outer row.
        const PlanFigures &inner = children[1];
        step = {first.cost + first.rows * inner.cost, std::max(1.0, first.rows * inner.rows)};
    } else if (operation == "SORT" && (options == "GROUP BY" || options == "UNIQUE")) {
        const double rows = std::max(1.0, std::ceil(first.rows * 0.1));
        step = {first.cost + blocks(first.rows), rows};
    } else if (operation == "SORT") {
        step = {first.cost + blocks(first.rows), std::max(1.0, first.rows)};
    } else if (operation == "FAST DUAL") {
        step = {2, 1};
    } else if (operation == "FILTER") {
        step = {sum.cost, std::max(1.0, first.rows)};
    } else if (operation == "INTERSECTION" || operation == "MINUS") {
        step = {sum.cost, std::max(1.0, first.rows)};
    } else {
        // Views, unions, the statement itself: what is under them.
        step = {sum.cost, std::max(1.0, sum.rows)};
    }
    step.cost = std::max(1.0, std::ceil(step.cost));
    step.rows = std::ceil(step.rows);
    return step;
}

} // namespace bm::db
