#pragma once

// One open database session of an engine (embedded or Oracle). Failures raise bm::AppError:
// kErrStatementRejected when the database refuses the statement, kErrGeneral otherwise.

#include "db/core/Recordset.h"
#include "sql/AppError.h"
#include "sql/SqlTokenizer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bm::db {

// The value of a bind variable: its placeholder's name (without the colon, any case), what it
// holds, and as what it is given. Numbers and dates are text as the user typed them (a date as
// YYYY-MM-DD [HH24:MI:SS]); NULL holds nothing.
struct BindValue {
    enum class Kind { Text, Number, Date, Null };
    std::string name;
    Kind kind = Kind::Text;
    std::string value;
};
using BindValues = std::vector<BindValue>;

// An open statement whose rows are fetched in batches.
class Cursor {
public:
    virtual ~Cursor() = default;
    // The result's fields; none for a statement that returns no rows.
    virtual const std::vector<Field> &fields() const = 0;
    // Appends up to maxRows further rows to the recordset (made from fields()); false once the
    // end of the data has been reached.
    virtual bool fetch(Recordset &into, std::size_t maxRows) = 0;
};

class Session {
public:
    virtual ~Session() = default;

    virtual bool isOpen() const = 0;
    virtual void close() noexcept = 0;
    // True when the database takes no changes (a file opened read-only).
    virtual bool readOnly() const { return false; }
    // Runs one statement for its effect; returns the rows it changed. With autocommit (the
    // default) its changes are committed when it succeeds.
    virtual std::int64_t execute(std::string_view sql) = 0;
    // Runs one statement and returns its cursor, before any row is fetched.
    virtual std::unique_ptr<Cursor> open(std::string_view sql) = 0;
    // The same with the statement's tokens as the splitter read them (offsets into sql), so
    // that an engine that reads statements need not read it again. Tokens that do not cover
    // sql exactly are ignored.
    virtual std::int64_t execute(std::string_view sql, const std::vector<sql::Token> &) {
        return execute(sql);
    }
    virtual std::unique_ptr<Cursor> open(std::string_view sql, const std::vector<sql::Token> &) {
        return open(sql);
    }
    // The same with values for the statement's placeholders (see bm::sql::bindNames); a
    // placeholder left without one fails the statement with ORA-01008.
    virtual std::int64_t execute(std::string_view sql, const std::vector<sql::Token> &tokens,
                                 const BindValues &binds) = 0;
    virtual std::unique_ptr<Cursor>
    open(std::string_view sql, const std::vector<sql::Token> &tokens, const BindValues &binds) = 0;
    // Stops what the session is running, from any thread: the statement fails with
    // "ORA-01013: user requested cancel of current operation", and so does every statement
    // after it until clearInterrupt().
    virtual void interrupt() noexcept = 0;
    virtual void clearInterrupt() noexcept = 0;
    // From any thread, when a cancel was not answered (a dead network can keep the server's
    // answer from ever coming): gives up the call that waits for the server. The session is
    // lost from then on, and the thread in the call never comes back from it; the session must
    // be let go without being closed or destroyed. False when no call waits (nothing is
    // given up); an engine whose calls always answer a cancel never gives one up.
    virtual bool abandonRunningCall() noexcept { return false; }
    // True while the running statement waits for a lock that another program holds.
    virtual bool waitingForLock() const noexcept { return false; }

    // What the database said of statements that succeeded all the same (a view created with
    // errors, a password about to expire), since this was last asked; each said once.
    virtual std::vector<std::string> takeWarnings() { return {}; }

    // The server's output (DBMS_OUTPUT) switched on or off; false when the engine has none to
    // give (the embedded engine runs no PL/SQL). Switching it off drops lines not yet read.
    virtual bool setServerOutput(bool on) { return !on; }
    // The lines PL/SQL wrote since this was last asked, read from the server; none while the
    // output is off.
    virtual std::vector<std::string> takeServerOutput() { return {}; }

    // Manual commit: changes wait for commit() or rollback() (or COMMIT and ROLLBACK in SQL);
    // DDL commits them first, as Oracle's does. Turning autocommit back on commits them.
    virtual void setAutoCommit(bool on) = 0;
    virtual bool autoCommit() const noexcept = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // True while changes wait for a commit; readable from any thread.
    virtual bool hasUncommittedChanges() const noexcept = 0;

    // Runs one statement and fetches its whole result; maxRecords > 0 stops after that many
    // rows. A statement without a result gives a recordset with no fields.
    std::unique_ptr<Recordset> query(std::string_view sql, std::int32_t maxRecords);
};

// Fetches a whole result through a cursor, at most maxRecords rows when that is above 0.
std::unique_ptr<Recordset> fetchAll(Cursor &cursor, std::int32_t maxRecords);

// The text of the error a cancelled statement raises.
inline constexpr const char *kCancelledMessage =
    "ORA-01013: user requested cancel of current operation";

// The error a cancelled statement raises.
inline AppError cancelledError(std::string source) {
    return AppError(kErrGeneral, std::move(source), kCancelledMessage, ErrorReason::Cancelled);
}

// How long a statement waits for a lock another program holds. The background worker waits
// until it gets the lock or is cancelled; any other thread gives up after a few seconds, so that
// it never hangs on another program.
void setWaitForLocksWithoutLimit(bool withoutLimit);
bool waitsForLocksWithoutLimit();

} // namespace bm::db
