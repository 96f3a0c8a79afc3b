#include "db/oracle/ServerOutput.h"

#include <cstring>

namespace bm::db {

using namespace oci;

namespace {

// Lines per round trip, and the room of one: a line holds up to 32,767 bytes.
constexpr ub4 kLinesPerCall = 50;
constexpr std::size_t kLineRoom = 32767 + 1;

} // namespace

void enableServerOutput(OracleConnection &connection, bool on) {
    Statement statement(connection, on ? "BEGIN DBMS_OUTPUT.ENABLE(NULL); END;"
                                       : "BEGIN DBMS_OUTPUT.DISABLE; END;");
    statement.run(1, kDefault); // changes no data: nothing to commit
}

ServerOutputReader::ServerOutputReader(OracleConnection &c)
    : statement_(c, "BEGIN DBMS_OUTPUT.GET_LINES(:lines, :numlines); END;"),
      lines_(kLinesPerCall * kLineRoom), indicators_(kLinesPerCall), lengths_(kLinesPerCall) {
    OCIBind *linesBind = nullptr, *countBind = nullptr;
    // The lines as a PL/SQL table bound as an array of strings.
    const char linesName[] = ":lines", countName[] = ":numlines";
    c.check(c.f.OCIBindByName(statement_.handle, &linesBind, c.err,
                              reinterpret_cast<const OraText *>(linesName), sizeof linesName - 1,
                              lines_.data(), sb4(kLineRoom), kTypeStr, indicators_.data(),
                              lengths_.data(), nullptr, kLinesPerCall, &filled_, kDefault));
    c.check(c.f.OCIBindByName(statement_.handle, &countBind, c.err,
                              reinterpret_cast<const OraText *>(countName), sizeof countName - 1,
                              &wanted_, sizeof wanted_, kTypeInt, nullptr, nullptr, nullptr, 0,
                              nullptr, kDefault));
}

std::vector<std::string> ServerOutputReader::read() {
    std::vector<std::string> read;
    do {
        wanted_ = sb4(kLinesPerCall);
        filled_ = 0;
        statement_.run(1, kDefault);
        const std::size_t given =
            std::min<std::size_t>(std::size_t(std::max(wanted_, 0)), kLinesPerCall);
        for (std::size_t i = 0; i < given; ++i) {
            const char *line = lines_.data() + i * kLineRoom;
            if (indicators_[i] == kIndicatorNull)
                read.emplace_back(); // PUT_LINE(NULL) writes an empty line
            else
                read.emplace_back(line, strnlen(line, kLineRoom));
        }
        // A full array: more lines may wait.
    } while (wanted_ == sb4(kLinesPerCall));
    return read;
}

} // namespace bm::db
