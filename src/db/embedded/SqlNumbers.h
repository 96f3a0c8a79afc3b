#pragma once

// Numbers between SQLite's values and the engine's exact decimals: what an SQL function reads
// as a NUMBER argument, and how it answers one.

#include "db/embedded/OracleNumber.h"

#include <optional>
#include <sqlite3.h>

namespace bm::db {

// A NUMBER argument: nothing for null (and ''), text read as Oracle reads a number; text that
// is no number raises ORA-01722 (as a NumberError).
std::optional<OracleNumber> numberArgument(sqlite3_value *v);

// The number as SQLite carries it: a 64-bit integer when whole, a double when its shortest
// text is the number; past Oracle's range ORA-01426, otherwise the engine's "cannot hold".
void resultNumber(sqlite3_context *ctx, const OracleNumber &n);

// A number computed in binary (a root, a power, a logarithm), to 15 significant digits: every
// digit shown then agrees with Oracle's exact answer, which the double's further digits need not.
void resultBinaryNumber(sqlite3_context *ctx, double value);

} // namespace bm::db
