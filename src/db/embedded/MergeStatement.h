#pragma once

// Oracle's MERGE INTO target [alias] USING source [alias] ON (condition)
//   WHEN MATCHED THEN UPDATE SET … [WHERE …] [DELETE WHERE …]
//   WHEN NOT MATCHED THEN INSERT [(columns)] VALUES (…) [WHERE …]
// read into the statements the engine runs for it, in Oracle's dialect: a check that no target
// row is matched twice (ORA-30926), an UPDATE … FROM of the matched rows, an INSERT … SELECT of
// the source rows with no match, and a DELETE of updated rows. The session runs them as one
// statement.

#include "sql/SqlTokenizer.h"

#include <string>
#include <vector>

namespace bm::db {

struct MergePlan {
    std::string target;      // the table, as written
    std::string doubleMatch; // a query counting target rows that more than one source row meets
    std::string update;      // empty without WHEN MATCHED
    std::string insert;      // empty without WHEN NOT MATCHED
    // DELETE WHERE: the text before and after the bound on the rows that were there before the
    // INSERT ("… ROWID <= " bound " AND …"); empty without it.
    std::string deleteBefore, deleteAfter;
};

// Raises kErrStatementRejected, with Oracle's error, for a MERGE it cannot read; false for any
// other statement.
bool planMerge(const std::vector<bm::sql::Token> &tokens, MergePlan &plan);

} // namespace bm::db
