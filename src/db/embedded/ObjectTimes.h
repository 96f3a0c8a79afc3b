#pragma once

// When each object of the schema was made and last changed by DDL, as USER_OBJECTS shows them
// (CREATED, LAST_DDL_TIME). SQLite keeps no such times, so the engine keeps them in the table
// BM$OBJECT_TIMES of the database file, made with the first DDL statement it runs there.
// Objects made before that, or by another program, have no times.

#include "sql/SqlTokenizer.h"

struct sqlite3;

namespace bm::db {

// BM_OBJECT_TIME(type, name, which): the time the object was made (which 0) or last changed by
// DDL (1), or null; BM_VIEW_STATUS(name): VALID when the view can be read, else INVALID.
void registerObjectTimeFunctions(sqlite3 *db);

class ObjectTimes {
public:
    explicit ObjectTimes(sqlite3 *db) : db_(db) {}

    // After a statement succeeded: the times of the object it made, changed, renamed or
    // dropped, when it is DDL of a table, view, index, sequence, trigger or synonym.
    void note(const std::vector<bm::sql::Token> &tokens);

private:
    void ensureTable();

    sqlite3 *db_;
    bool tableKnown_ = false;
};

} // namespace bm::db
