/*
 * Keeps a SQLite file of executed statements, opened once per process by instance() in the app
 * data folder. If the file cannot be opened, the constructor sets it aside, starts a new file and
 * leaves a message for takeNotice. Every public method takes mutex_, and a null db_ turns each one
 * into a no-op. record removes secrets, inserts the entry, prunes to the limit and checkpoints at
 * most once a second. setLimit prunes as well.
 */
#include "QueryHistory.h"

#include "db/embedded/SampleDatabase.h"
#include "settings/ProgramSettings.h"
#include "sql/AppError.h"
#include "sql/Secrets.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <sqlite3.h>
#include <utility>

namespace {

QString columnText(sqlite3_stmt *stmt, int column) {
    // The byte count is read after the text, so it is the UTF-8 length. A NULL column gives a null
    // QString.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt, column)) : QString();
}

void bindText(sqlite3_stmt *stmt, int index, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this function
    // returns.
    sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
}

} // namespace

QueryHistory &QueryHistory::instance() {
    // A function-local static, built on the first call. The limit setting is read only then; later
    // changes arrive through setLimit.
    static QueryHistory history(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/history.db",
        programSettings()->value("History/MaxEntries", kDefaultLimit).toInt());
    return history;
}

// The limit is clamped to at least 1, so a setting of 0 or less still keeps one entry.
QueryHistory::QueryHistory(const QString &path, int limit) : limit_(std::max(1, limit)) {
    QDir().mkpath(QFileInfo(path).path());
    if (open(path))
        return;
    // A file that is no history (damaged, another program's, a folder) is set aside, never
    // deleted, and a new history begins; the window says so once.
    QString aside;
    try {
        aside = QString::fromStdString(bm::db::moveDatabaseAside(path.toStdString(), "damaged"));
    } catch (const bm::AppError &e) {
        std::fprintf(stderr, "Brindlemark: %s\n", e.description().c_str());
    }
    // An empty aside means the move failed or threw, and in that case no second open is tried.
    if (!aside.isEmpty() && open(path)) {
        notice_ = QString("The query history %1 could not be read; it was kept as %2 and a new "
                          "history was started.")
                      .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside));
        std::fprintf(stderr, "Brindlemark: %s\n", notice_.toLocal8Bit().constData());
        return;
    }
    notice_ = QString("The query history %1 cannot be opened or set aside; statements are not "
                      "recorded in this run.")
                  .arg(QDir::toNativeSeparators(path));
    std::fprintf(stderr, "Brindlemark: %s\n", notice_.toLocal8Bit().constData());
}

