/*
 * RecoveryStore has one instance per process. Its constructor makes a fresh 128-bit run id,
 * creates the recovery folder and takes an exclusive, non-blocking flock on this run's lock file,
 * which is held until the destructor. Writes and removals go through a pool with a single thread,
 * so they reach the disk in the order asked. WindowRecovery asks for a save after
 * kQuietMilliseconds without changes and drops its file once the document has no unsaved changes
 * or the window goes. At start, leftBehind reads the files of runs whose locks it can take and
 * keeps those locks; forget then removes the files and the locks once pending writes are done.
 */
#include "RecoveryStore.h"

#include "QueryDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Entries are named "<run>-<n>.json"; locks "run-<run>.lock".
QString runOf(const QString &entryName) {
    // "abc-3.json" gives "abc": an Id128 id has no hyphens, so the first hyphen ends it.
    return entryName.section('-', 0, 0);
}

} // namespace

RecoveryStore &RecoveryStore::instance() {
    static RecoveryStore store;
    return store;
}

RecoveryStore::RecoveryStore()
    : directory_(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/recovery"),
      runId_(QUuid::createUuid().toString(QUuid::Id128)) {
    QDir().mkpath(directory_);
    // If the lock fails, the failure is reported and the run goes on with lock_ at -1.
    if (!takeLock(runId_, lock_))
        std::fprintf(stderr, "Brindlemark: the recovery lock of this run could not be taken.\n");
    writer_.setMaxThreadCount(1); // one writer: the files change in the order asked
}

RecoveryStore::~RecoveryStore() {
    // Pending writes finish before the lock file is removed and its descriptor closed.
    writer_.waitForDone();
    if (lock_ >= 0) {
        QFile::remove(lockPath(runId_));
        ::close(lock_);
    }
}

QString RecoveryStore::lockPath(const QString &run) const {
    return directory_ + "/run-" + run + ".lock";
}

bool RecoveryStore::takeLock(const QString &run, int &descriptor) const {
    const QByteArray path = QFile::encodeName(lockPath(run));
    // O_CLOEXEC keeps the descriptor, and so the flock, out of child processes, which could
    // otherwise keep the lock held after this run ends.
    descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    // With LOCK_NB, a lock already held fails at once instead of blocking, and the descriptor is
    // closed.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        descriptor = -1;
        return false;
    }
    return true;
}

QString RecoveryStore::newEntryPath() {
    // serial_ counts up from 1 within the run, giving "<run>-1.json", "<run>-2.json" and so on.
    return directory_ + QString("/%1-%2.json").arg(runId_).arg(++serial_);
}

void RecoveryStore::write(const QString &path, const QString &fileName, const QString &text) {
    // The JSON is built on the caller's thread; the task captures its own copies of path and
    // content.
    const QByteArray content =
        QJsonDocument(QJsonObject{{"fileName", fileName}, {"text", text}}).toJson();
    writer_.start([path, content] {
        QSaveFile file(path);
        // The user's unsaved text is theirs alone to read.
        if (file.open(QIODevice::WriteOnly) &&
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
            file.write(content) == content.size())
            file.commit();
    });
}

void RecoveryStore::remove(const QString &path) {
    writer_.start([path] { QFile::remove(path); });
}

void RecoveryStore::waitForWrites() {
    writer_.waitForDone();
}

QList<RecoveryStore::Entry> RecoveryStore::leftBehind() {
    QList<Entry> entries;
    const QFileInfoList files = QDir(directory_).entryInfoList({"*.json"}, QDir::Files, QDir::Name);
    for (const QFileInfo &info : files) {
        const QString run = runOf(info.fileName());
        // This run's own files are never offered back.
        if (run == runId_)
            continue;
        if (!takenLocks_.count(run)) {
            // Nobody holds the run's lock: it ended without closing its windows.
            int descriptor = -1;
            if (!takeLock(run, descriptor))
                continue; // that program still runs
            // The lock stays held in takenLocks_ until forget, so another instance starting
            // meanwhile skips these files too.
            takenLocks_[run] = descriptor;
        }
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Unparsable JSON gives an empty object, and the entry then has an empty fileName and
        // text.
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        entries.append({info.filePath(), object.value("fileName").toString(),
                        object.value("text").toString()});
    }
    // Locks of runs that left no files (killed with nothing unsaved) go too.
    for (const QFileInfo &info :
         QDir(directory_).entryInfoList({"run-*.lock"}, QDir::Files, QDir::Name)) {
        // The base name without the ".lock" suffix, minus the "run-" prefix, is the run id.
        const QString run = info.completeBaseName().mid(4);
        if (run == runId_ || takenLocks_.count(run))
            continue;
        int descriptor = -1;
        // A lock file is removed only while this run holds its lock, so the lock file of a running
        // program stays.
        if (takeLock(run, descriptor)) {
            QFile::remove(info.filePath());
            ::close(descriptor);
        }
    }
    return entries;
}

void RecoveryStore::forget(const QList<Entry> &entries) {
    writer_.waitForDone(); // the restored windows' own files first
    for (const Entry &entry : entries)
        QFile::remove(entry.path);
    // Each taken lock file is removed before its descriptor is closed, while the lock is still
    // held.
    for (const auto &[run, descriptor] : takenLocks_) {
        QFile::remove(lockPath(run));
        ::close(descriptor);
    }
    takenLocks_.clear();
}

WindowRecovery::WindowRecovery(QPlainTextEdit *editor, QueryDocument *document, QObject *parent)
    : QObject(parent), editor_(editor), document_(document) {
    // The single-shot timer restarts on each change, so a save happens only after 2000 ms without
    // edits.
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMilliseconds);
    connect(&quiet_, &QTimer::timeout, this, &WindowRecovery::save);
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { quiet_.start(); });
    connect(document_, &QueryDocument::unsavedChangesChanged, this, [this](bool changed) {
        // A return to no unsaved changes (a save, for instance) removes the recovery file at once.
        if (changed)
            quiet_.start();
        else
            drop();
    });
}

WindowRecovery::~WindowRecovery() {
    // The window closed through the usual questions: what it held was saved or let go.
    drop();
}

void WindowRecovery::save() {
    if (!document_->unsavedChanges())
        return;
    if (path_.isEmpty())
        path_ = RecoveryStore::instance().newEntryPath();
    RecoveryStore::instance().write(path_, document_->fileName(), editor_->toPlainText());
    // written_ records that a write was asked for; drop removes the file only then.
    written_ = true;
}

void WindowRecovery::drop() {
    quiet_.stop();
    if (written_)
        RecoveryStore::instance().remove(path_);
    written_ = false;
}
