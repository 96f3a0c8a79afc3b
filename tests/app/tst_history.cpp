// The query history: what a run records (never the password), the bound, the filter, and the
// History tab opening, copying and clearing statements.

#include "LogOnAnswer.h"
#include "RunAndWait.h"
#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "app/HistoryPanel.h"
#include "app/MDIMain.h"
#include "common/SelectTextOnFocus.h"
#include "db/frmLogin.h"
#include "db/modDatabase.h"
#include "editor/SqlEditor.h"
#include "query/QueryHistory.h"
#include "query/frmQuery.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

// Checks the query history both through a logged-on main window and through QueryHistory objects
// opened on files from the test environment. The window tests clear the shared instance, log on
// through the scripted prompt with start(), run a batch, wait for it, and then read recent()
// newest first or drive the History tab. The file tests open their own history on a path and then
// inspect the bytes on disk. They check that the password is absent, that cleared statements are
// gone from the file and its -wal companion, and that a damaged file is copied aside unchanged.
class tst_history : public QObject {
    Q_OBJECT
    TestEnvironment env;
    ScriptedPrompt prompt;

    // The log-on answer is queued before Form_Load, which raises the log-on dialog, so the prompt
    // already holds a handler for it.
    std::unique_ptr<MDIMain> start() {
        prompt.dialogHandlers.enqueue(logOnAnswer());
        auto main = std::make_unique<MDIMain>();
        main->Form_Load();
        return main;
    }

    // Reduces entries to their statement texts in the same order, so that one QCOMPARE can check a
    // whole list.
    static QStringList statements(const QList<HistoryEntry> &entries) {
        QStringList out;
        for (const HistoryEntry &e : entries)
            out << e.statement;
        return out;
    }

private slots:
    // Closes the connection a window test opened, so the next test's log-on starts with no
    // connection.
    void cleanup() { Close_Connection(); }

    void aRunIsRecorded() {
        // Empties the shared history first, so recent() holds only the two statements of this run.
        QueryHistory::instance().clear();
        auto main = start();
        frmQuery *query = main->activeQuery();
        query->txtSQL->setPlainText("SELECT * FROM emp;\nSELECT nope FROM dept;");
        query->Run_Queries();
        QVERIFY(waitForRun(*query));
        const QList<HistoryEntry> entries = QueryHistory::instance().recent();
        // Newest first: the failing statement ran second, so it comes first, and each statement is
        // recorded without its trailing semicolon.
        QCOMPARE(statements(entries), QStringList({"SELECT nope FROM dept", "SELECT * FROM emp"}));
        const HistoryEntry &failed = entries[0], &ok = entries[1];
        QVERIFY(!failed.ok);
        QVERIFY2(failed.error.contains("ORA-00904"), qPrintable(failed.error));
        // A failed statement records -1 rows instead of a count.
        QCOMPARE(failed.rows, qint64(-1));
        QVERIFY(ok.ok);
        QCOMPARE(ok.rows, qint64(14));
        QCOMPARE(ok.dataSource, QString("demo"));
        QCOMPARE(ok.user, QString("scott"));
        // Both statements came from one run, so they carry the same batch value.
        QCOMPARE(ok.batch, failed.batch);
        QVERIFY(ok.elapsedMs >= 0);
        QVERIFY(qAbs(ok.when.secsTo(QDateTime::currentDateTime())) < 60);
        // The password is nowhere in the file.
        QFile file(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                   "/history.db");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw bytes of the history file are searched for the password given at log-on.
        QVERIFY(!file.readAll().contains("tiger"));
    }

    void boundAndFilter() {
        // This history holds at most 3 entries, so of the five statements recorded only the three
        // newest stay, newest first.
        QueryHistory history(env.file("bounded.db"), 3);
        for (const char *sql : {"SELECT 1 FROM dual", "select ename from EMP", "DELETE FROM bonus",
                                "SELECT '100%' FROM dual", "SELECT dname FROM dept"})
            history.record(
                {0, 1, QDateTime::currentDateTime(), "demo", "scott", sql, 1, 1.0, true, {}});
        QCOMPARE(statements(history.recent()),
                 QStringList(
                     {"SELECT dname FROM dept", "SELECT '100%' FROM dual", "DELETE FROM bonus"}));
        // The filter is lowercase, while all three kept statements spell FROM in capitals, so
        // three matches show that letter case is ignored.
        QCOMPARE(statements(history.recent("from")).size(), 3); // letter case ignored
        // % and _ are plain characters here: % matches only the statement containing it, and _,
        // which no statement contains, matches nothing.
        QCOMPARE(statements(history.recent("%")), QStringList({"SELECT '100%' FROM dual"}));
        QCOMPARE(statements(history.recent("_")), QStringList());
        // After the limit is lowered to 1, recent() gives only the newest entry.
        history.setLimit(1);
        QCOMPARE(statements(history.recent()), QStringList({"SELECT dname FROM dept"}));
    }

