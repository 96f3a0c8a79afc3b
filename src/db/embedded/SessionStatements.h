#pragma once

// The statements of scripts that set up the session rather than touch data, on the embedded
// engine: SET TRANSACTION, LOCK TABLE and ALTER SESSION. Each is taken where it changes nothing a
// query sees here, or where the engine does what it asks (the date format and the numeric
// characters go into the session's formats); a setting the engine cannot honour (a timestamp
// format, a language, another schema) is refused with the reason, never taken silently.

#include "db/embedded/SessionFormats.h"
#include "sql/SqlTokenizer.h"

#include <string>
#include <vector>

struct sqlite3;

namespace bm::db {

enum class SessionStatement {
    None,                // not one of these statements
    Done,                // taken
    ReadOnlyTransaction, // SET TRANSACTION READ ONLY: no changes until the transaction ends
    Transaction          // SET TRANSACTION of another kind
};

SessionStatement runSessionStatement(sqlite3 *db, const std::vector<bm::sql::Token> &tokens,
                                     const std::string &user, SessionFormats &formats);

} // namespace bm::db
