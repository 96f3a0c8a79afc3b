/*
 * Wraps Oracle client calls for one session. It turns return codes into warnings or AppErrors, and
 * it tells a lost connection apart from a rejected statement. enterCall, leaveCall and
 * abandonRunningCall share callMutex_: a call still running when abandoned marks the connection
 * lost and parks its thread for good. Statement prepares a text on the session, binds named values
 * as null-terminated strings, executes, and reads the row count. Its handle is released in the
 * destructor.
 */
#include "db/oracle/OracleConnection.h"

#include "db/core/Session.h"
#include "sql/AppError.h"
#include "sql/BindVariables.h"

#include <chrono>
#include <thread>

namespace bm::db {

using namespace oci;

// Codes listed here make check set lost and tell the user to log on again.
bool isConnectionLost(int code) {
    switch (code) {
    case 28:    // your session has been killed
    case 1012:  // not logged on
    case 1033:  // initialization or shutdown in progress
    case 1034:  // ORACLE not available
    case 1089:  // immediate shutdown in progress
    case 1092:  // instance terminated
    case 2396:  // exceeded maximum idle time
    case 3113:  // end-of-file on communication channel
    case 3114:  // not connected to ORACLE
    case 3135:  // connection lost contact
    case 12153: // not connected
    case 12537: // connection closed
    case 12547: // lost contact
    case 12570: // packet reader failure
    case 12583: // no reader
        return true;
    default:
        return false;
    }
}

// Adds advice for three log-on codes; any other text comes back unchanged.
std::string logonMessage(int code, const std::string &text) {
    switch (code) {
    case 12154:
        return text + " (the net service name is not in tnsnames.ora: check the name, and that "
                      "TNS_ADMIN names the folder holding tnsnames.ora; an Easy Connect string "
                      "host:port/service also works)";
    case 1017:
        return text + " (check the user name and the password; passwords are case-sensitive)";
    case 28000:
        return text + " (the database administrator can unlock the account)";
    default:
        return text;
    }
}

std::pair<int, std::string> OracleConnection::errorText(void *handle, ub4 type) const {
    sb4 code = 0;
    // With no handle, or when the error cannot be read, the answer is code 0 and a fixed text.
    OraText buffer[3072] = {};
    if (!handle ||
        f.OCIErrorGet(handle, 1, nullptr, &code, buffer, sizeof buffer, type) != kSuccess)
        return {0, "The Oracle client reported a failure without a message."};
    std::string text(reinterpret_cast<const char *>(buffer));
    // Trailing newlines, carriage returns and spaces are dropped, so "ORA-01017: ...\n" loses its
    // final newline.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    return {code, text};
}

void OracleConnection::checkInterrupted() const {
    // Interruption is tested first, so a cancelled call reports the cancellation even when the
    // connection is also lost.
    if (interrupted)
        throw cancelledError(kOracleSource);
    if (lost || !svc)
        throw AppError(kErrGeneral, kOracleSource,
                       "The connection to the database was lost. Log on again.");
}

void OracleConnection::enterCall() {
    const std::lock_guard lock(callMutex_);
    inCall_ = true;
}

void OracleConnection::leaveCall() {
    {
        const std::lock_guard lock(callMutex_);
        inCall_ = false;
        // The normal path returns here; only an abandoned call reaches the endless sleep below.
        if (!abandoned_)
            return;
    }
    // Given up while the call ran: the program has gone on without this thread and what it
    // was running, which may be gone; it waits here until the program ends.
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(24));
}

bool OracleConnection::abandonRunningCall() noexcept {
    const std::lock_guard lock(callMutex_);
    if (!inCall_)
        return false;
    // Setting lost as well makes every later checkInterrupted raise the lost-connection error.
    abandoned_ = true;
    lost = true;
    return true;
}

bool OracleConnection::serverGone() const {
    // A missing service context or a failed attribute read counts as not gone, so check reports
    // the error as a rejected statement.
    if (!svc)
        return false;
    void *server = nullptr;
    if (f.OCIAttrGet(svc, kHtypeSvcCtx, &server, nullptr, kAttrServer, err) != kSuccess || !server)
        return false;
    // Starts at 1, not kServerNotConnected, so the answer is true only when the read yields 0.
    ub4 status = 1;
    if (f.OCIAttrGet(server, kHtypeServer, &status, nullptr, kAttrServerStatus, err) != kSuccess)
        return false;
    return status == kServerNotConnected;
}

