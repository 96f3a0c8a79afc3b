#pragma once

// Oracle's synonyms on the embedded engine: CREATE [OR REPLACE] [PUBLIC] SYNONYM s FOR
// [schema.]object and DROP [PUBLIC] SYNONYM s [FORCE], for the tables and views of the
// session's own schema (the only one the engine holds). A synonym is kept as a view over its
// object whose text after AS starts with a mark, /*BM$SYNONYM [PUBLIC] FOR "OBJECT"*/, so that
// queries and writes through it reach the object and the dictionary tells it from a view:
// USER_SYNONYMS, ALL_SYNONYMS (public ones owned by PUBLIC) and USER_OBJECTS show it; USER_VIEWS
// and USER_TAB_COLUMNS do not.

#include "sql/SqlTokenizer.h"

#include <string>
#include <vector>

struct sqlite3;

namespace bm::db {

// Conditions on the text m.sql of a row m of sqlite_master that is a view: a synonym's, and a
// public synonym's.
inline constexpr const char *kIsSynonymView = "m.sql LIKE '%AS /*BM$SYNONYM %'";
inline constexpr const char *kIsPublicSynonymView = "m.sql LIKE '%AS /*BM$SYNONYM PUBLIC %'";

class Synonyms {
public:
    Synonyms(sqlite3 *db, std::string owner) : db_(db), owner_(std::move(owner)) {}

    void installViews();
    // Runs CREATE … SYNONYM and DROP … SYNONYM; false for any other statement.
    bool run(const std::vector<bm::sql::Token> &tokens);

private:
    void create(const std::vector<const bm::sql::Token *> &w, std::size_t at, bool replace,
                bool isPublic);
    void drop(const std::vector<const bm::sql::Token *> &w, std::size_t at, bool isPublic);

    sqlite3 *db_;
    std::string owner_;
};

} // namespace bm::db