    // Clearing leaves no statement in the file, its free pages or its log.
    void clearedHistoryIsGoneFromTheFile() {
        const QString path = env.file("cleared.db");
        {
            QueryHistory history(path);
            // There are 200 statements, each carrying the word Marker with its own number, so one
            // byte search covers them all.
            for (int i = 0; i < 200; ++i)
                history.record({0,
                                1,
                                QDateTime::currentDateTime(),
                                "demo",
                                "scott",
                                QString("SELECT 'Marker%1' FROM dual").arg(i),
                                1,
                                1.0,
                                true,
                                {}});
            history.clear();
            // The file and its -wal companion are both searched; a file that does not exist fails
            // to open and is skipped.
            for (const QString &file : {path, path + "-wal"}) {
                QFile f(file);
                if (f.open(QIODevice::ReadOnly))
                    QVERIFY2(!f.readAll().contains("Marker"), qPrintable(file));
            }
        }
    }

    // A file that is no history is kept aside and a new history begins, said once.
    void damagedHistoryIsSetAside() {
        const QString path = env.file("damaged.db");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 8192 bytes of x make a file that is no history, and the constructor finds it at the
            // path.
            f.write(QByteArray(8192, 'x'));
        }
        QueryHistory history(path);
        history.record({0,
                        1,
                        QDateTime::currentDateTime(),
                        "demo",
                        "scott",
                        "SELECT 1 FROM dual",
                        1,
                        1.0,
                        true,
                        {}});
        QCOMPARE(statements(history.recent()), QStringList({"SELECT 1 FROM dual"}));
        const QString notice = history.takeNotice();
        QVERIFY2(notice.contains("could not be read"), qPrintable(notice));
        // The notice is given once; a second take returns empty.
        QVERIFY(history.takeNotice().isEmpty());
        // Exactly one copy, named damaged.db.damaged- with a suffix, sits beside the path, and it
        // keeps the written bytes unchanged.
        const QStringList aside =
            QDir(QFileInfo(path).path()).entryList({"damaged.db.damaged-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(QFileInfo(path).dir().filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray(8192, 'x'));
    }

    void historyTabOpensCopiesAndClears() {
        QueryHistory::instance().clear();
        auto main = start();
        frmQuery *query = main->activeQuery();
        query->txtSQL->setPlainText("SELECT dname FROM dept");
        query->Run_Queries();
        QVERIFY(waitForRun(*query));
        HistoryPanel *panel = main->historyPanel();
        main->tabLeft->setCurrentWidget(panel);
        // One run of one statement gives the panel one row, whose first column shows the
        // statement.
        QCOMPARE(panel->model()->rowCount(), 1);
        QCOMPARE(panel->model()->data(panel->model()->index(0, 0), Qt::DisplayRole).toString(),
                 QString("SELECT dname FROM dept"));
        // A filter that matches nothing hides every row, and clearing it brings the row back.
        panel->filter()->setText("nothing like it");
        QCOMPARE(panel->model()->rowCount(), 0);
        panel->filter()->clear();
        QCOMPARE(panel->model()->rowCount(), 1);

        // Enter: into the active window at the cursor.
        query->txtSQL->setPlainText("-- ");
        query->txtSQL->moveCursor(QTextCursor::End);
        panel->view()->setCurrentIndex(panel->model()->index(0, 0));
        // Enter on the selected row inserts its statement at the caret, here after the existing
        // text.
        QTest::keyClick(panel->view(), Qt::Key_Return);
        QCOMPARE(query->txtSQL->toPlainText(), QString("-- SELECT dname FROM dept"));
        // Open in New Window, Copy, Clear History.
        const int windows = main->queryWindows().size();
        // Open in New Window adds one query window and makes it the active one, holding the
        // statement.
        panel->menu()->findChild<QAction *>("mnuHistoryOpenNew")->trigger();
        QCOMPARE(main->queryWindows().size(), windows + 1);
        QCOMPARE(main->activeQuery()->txtSQL->toPlainText(), QString("SELECT dname FROM dept"));
        panel->menu()->findChild<QAction *>("mnuHistoryCopy")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("SELECT dname FROM dept"));
        // Clear History asks for confirmation, so Yes is queued before the action is triggered.
        prompt.buttonAnswers.enqueue(QMessageBox::Yes);
        panel->menu()->findChild<QAction *>("mnuHistoryClear")->trigger();
        QCOMPARE(panel->model()->rowCount(), 0);
        QVERIFY(QueryHistory::instance().recent().isEmpty());
        // The inserted and opened statements changed these windows, so each is marked unchanged
        // before the main window is destroyed at the end of the test.
        for (frmQuery *window : main->queryWindows())
            window->setUnSavedChanges(false);
    }
};

QTEST_MAIN(tst_history)
#include "tst_history.moc"
