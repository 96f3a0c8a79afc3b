#pragma once

// The program's database module: the one shared connection, its connection string, and running
// a query text into a recordset with every statement and its outcome in the trace window.

#include "db/Connection.h"
#include "db/core/ConnectionString.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The shared connection, owned by the connection worker: null until the first open, released by
// Close_Connection. Reads as a pointer. Only the worker's jobs use the connection.
struct SharedConnection {
    explicit operator bool() const { return get() != nullptr; }
    bm::db::Connection *operator->() const { return get(); }
    bm::db::Connection &operator*() const { return *get(); }
    bm::db::Connection *get() const;
};
extern const SharedConnection cnDatabase;
// The connection string of the last log-on. It holds the password only from
// Build_Connection_String until Open_Connection has handed it to the engine; then it is wiped.
extern QString strConnect;

void Build_Connection_String(const QString &ServiceName, const QString &UserID,
                             const QString &Password);
// True when the connection is open on return; a failure is shown to the user and gives false.
// The log-on runs on the connection worker; thenOnTheWorker, when given, runs there next, in
// the same job, on the opened connection.
bool Open_Connection(const std::function<void(bm::db::Connection &)> &thenOnTheWorker = {});
// Runs SQL into a recordset positioned on its first row; MaxRecords <= 0 means no limit. Runs on
// the connection worker (at once when called there; otherwise it waits its turn there).
// Failures go to the caller labelled "..modDatabase.Get_Recordset".
std::unique_ptr<bm::db::Recordset> Get_Recordset(const QString &SQL, qint32 MaxRecords);
// Commits or rolls back the session's changes; failures go to the caller labelled.
void Commit_Changes();
void Rollback_Changes();
// What the database said of calls that succeeded with information since last asked (the
// log-on's warnings, say).
QStringList Take_Warnings();
// True while the session has changes waiting for a commit (from any thread).
bool Uncommitted_Changes();
// Puts the open session in manual or automatic commit (turning automatic commits what waits).
void Apply_Commit_Mode(bool manual);
// For the worker's jobs: the shared connection for running a statement on it directly; raises
// the "closed" error when there is none.
bm::db::Connection &Shared_Connection();
// Closes and releases the connection; never fails.
void Close_Connection();

// The per-user copy of the sample database that the data source "demo" opens.
QString sampleDatabasePath();
