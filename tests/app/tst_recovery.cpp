// Nothing typed is lost when the program is killed: unsaved query text comes back at the next
// start, or goes when the user declines it; a saved window leaves no recovery file.

#include "LogOnAnswer.h"
#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "app/MDIMain.h"
#include "common/SelectTextOnFocus.h"
#include "db/frmLogin.h"
#include "db/modDatabase.h"
#include "editor/SqlEditor.h"
#include "query/RecoveryStore.h"
#include "query/frmQuery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class tst_recovery : public QObject {
    Q_OBJECT
    TestEnvironment env;
    ScriptedPrompt prompt;

    // Runs the program with two edited windows and kills it (SIGKILL) once their text is kept.
    void runAndKill() {
        QProcess child;
        child.start(BM_RECOVERY_CHILD, {env.file("kept.sql")});
        QVERIFY(child.waitForReadyRead(30000));
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("ready"));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }

    // The same, inside a PID namespace of its own, as a sandbox runs it: there the program has
    // the same process id at every start. False when this machine allows no such namespace.
    bool runAndKillInPidNamespace(bool restore) {
        QStringList arguments = {"--pid", "--fork", "--kill-child"};
        if (geteuid() != 0)
            arguments << "--user"
                      << "--map-root-user";
        arguments << BM_RECOVERY_CHILD << env.file("kept.sql");
        if (restore)
            arguments << "--restore";
        QProcess child;
        child.start("unshare", arguments);
        if (!child.waitForReadyRead(30000) ||
            child.readAllStandardOutput().trimmed() != QByteArray("ready")) {
            child.kill();
            child.waitForFinished(10000);
            return false;
        }
        child.kill(); // unshare dies, and its --kill-child takes the program with it
        if (!child.waitForFinished(10000))
            return false;
        // The program dies a moment after unshare: wait until no other run holds its lock.
        const QDir directory(RecoveryStore::instance().directory());
        const QString own = "run-" + RecoveryStore::instance().runId() + ".lock";
        QElapsedTimer clock;
        clock.start();
        for (bool held = true; held && clock.elapsed() < 30000;) {
            held = false;
            for (const QString &name : directory.entryList({"run-*.lock"}, QDir::Files)) {
                if (name == own)
                    continue;
                const int lock = ::open(QFile::encodeName(directory.filePath(name)), O_RDONLY);
                if (lock < 0)
                    continue;
                held = held || ::flock(lock, LOCK_EX | LOCK_NB) != 0;
                ::close(lock);
            }
            if (held)
                QThread::msleep(50);
        }
        return true;
    }

    QStringList recoveryFiles() {
        RecoveryStore::instance().waitForWrites();
        return QDir(RecoveryStore::instance().directory()).entryList({"*.json"});
    }

    std::unique_ptr<MDIMain> start() {
        prompt.dialogHandlers.enqueue(logOnAnswer());
        auto main = std::make_unique<MDIMain>();
        main->Form_Load();
        return main;
    }

