#pragma once

// Oracle's multitable INSERT:
//   INSERT ALL INTO t [(columns)] [VALUES (…)] … subquery
//   INSERT ALL | FIRST WHEN condition THEN INTO … [WHEN …] [ELSE INTO …] subquery
// read into the statements the engine runs for it, in Oracle's dialect: the subquery's rows
// kept once in a temporary table (so that it is read once, as Oracle reads it), then one
// INSERT … SELECT from it for each INTO, with the conditions that choose its rows (FIRST: the
// first condition that holds; ELSE: none holds).

#include "sql/SqlTokenizer.h"

#include <string>
#include <vector>

namespace bm::db {

struct MultitableInsertPlan {
    std::string rows;                 // the subquery, whose rows go in the temporary table
    std::vector<std::string> inserts; // each reads the table named kMultitableRows
};

inline constexpr const char *kMultitableRows = "BM$INSERT_ROWS";

// False for any other statement; raises kErrStatementRejected for one it cannot read.
bool planMultitableInsert(const std::vector<bm::sql::Token> &tokens, MultitableInsertPlan &plan);

} // namespace bm::db
