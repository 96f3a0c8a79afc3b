/*
 * Sends each database call to one Session, whose engine chooseEngine picks, and serialises the
 * calls with the turn_ timed mutex. open builds the session from the parsed connection string. On
 * any exit from open, the string is replaced by its password-free form. close interrupts the
 * session before taking the turn, so a running call ends and gives the turn up. Cursors are
 * wrapped so that each fetch, and the statement's end, also take the turn. The interrupt, waiting
 * and uncommitted-change queries read the session without the turn.
 */
#include "db/Connection.h"

#include "db/core/ConnectionString.h"
#include "db/embedded/EmbeddedSession.h"
#include "db/embedded/SampleDatabase.h"
#include "db/embedded/TemporarySpace.h"
#include "db/oracle/OracleSession.h"
#include "settings/ProgramSettings.h"
#include "sql/AppError.h"

#include <strings.h>

namespace bm::db {

namespace {

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    // Compares the last suffix.size() bytes, ignoring ASCII case: "Data.SQLite" ends with
    // ".sqlite". A text shorter than the suffix never matches.
    return text.size() >= suffix.size() && strncasecmp(text.data() + text.size() - suffix.size(),
                                                       suffix.data(), suffix.size()) == 0;
}

} // namespace

EngineKind chooseEngine(std::string_view dataSource) {
    // Exactly four characters, in any case: "Demo" opens the sample, while "demo2" falls through
    // to Oracle.
    if (dataSource.size() == 4 && strncasecmp(dataSource.data(), "demo", 4) == 0)
        return EngineKind::Sample;
    // "file:" must be lower case at the start; the extensions match in any case, so
    // "C:/x/Sales.DB" is a File.
    if (dataSource.rfind("file:", 0) == 0 || endsWithNoCase(dataSource, ".db") ||
        endsWithNoCase(dataSource, ".sqlite") || endsWithNoCase(dataSource, ".sqlite3"))
        return EngineKind::File;
    return EngineKind::Oracle;
}

void Connection::open(const SampleSource &sample) {
    // An open connection is left as it is; otherwise a closed session is discarded first.
    if (state() == kStateOpen)
        return;
    session_.reset();
    ConnectionSettings settings = parseConnectionString(connectionString_);
    // The password is needed only until the engine has opened or failed; then no copy is kept.
    struct ForgetPassword {
        std::string &connectionString;
        std::string &password;
        ~ForgetPassword() {
            std::string kept = withoutPassword(connectionString);
            wipeSecret(connectionString);
            connectionString = std::move(kept);
            wipeSecret(password);
        }
    } forget{connectionString_, settings.password};
    // The temporary files an embedded statement may fill: [Results] TempSpaceLimitMB, in MB.
    const qulonglong tempSpaceMB =
        programSettings()->value("Results/TempSpaceLimitMB", 0).toULongLong();
    // Megabytes to bytes: 64 becomes 64 << 20 = 67108864, and 0 stays 0.
    setTemporarySpaceLimit(tempSpaceMB << 20);
    switch (chooseEngine(settings.dataSource)) {
    case EngineKind::Sample:
        ensureSampleDatabase(sample.path, sample.script);
        session_ = std::make_unique<EmbeddedSession>(sample.path, settings.userId);
        break;
    case EngineKind::File:
        session_ = std::make_unique<EmbeddedSession>(settings.dataSource, settings.userId);
        break;
    case EngineKind::Oracle:
        session_ = openOracleSession(settings);
        break;
    }
}

void Connection::close() noexcept {
    // Interrupted before taking the turn: a call in progress holds turn_, and the interrupt lets
    // it return so the lock can be had.
    if (session_)
        session_->interrupt();
    const std::lock_guard lock(turn_);
    if (session_)
        session_->close();
    session_.reset();
}