private slots:
    void cleanup() {
        Close_Connection();
        prompt.messages.clear();
        prompt.buttonAnswers.clear();
    }

    void killedThenRestored() {
        runAndKill();
        QCOMPARE(recoveryFiles().size(), 2);
        prompt.buttonAnswers.enqueue(QMessageBox::Yes);
        auto main = start();
        QCOMPARE(prompt.messages.size(), 1);
        QVERIFY(prompt.messages[0].text.contains("did not end normally"));
        QVERIFY(prompt.messages[0].text.contains("2 query windows"));
        QStringList texts;
        for (frmQuery *query : main->queryWindows()) {
            if (query->txtSQL->toPlainText().trimmed().isEmpty())
                continue; // the log-on's own new window
            texts << query->txtSQL->toPlainText();
            QVERIFY(query->UnSavedChanges());
            if (query->txtSQL->toPlainText().contains("second"))
                QCOMPARE(query->FileName(), env.file("kept.sql"));
            else
                QVERIFY(query->FileName().isEmpty());
        }
        texts.sort();
        QCOMPARE(texts, QStringList({"SELECT 'first' FROM dual", "SELECT 'second' FROM dual"}));
        for (frmQuery *query : main->queryWindows())
            query->setUnSavedChanges(false);
        main.reset();
        QCOMPARE(recoveryFiles(), QStringList()); // the dead run's files are gone, ours too
    }

    void killedThenDeclined() {
        runAndKill();
        prompt.buttonAnswers.enqueue(QMessageBox::No);
        auto main = start();
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(main->queryWindows().size(), 1);
        QCOMPARE(recoveryFiles(), QStringList());
        // Nothing is offered again.
        main.reset();
        Close_Connection();
        prompt.messages.clear();
        auto again = start();
        QCOMPARE(prompt.messages.size(), 0);
    }

    // In a sandbox every start may get the same process id: a file a dead run left under this
    // run's process id is still offered, since runs are told apart by an id of their own and
    // "left behind" is decided by the run's lock alone.
    void sameProcessIdIsStillOffered() {
        const QString directory = RecoveryStore::instance().directory();
        const QString path =
            directory + QString("/%1-1.json").arg(QCoreApplication::applicationPid());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"fileName": "", "text": "SELECT 'same pid' FROM dual"})");
        file.close();
        prompt.buttonAnswers.enqueue(QMessageBox::Yes);
        auto main = start();
        QCOMPARE(prompt.messages.size(), 1);
        QStringList texts;
        for (frmQuery *query : main->queryWindows())
            texts << query->txtSQL->toPlainText();
        QVERIFY2(texts.contains("SELECT 'same pid' FROM dual"), qPrintable(texts.join("|")));
        // The restored window keeps the text in a file of its own before the old one goes.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(recoveryFiles().size(), 1);
        for (frmQuery *query : main->queryWindows())
            query->setUnSavedChanges(false);
    }

    // Two runs killed in PID namespaces had the same process id: the second was offered the
    // first's windows and took them back, beside its own rather than over them; all four are
    // offered at the next start.
    void sameProcessIdInNamespaces() {
        if (!runAndKillInPidNamespace(false))
            QSKIP("this machine allows no PID namespace (unshare was refused)");
        QCOMPARE(recoveryFiles().size(), 2);
        QVERIFY(runAndKillInPidNamespace(true));
        QCOMPARE(recoveryFiles().size(), 4);
        prompt.buttonAnswers.enqueue(QMessageBox::Yes);
        auto main = start();
        QStringList texts;
        for (frmQuery *query : main->queryWindows())
            if (!query->txtSQL->toPlainText().trimmed().isEmpty())
                texts << query->txtSQL->toPlainText();
        texts.sort();
        QCOMPARE(texts, QStringList({"SELECT 'first' FROM dual", "SELECT 'first' FROM dual",
                                     "SELECT 'second' FROM dual", "SELECT 'second' FROM dual"}));
        for (frmQuery *query : main->queryWindows())
            query->setUnSavedChanges(false);
    }

    void keptWhileUnsavedGoneWhenSaved() {
        auto main = start();
        frmQuery *query = main->activeQuery();
        query->txtSQL->setPlainText("SELECT 1 FROM dual");
        QTRY_COMPARE_WITH_TIMEOUT(recoveryFiles().size(), 1, 10000);
        prompt.fileAnswers.enqueue(env.file("saved.sql"));
        QVERIFY(main->Save_File(query, false));
        QCOMPARE(recoveryFiles(), QStringList());
        // Typing again keeps it again; closing through the questions (No) lets it go.
        query->txtSQL->appendPlainText("-- more");
        QTRY_COMPARE_WITH_TIMEOUT(recoveryFiles().size(), 1, 10000);
        query->setUnSavedChanges(false);
        QCOMPARE(recoveryFiles(), QStringList());
    }
};

QTEST_MAIN(tst_recovery)
#include "tst_recovery.moc"