void OracleConnection::check(sword rc) {
    // A success with information still succeeds; its message is kept in warnings.
    if (rc == kSuccessWithInfo) {
        if (auto [code, text] = errorText(err, kHtypeError); !text.empty())
            warnings.push_back(std::move(text));
        return;
    }
    // kNoData and kNeedData pass: they end a fetch or ask for the next piece, and are not
    // failures.
    if (rc == kSuccess || rc == kNoData || rc == kNeedData)
        return;
    if (rc == kInvalidHandle)
        throw AppError(kErrGeneral, kOracleSource,
                       "The Oracle client was given an invalid handle.");
    const auto [code, text] = errorText(err, kHtypeError);
    // Code 1013 raises the same cancelled error as an interrupted call.
    if (code == 1013)
        throw cancelledError(kOracleSource);
    // Beyond the numbers known to mean a lost connection, the server's status tells.
    if (isConnectionLost(code) || serverGone()) {
        lost = true;
        throw AppError(kErrGeneral, kOracleSource,
                       text + "\nThe connection to the database was lost. Log on again.");
    }
    throw AppError(kErrStatementRejected, kOracleSource, text);
}

Statement::Statement(OracleConnection &c, std::string_view sql) : connection(c) {
    c.checkInterrupted();
    // A text of only blanks is refused before the client sees it.
    if (sql.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw AppError(kErrStatementRejected, kOracleSource, "The statement text is empty.");
    const sword rc =
        c.f.OCIStmtPrepare2(c.svc, &handle, c.err, reinterpret_cast<const OraText *>(sql.data()),
                            static_cast<ub4>(sql.size()), nullptr, 0, kNativeSyntax, kDefault);
    // A failed prepare releases any partial handle and nulls it, so the destructor does not
    // release it a second time, before check raises the error.
    if (rc != kSuccess && rc != kSuccessWithInfo) {
        if (handle)
            c.f.OCIStmtRelease(handle, c.err, nullptr, 0, kDefault);
        handle = nullptr;
        c.check(rc);
    }
    // The statement type read here is what isQuery tests in run.
    c.f.OCIAttrGet(handle, kHtypeStmt, &type_, nullptr, kAttrStmtType, c.err);
}

Statement::~Statement() {
    // Released on the client even after the connection was lost: the handle is the client's.
    if (handle)
        connection.f.OCIStmtRelease(handle, connection.err, nullptr, 0, kDefault);
}

void Statement::bind(const std::vector<std::string> &names, const BindValues &binds) {
    bound_.clear();
    bound_.reserve(names.size());
    for (const std::string &name : names) {
        const BindValue *value = nullptr;
        // The loop does not stop at a match, so when two given values share a key, the last one is
        // bound.
        for (const BindValue &given : binds)
            if (sql::bindKey(given.name) == sql::bindKey(name))
                value = &given;
        // A name with no value is skipped.
        if (!value)
            continue; // the server says which is missing (ORA-01008)
        // reserve above keeps emplace_back from moving earlier slots. The client holds the
        // addresses of each slot's value and indicator until the next bind, so those addresses
        // must not change.
        Bound &slot = bound_.emplace_back();
        slot.placeholder = ":" + name;
        // A null is bound as an empty string with indicator -1.
        if (value->kind == BindValue::Kind::Null)
            slot.indicator = kIndicatorNull;
        else if (value->kind == BindValue::Kind::Date)
            slot.value = sql::bindDate(value->value).value_or(value->value);
        else
            slot.value = value->value;
        OCIBind *handle = nullptr;
        // The length passed includes the terminating null that a null-terminated string bind
        // needs.
        connection.check(
            connection.f.OCIBindByName(this->handle, &handle, connection.err,
                                       reinterpret_cast<const OraText *>(slot.placeholder.data()),
                                       static_cast<sb4>(slot.placeholder.size()), slot.value.data(),
                                       static_cast<sb4>(slot.value.size() + 1), kTypeStr,
                                       &slot.indicator, nullptr, nullptr, 0, nullptr, kDefault));
    }
}

void Statement::run(ub4 iterations, ub4 mode) {
    connection.checkInterrupted();
    if (isQuery()) {
        // No rows ahead of the fetch: the array fetch asks for exactly the rows wanted.
        ub4 none = 0;
        connection.f.OCIAttrSet(handle, kHtypeStmt, &none, 0, kAttrPrefetchRows, connection.err);
    }
    connection.check(connection.serverCall([&] {
        return connection.f.OCIStmtExecute(connection.svc, handle, connection.err, iterations, 0,
                                           nullptr, nullptr, mode);
    }));
}

std::int64_t Statement::rowCount() const {
    ub4 rows = 0;
    connection.f.OCIAttrGet(handle, kHtypeStmt, &rows, nullptr, kAttrRowCount, connection.err);
    // The client's ub4 count is widened into the signed 64-bit result.
    return rows;
}

} // namespace bm::db