std::unique_lock<std::timed_mutex> Connection::turn() {
    std::unique_lock lock(turn_, std::defer_lock);
    // The worker thread has set waiting without limit and blocks here. Other threads try for 500
    // ms, then throw a Busy error with kBusyMessage.
    if (waitsForLocksWithoutLimit())
        lock.lock();
    else if (!lock.try_lock_for(std::chrono::milliseconds(500)))
        throw AppError(kErrGeneral, "Connection", kBusyMessage, ErrorReason::Busy);
    // Moved out to the caller, so the turn is held until the caller's local lock goes out of
    // scope.
    return lock;
}

void Connection::interrupt() noexcept {
    if (session_)
        session_->interrupt();
}

void Connection::clearInterrupt() noexcept {
    if (session_)
        session_->clearInterrupt();
}

bool Connection::abandonRunningCall() noexcept {
    return session_ && session_->abandonRunningCall();
}

bool Connection::waitingForLock() const noexcept {
    return session_ && session_->waitingForLock();
}

// A cursor whose fetches take their turn on the connection.
class TurnTakingCursor : public Cursor {
public:
    TurnTakingCursor(std::unique_ptr<Cursor> cursor, Connection &connection)
        : cursor_(std::move(cursor)), connection_(connection) {}
    ~TurnTakingCursor() override {
        // The statement is finished in the connection's turn as well.
        const std::lock_guard lock(connection_.turn_);
        cursor_.reset();
    }
    const std::vector<Field> &fields() const override { return cursor_->fields(); }
    bool fetch(Recordset &into, std::size_t maxRows) override {
        // Each fetch takes and releases the turn, so other callers can use the connection between
        // fetches of an open cursor.
        const auto lock = connection_.turn();
        return cursor_->fetch(into, maxRows);
    }

private:
    std::unique_ptr<Cursor> cursor_;
    Connection &connection_;
};

Session &Connection::session() {
    // Every caller calls this after taking the turn, so a session that closed while the caller
    // waited raises closed instead of being used.
    if (state() != kStateOpen)
        throw AppError::closed("Connection");
    return *session_;
}

std::int64_t Connection::execute(std::string_view sql) {
    const auto lock = turn();
    return session().execute(sql);
}

std::vector<std::string> Connection::takeWarnings() {
    const auto lock = turn();
    // A closed connection returns no warnings instead of raising.
    return state() == kStateOpen ? session().takeWarnings() : std::vector<std::string>{};
}

bool Connection::setServerOutput(bool on) {
    const auto lock = turn();
    return session().setServerOutput(on);
}

std::vector<std::string> Connection::takeServerOutput() {
    const auto lock = turn();
    return session().takeServerOutput();
}

void Connection::setAutoCommit(bool on) {
    const auto lock = turn();
    session().setAutoCommit(on);
}

void Connection::commit() {
    const auto lock = turn();
    session().commit();
}

void Connection::rollback() {
    const auto lock = turn();
    session().rollback();
}

bool Connection::autoCommit() const noexcept {
    return !session_ || session_->autoCommit();
}

bool Connection::hasUncommittedChanges() const noexcept {
    return session_ && session_->isOpen() && session_->hasUncommittedChanges();
}

std::unique_ptr<Recordset> Connection::query(std::string_view sql, std::int32_t maxRecords) {
    const auto lock = turn();
    return session().query(sql, maxRecords);
}

std::unique_ptr<Cursor> Connection::open(std::string_view sql) {
    const auto lock = turn();
    // The statement is opened within the turn, then wrapped so that its later fetches take the
    // turn again.
    return std::make_unique<TurnTakingCursor>(session().open(sql), *this);
}

std::int64_t Connection::execute(std::string_view sql, const std::vector<sql::Token> &tokens,
                                 const BindValues &binds) {
    const auto lock = turn();
    // With no bind values, the session's overload without binds is called.
    return binds.empty() ? session().execute(sql, tokens) : session().execute(sql, tokens, binds);
}

std::unique_ptr<Cursor> Connection::open(std::string_view sql,
                                         const std::vector<sql::Token> &tokens,
                                         const BindValues &binds) {
    const auto lock = turn();
    return std::make_unique<TurnTakingCursor>(
        binds.empty() ? session().open(sql, tokens) : session().open(sql, tokens, binds), *this);
}

} // namespace bm::db
