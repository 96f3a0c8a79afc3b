#pragma once

// The server's output of PL/SQL (DBMS_OUTPUT): switched on for the session, and its lines read
// in arrays of many lines per round trip.

#include "db/oracle/OracleConnection.h"

#include <string>
#include <vector>

namespace bm::db {

// Switches the session's buffer on (without a size limit) or off.
void enableServerOutput(OracleConnection &connection, bool on);
// Every line waiting in the session's buffer; it is empty afterwards.
std::vector<std::string> readServerOutput(OracleConnection &connection);

} // namespace bm::db
