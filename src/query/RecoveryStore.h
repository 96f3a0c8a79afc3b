#pragma once

// Unsaved query text kept on disk, so that nothing typed is lost when the program or the machine
// stops: each query window's text goes to a file of its own in the per-user data folder a moment
// after the typing stops, and the file goes when the window is saved or closed through the
// usual questions. Files left by a run that did not end normally are offered back at start.
//
// Every run has an id of its own (not its process id, which a sandbox or container gives to
// every start alike) and holds a lock on its lock file; the system lets go of the lock when the
// process ends, however it ends. A run's files count as left behind only when nobody holds its
// lock, so two programs running side by side never take each other's files.

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <map>
#include <memory>

class QPlainTextEdit;
class QueryDocument;

class RecoveryStore {
public:
    static RecoveryStore &instance();
    ~RecoveryStore();

    QString directory() const { return directory_; }
    // A file name for one more window of this run.
    QString newEntryPath();
    // Written (atomically) or removed on a worker thread, in the order asked.
    void write(const QString &path, const QString &fileName, const QString &text);
    void remove(const QString &path);
    // Waits until everything asked so far is on disk.
    void waitForWrites();

    struct Entry {
        QString path, fileName, text;
    };
    // The files of runs that ended without closing their windows; their locks are taken.
    QList<Entry> leftBehind();
    // Removes the files of those runs, and their locks: after the restored windows have
    // written theirs (waitForWrites), so that the text is on disk all along.
    void forget(const QList<Entry> &entries);
    QString runId() const { return runId_; }

private:
    RecoveryStore();
    // Takes the lock of a run: true when nobody held it. The descriptor stays open (locked).
    bool takeLock(const QString &run, int &descriptor) const;
    QString lockPath(const QString &run) const;

    QString directory_;
    QString runId_;
    int lock_ = -1; // this run's lock
    // Runs that ended abnormally, and the descriptors of their locks, which this run holds.
    std::map<QString, int> takenLocks_;
    QThreadPool writer_;
    int serial_ = 0;
};

// Keeps one query window's unsaved text in its recovery file.
class WindowRecovery : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMilliseconds = 2000;

    WindowRecovery(QPlainTextEdit *editor, QueryDocument *document, QObject *parent);
    ~WindowRecovery() override;

    QString path() const { return path_; }
    // Writes the text now rather than after the quiet moment (a window just restored).
    void save();

private:
    void drop();

    QPlainTextEdit *editor_;
    QueryDocument *document_;
    QTimer quiet_;
    QString path_;
    bool written_ = false;
};
