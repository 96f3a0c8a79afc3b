/*
 * Keeps the program's one database connection behind the connection worker and runs every use of
 * it as a job there. Build_Connection_String puts the full text, password included, in strConnect.
 * Open_Connection hands that text to the engine, strips the password, and logs on in a worker job
 * while a local event loop keeps the windows painting. Commit, rollback, warnings, commit mode and
 * queries go through onTheConnection. Their failures reach the caller relabelled with the
 * routine's name, except in Open_Connection and Take_Warnings, which turn them into a message or a
 * line of text.
 */
#include "modDatabase.h"

#include "ConnectionWorker.h"
#include "common/Prompt.h"
#include "common/frmTrace.h"
#include "db/oracle/OracleSession.h"
#include "settings/CommitMode.h"
#include "settings/OracleOptions.h"
#include "settings/ProgramSettings.h"
#include "sql/AppError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

// Holds no state of its own: each use asks the worker for its current connection, so it reads as
// null before the first open and after Close_Connection.
const SharedConnection cnDatabase;

bm::db::Connection *SharedConnection::get() const {
    return ConnectionWorker::instance().connection();
}

QString strConnect;

namespace {

// The per-user sample path and the demo script's text from the resources, handed to every open
// along with the connection string.
bm::db::SampleSource sampleSource() {
    QFile script(":/sample/demo.sql");
    script.open(QIODevice::ReadOnly);
    return {sampleDatabasePath().toStdString(), script.readAll().toStdString()};
}

} // namespace

QString sampleDatabasePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/demo.db";
}

void Build_Connection_String(const QString &ServiceName, const QString &UserID,
                             const QString &Password) {
    // The password is copied so that this copy, and the built text holding it, can both be wiped
    // once strConnect has its own copy.
    std::string password = Password.toStdString();
    std::string text =
        bm::db::buildConnectionString(ServiceName.toStdString(), UserID.toStdString(), password);
    strConnect = QString::fromStdString(text);
    bm::db::wipeSecret(password);
    bm::db::wipeSecret(text);
}

