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

std::vector<std::string> readServerOutput(OracleConnection &c) {
    Statement statement(c, "BEGIN DBMS_OUTPUT.GET_LINES(:lines, :numlines); END;");
    std::vector<char> lines(kLinesPerCall * kLineRoom);
    std::vector<sb2> indicators(kLinesPerCall);
    std::vector<ub2> lengths(kLinesPerCall);
    ub4 filled = 0; // elements the call filled (none going in)
    sb4 wanted = 0; // in: lines asked for; out: lines given
    OCIBind *linesBind = nullptr, *countBind = nullptr;
    // The lines as a PL/SQL table bound as an array of strings.
    const char linesName[] = ":lines", countName[] = ":numlines";
    c.check(c.f.OCIBindByName(statement.handle, &linesBind, c.err,
                              reinterpret_cast<const OraText *>(linesName), sizeof linesName - 1,
                              lines.data(), sb4(kLineRoom), kTypeStr, indicators.data(),
                              lengths.data(), nullptr, kLinesPerCall, &filled, kDefault));
    c.check(c.f.OCIBindByName(statement.handle, &countBind, c.err,
                              reinterpret_cast<const OraText *>(countName), sizeof countName - 1,
                              &wanted, sizeof wanted, kTypeInt, nullptr, nullptr, nullptr, 0,
                              nullptr, kDefault));
    std::vector<std::string> read;
    do {
        wanted = sb4(kLinesPerCall);
        filled = 0;
        statement.run(1, kDefault);
        const std::size_t given =
            std::min<std::size_t>(std::size_t(std::max(wanted, 0)), kLinesPerCall);
        for (std::size_t i = 0; i < given; ++i) {
            const char *line = lines.data() + i * kLineRoom;
            if (indicators[i] == kIndicatorNull)
                read.emplace_back(); // PUT_LINE(NULL) writes an empty line
            else
                read.emplace_back(line, strnlen(line, kLineRoom));
        }
        // A full array: more lines may wait.
    } while (wanted == sb4(kLinesPerCall));
    return read;
}

} // namespace bm::db
