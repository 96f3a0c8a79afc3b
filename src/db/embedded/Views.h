#pragma once

// CREATE [OR REPLACE] [[NO]FORCE] [[NON]EDITIONABLE] VIEW … [WITH READ ONLY | WITH CHECK OPTION
// [CONSTRAINT name]] on the embedded engine. A view replaced keeps its old definition when the
// new one fails. Rows change through a simple view (see ViewChanges.h); a read-only view refuses
// changes as Oracle does (ORA-42399), any other view with ORA-01732.

#include "db/embedded/OracleDialect.h"

#include <functional>
#include <string>
#include <vector>

struct sqlite3;

namespace bm::db {

// Runs the statement when it creates a view; false for any other. oracleMessage words the
// engine's failures as Oracle's.
bool runCreateView(sqlite3 *db, const std::vector<Token> &tokens, const DialectContext &context,
                   const std::function<std::string(const std::string &)> &oracleMessage);

// The message for a change refused on the view (SQLite: "cannot modify V because it is a
// view"), from the view's definition.
std::string viewChangeRefusal(sqlite3 *db, const std::string &view);

} // namespace bm::db
