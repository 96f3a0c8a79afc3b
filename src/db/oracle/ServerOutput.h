#pragma once

// The server's output of PL/SQL (DBMS_OUTPUT): switched on for the session, and its lines read
// in arrays of many lines per round trip.

#include "db/oracle/OracleConnection.h"

#include <string>
#include <vector>

namespace bm::db {

// Switches the session's buffer on (without a size limit) or off.
void enableServerOutput(OracleConnection &connection, bool on);

// Reads the lines waiting in the session's buffer. Made once while the output is on: the
// statement that reads them is prepared and bound once, its buffers kept, since it runs after
// every statement. It must go before its connection closes.
class ServerOutputReader {
public:
    explicit ServerOutputReader(OracleConnection &connection);
    // Every line waiting; the buffer is empty afterwards.
    std::vector<std::string> read();

private:
    Statement statement_;
    std::vector<char> lines_;
    std::vector<oci::sb2> indicators_;
    std::vector<oci::ub2> lengths_;
    oci::ub4 filled_ = 0; // elements the call filled (none going in)
    oci::sb4 wanted_ = 0; // in: lines asked for; out: lines given
};

} // namespace bm::db