namespace {

// After the engine has opened or failed, strConnect keeps everything but the password.
void forgetPassword() {
    // The std::string copy is wiped, and strConnect is overwritten with zero characters before the
    // password-free text replaces it.
    std::string text = strConnect.toStdString();
    const QString kept = QString::fromStdString(bm::db::withoutPassword(text));
    bm::db::wipeSecret(text);
    strConnect.fill(QChar(0));
    strConnect = kept;
}

// [Oracle] ClientLibrary names the client library's file where it is not found by its usual
// names; FetchRows is the rows read per round trip.
void applyOracleSettings() {
    // An empty option leaves the client library to be found by its usual names.
    const QString library = oracleClientLibraryOption();
    if (!library.isEmpty())
        bm::db::setOracleClientLibrary(library.toStdString());
    bm::db::setOracleFetchRows(rowsPerFetchOption());
}

// Logs on on the background worker: a database across the network may take its time to
// answer, and the windows keep painting meanwhile (they take no input until it is done).
void openOnTheWorker(bm::db::Connection &connection, const bm::db::SampleSource &sample,
                     const std::function<void(bm::db::Connection &)> &then) {
    // The job's exception is caught on the worker and rethrown on the calling thread once the loop
    // ends, so Open_Connection's handler sees it. done stops the loop from being entered when the
    // job has already finished before submit returns, since no quit would then come to end it.
    std::exception_ptr failure;
    bool done = false;
    QEventLoop loop;
    ConnectionWorker::instance().submit({&loop,
                                         [&] {
                                             try {
                                                 connection.open(sample);
                                                 // Auto-commit follows the saved commit mode before
                                                 // thenOnTheWorker runs, so that work runs in the
                                                 // chosen mode.
                                                 connection.setAutoCommit(!manualCommit());
                                                 if (then)
                                                     then(connection);
                                             } catch (...) {
                                                 failure = std::current_exception();
                                             }
                                             // Published after both success and failure, so the
                                             // state others see matches the connection's.
                                             ConnectionWorker::instance().publishState();
                                             QMetaObject::invokeMethod(
                                                 &loop,
                                                 [&] {
                                                     done = true;
                                                     loop.quit();
                                                 },
                                                 Qt::QueuedConnection);
                                         },
                                         {},
                                         [&] { done = true; }});
    if (!done) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Paint and timer events are still handled; clicks and keys are held back until the log-on
        // ends.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        QGuiApplication::restoreOverrideCursor();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

bool Open_Connection(const std::function<void(bm::db::Connection &)> &thenOnTheWorker) {
    try {
        // An open connection returns true at once, leaving strConnect and the engine settings
        // untouched.
        bm::db::Connection &connection = ConnectionWorker::instance().ensureConnection();
        if (connection.state() == bm::db::Connection::kStateOpen)
            return true;
        connection.setConnectionString(strConnect.toStdString());
        // The password leaves strConnect before the log-on, which may take long, rather than after
        // it.
        forgetPassword();
        applyOracleSettings();
        openOnTheWorker(connection, sampleSource(), thenOnTheWorker);
        return true;
    } catch (...) {
        // Also covers a failure before the string reached the engine, which would otherwise leave
        // the password in strConnect.
        forgetPassword();
        // The fixed warning, then the engine's reason, which the user needs to act on.
        const bm::AppError error = bm::currentError();
        bm::Prompt::current().message(
            QMessageBox::Warning, QMessageBox::Ok, QCoreApplication::applicationName(),
            "Database connection problem encountered.  Please review your SQLNet/Net8 service "
            "name and login credentials.\n\n" +
                QString::fromStdString(error.description()));
        return false;
    }
}

namespace {

// Runs the work on the connection worker: at once on the worker; from elsewhere after a moment's
// wait for its turn, never behind a long query (then the "busy" error).
template <class Work> auto onTheConnection(Work &&work) {
    ConnectionWorker &worker = ConnectionWorker::instance();
    // On the worker the work runs directly, since waiting for the worker's own turn would never
    // end. From elsewhere it waits up to 500 ms, then raises the busy error instead of queueing
    // behind a long query.
    if (!worker.onWorker() && !worker.waitUntilFree(std::chrono::milliseconds(500)))
        throw bm::AppError(bm::kErrGeneral, "Connection", bm::db::Connection::kBusyMessage,
                           bm::ErrorReason::Busy);
    return worker.call(std::forward<Work>(work));
}

} // namespace

void Commit_Changes() {
    // Traced before the work, so the trace window shows the commit even when it fails.
    Write_Trace("COMMIT");
    bm::reraiseLabelled("..modDatabase.Commit_Changes", [] {
        onTheConnection([](bm::db::Connection &connection) { connection.commit(); });
    });
}

void Rollback_Changes() {
    Write_Trace("ROLLBACK");
    bm::reraiseLabelled("..modDatabase.Rollback_Changes", [] {
        onTheConnection([](bm::db::Connection &connection) { connection.rollback(); });
    });
}

QStringList Take_Warnings() {
    QStringList said;
    // With no connection the list is empty, and the worker is not asked.
    if (!cnDatabase)
        return said;
    try {
        for (const std::string &warning : onTheConnection(
                 [](bm::db::Connection &connection) { return connection.takeWarnings(); }))
            said << QString::fromStdString(warning);
    } catch (...) {
        // A failure to read becomes a line of the answer instead of an exception.
        said << "The database's warnings could not be read: " +
                    QString::fromStdString(bm::currentError().description());
    }
    return said;
}

bool Uncommitted_Changes() {
    // Asks the connection directly, not through a worker job, so it answers even while a query
    // runs.
    return cnDatabase && cnDatabase->hasUncommittedChanges();
}

void Apply_Commit_Mode(bool manual) {
    bm::reraiseLabelled("..modDatabase.Apply_Commit_Mode", [&] {
        // A closed connection is left alone; the next log-on takes its mode from manualCommit() in
        // openOnTheWorker.
        if (cnDatabase && cnDatabase->state() == bm::db::Connection::kStateOpen)
            onTheConnection(
                [&](bm::db::Connection &connection) { connection.setAutoCommit(!manual); });
    });
}

std::unique_ptr<bm::db::Recordset> Get_Recordset(const QString &SQL, qint32 MaxRecords) {
    Write_Trace(SQL);
    return bm::reraiseLabelled("..modDatabase.Get_Recordset", [&] {
        try {
            auto recordset = onTheConnection([&](bm::db::Connection &connection) {
                return connection.query(SQL.toStdString(), MaxRecords);
            });
            // The outcome follows the statement's own trace line; a failure is traced, then passed
            // on unchanged.
            Write_Trace("<SUCCESS>");
            return recordset;
        } catch (...) {
            Write_Trace("<FAILURE>");
            throw;
        }
    });
}

bm::db::Connection &Shared_Connection() {
    // Hands out the connection without going through the worker; callers must already be in a
    // worker job.
    if (!cnDatabase)
        throw bm::AppError::closed("Connection");
    return *cnDatabase;
}

void Close_Connection() {
    // Whatever runs on the connection ends first; nothing is left running.
    ConnectionWorker::instance().close();
}