bool QueryHistory::open(const QString &path) {
    // SQLITE_OPEN_FULLMUTEX serialises use of the handle inside SQLite, in addition to mutex_.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) == SQLITE_OK) {
        // The user's alone to read, as its journal files then are too (they take its mode).
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Waits up to 2000 ms for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(db_, 2000);
        // Deleted statements are overwritten, not left in free pages; each statement is not
        // forced to disk on its own (see record).
        if (sqlite3_exec(db_,
                         "PRAGMA secure_delete = ON;"
                         "PRAGMA journal_mode = WAL;"
                         "PRAGMA synchronous = NORMAL;"
                         "CREATE TABLE IF NOT EXISTS history (id INTEGER PRIMARY KEY, batch "
                         "INTEGER, run_at INTEGER, data_source TEXT, user_name TEXT, statement "
                         "TEXT, rows INTEGER, elapsed_ms REAL, ok INTEGER, error TEXT);"
                         "SELECT count(*) FROM history;",
                         nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
    }
    // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here; closing a
    // null handle does nothing.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return false;
}

QueryHistory::~QueryHistory() {
    // The prepared statements are finalised before the connection closes. Finalising a null
    // statement does nothing.
    sqlite3_finalize(insert_);
    sqlite3_finalize(prune_);
    sqlite3_close_v2(db_);
}

qint64 QueryHistory::newBatch() {
    std::lock_guard lock(mutex_);
    if (!db_)
        return 0;
    sqlite3_stmt *stmt = nullptr;
    // Stays 1 if the query fails. On an empty table coalesce also gives 1, and with a largest
    // batch of 41 the result is 42.
    qint64 batch = 1;
    if (sqlite3_prepare_v2(db_, "SELECT coalesce(max(batch), 0) + 1 FROM history", -1, &stmt,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        batch = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return batch;
}

void QueryHistory::record(HistoryEntry e) {
    std::lock_guard lock(mutex_);
    if (!db_)
        return;
    // Prepared once: a script records thousands of statements.
    int rc = SQLITE_OK;
    // insert_ stays null after a failed prepare, so the next call tries to prepare it again.
    if (!insert_)
        rc = sqlite3_prepare_v3(db_,
                                "INSERT INTO history (batch, run_at, data_source, user_name, "
                                "statement, rows, elapsed_ms, ok, error) VALUES "
                                "(?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                -1, SQLITE_PREPARE_PERSISTENT, &insert_, nullptr);
    sqlite3_stmt *stmt = insert_;
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(stmt, 1, e.batch);
        sqlite3_bind_int64(stmt, 2, e.when.toMSecsSinceEpoch());
        bindText(stmt, 3, e.dataSource);
        bindText(stmt, 4, e.user);
        // A password in the statement is never kept.
        bindText(stmt, 5,
                 QString::fromStdString(bm::sql::withoutSecrets(e.statement.toStdString())));
        // A negative row count leaves parameter 6 unbound, and so NULL; recent maps that NULL back
        // to -1.
        if (e.rows >= 0)
            sqlite3_bind_int64(stmt, 6, e.rows);
        sqlite3_bind_double(stmt, 7, e.elapsedMs);
        sqlite3_bind_int(stmt, 8, e.ok ? 1 : 0);
        if (!e.ok)
            bindText(stmt, 9, e.error);
        rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        // Clearing the bindings stops the next entry's unbound parameters (rows, error) from
        // inheriting this entry's values.
        sqlite3_clear_bindings(stmt);
    }
    // Only the first failure in the run is printed, whether it came from prepare or from step.
    if (rc != SQLITE_DONE && !reportedFailure_) {
        reportedFailure_ = true;
        std::fprintf(stderr, "Brindlemark: a statement could not be added to the history: %s\n",
                     sqlite3_errmsg(db_));
    }
    prune();
    // What was recorded reaches the disk at most a second later: one forced write a second
    // however many statements a script runs.
    if (!lastSync_.isValid() || lastSync_.elapsed() >= 1000) {
        // lastSync_ starts out invalid, so the first record always checkpoints. A passive
        // checkpoint does not wait for readers.
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lastSync_.start();
    }
}

void QueryHistory::prune() {
    // Keeps the rows with id above max(id) minus limit_. With a limit of 1000 and a largest id of
    // 5000, ids up to 4000 are deleted. Callers hold mutex_ and have checked db_. A failed prepare
    // skips the prune without a word.
    if (!prune_ &&
        sqlite3_prepare_v3(db_, "DELETE FROM history WHERE id <= (SELECT max(id) FROM history) - ?",
                           -1, SQLITE_PREPARE_PERSISTENT, &prune_, nullptr) != SQLITE_OK)
        return;
    sqlite3_bind_int(prune_, 1, limit_);
    sqlite3_step(prune_);
    sqlite3_reset(prune_);
}

QList<HistoryEntry> QueryHistory::recent(const QString &filter, int limit) const {
    std::lock_guard lock(mutex_);
    QList<HistoryEntry> entries;
    if (!db_)
        return entries;
    sqlite3_stmt *stmt = nullptr;
    const char *sql = filter.isEmpty()
                          ? "SELECT id, batch, run_at, data_source, user_name, statement, rows, "
                            "elapsed_ms, ok, error FROM history ORDER BY id DESC LIMIT ?"
                          : "SELECT id, batch, run_at, data_source, user_name, statement, rows, "
                            "elapsed_ms, ok, error FROM history WHERE statement LIKE ? ESCAPE "
                            "'\\' ORDER BY id DESC LIMIT ?";
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return entries;
    int index = 1;
    if (!filter.isEmpty()) {
        QString pattern = filter;
        // Backslashes are doubled first, so the escapes added next are not doubled again. For
        // example, 50%_x becomes %50\%\_x%.
        pattern.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
        bindText(stmt, index++, "%" + pattern + "%");
    }
    sqlite3_bind_int(stmt, index, limit);
    // Capped at 10000, so a very large limit does not reserve memory up front.
    entries.reserve(std::min(limit, 10000));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        HistoryEntry e;
        e.id = sqlite3_column_int64(stmt, 0);
        e.batch = sqlite3_column_int64(stmt, 1);
        // run_at holds milliseconds since the epoch, as record stores it.
        e.when = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(stmt, 2));
        e.dataSource = columnText(stmt, 3);
        e.user = columnText(stmt, 4);
        e.statement = columnText(stmt, 5);
        // A NULL row count comes back as -1, the value that record left unbound.
        e.rows = sqlite3_column_type(stmt, 6) == SQLITE_NULL ? -1 : sqlite3_column_int64(stmt, 6);
        e.elapsedMs = sqlite3_column_double(stmt, 7);
        e.ok = sqlite3_column_int(stmt, 8) != 0;
        e.error = columnText(stmt, 9);
        entries.append(std::move(e));
    }
    sqlite3_finalize(stmt);
    return entries;
}

void QueryHistory::clear() {
    std::lock_guard lock(mutex_);
    // Gone from the file: the rows, the free pages they leave and the log of changes.
    if (db_)
        sqlite3_exec(db_, "DELETE FROM history; VACUUM; PRAGMA wal_checkpoint(TRUNCATE);", nullptr,
                     nullptr, nullptr);
}

QString QueryHistory::takeNotice() {
    std::lock_guard lock(mutex_);
    // Returns the notice once and leaves it null, so a later call returns nothing.
    return std::exchange(notice_, QString());
}

void QueryHistory::setLimit(int limit) {
    std::lock_guard lock(mutex_);
    limit_ = std::max(1, limit);
    // The prune runs straight away, so lowering the limit trims existing rows without waiting for
    // the next record.
    if (db_)
        prune();
}
