#pragma once

// COMMENT ON TABLE and COMMENT ON COLUMN on the embedded engine, kept in the table BM$COMMENTS of
// the database file (made with the first comment), and the dictionary views that show them:
// USER_TAB_COMMENTS, USER_COL_COMMENTS and their ALL_ forms with OWNER.

#include "sql/SqlTokenizer.h"

#include <string>
#include <vector>

struct sqlite3;

namespace bm::db {

class Comments {
public:
    Comments(sqlite3 *db, std::string owner) : db_(db), owner_(std::move(owner)) {}

    // The views, over the table when there is one.
    void installViews();
    // Runs COMMENT ON …; false for any other statement.
    bool run(const std::vector<bm::sql::Token> &tokens);

private:
    sqlite3 *db_;
    std::string owner_;
};

} // namespace bm::db
