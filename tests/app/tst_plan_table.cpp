// Creating the plan table after a log-on.

#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "app/MDIMain.h"
#include "common/SelectTextOnFocus.h"
#include "common/frmError.h"
#include "common/frmTrace.h"
#include "db/ConnectionWorker.h"
#include "db/embedded/EmbeddedSession.h"
#include "db/frmLogin.h"
#include "db/modDatabase.h"

#include "query/PlanAndStats.h"
#include <QLineEdit>
#include <QPushButton>
#include <sqlite3.h>

#include <QPlainTextEdit>
#include <QtTest>

class tst_plan_table : public QObject {
    Q_OBJECT
    TestEnvironment env;
    ScriptedPrompt prompt;

private slots:
    void createdOnceThenPassesSilently() {
        QFile::remove(sampleDatabasePath());
        Build_Connection_String("demo", "scott", "tiger");
        QVERIFY(Open_Connection());
        auto &worker = ConnectionWorker::instance();
        QCOMPARE(worker.call(MDIMain::Create_Plan_Table), QString());
        // Exists already: refused, and that is fine.
        QCOMPARE(worker.call(MDIMain::Create_Plan_Table), QString());
        QVERIFY(prompt.dialogs.isEmpty() && prompt.messages.isEmpty());
        QTRY_COMPARE(traceWindow()->logText(),
                     planTableStatement() + "\n\n" + planTableStatement() + "\n\n");
        auto rs = cnDatabase->query("SELECT * FROM PLAN_TABLE", 0);
        QCOMPARE(rs->fieldCount(), 24);
        Close_Connection();
    }

    // Any other failure is the reason, for the log-on to say; nothing is shown from here.
    void otherFailuresGiveTheReason() {
        Close_Connection();
        bm::db::Connection closed;
        QCOMPARE(MDIMain::Create_Plan_Table(closed), QString(bm::kClosedMessage));
        QVERIFY(prompt.dialogs.isEmpty() && prompt.messages.isEmpty());
    }

    // Another program holding the database: the log-on says so in its own words, in an
    // ordinary message, never in an error report. Only reading it, the log-on succeeds and
    // says that plans may not be shown; holding it for writing, the log-on fails.
    void lockedDatabaseAtLogOn_data() {
        QTest::addColumn<QByteArray>("otherProgram");
        QTest::addColumn<bool>("loggedOn");
        QTest::addColumn<QString>("said");
        QTest::newRow("reading") << QByteArray("BEGIN; SELECT * FROM T;") << true
                                 << "but the plan table could not be created";
        QTest::newRow("writing") << QByteArray("BEGIN EXCLUSIVE;") << false
                                 << "Database connection problem encountered.";
    }
    void lockedDatabaseAtLogOn() {
        QFETCH(QByteArray, otherProgram);
        QFETCH(bool, loggedOn);
        QFETCH(QString, said);
        Close_Connection();
        const QString path = env.file("locked.db");
        QFile::remove(path);
        {
            bm::db::EmbeddedSession setup("file:" + path.toStdString() + "?mode=rwc", "SCOTT");
            setup.execute("CREATE TABLE T (N NUMBER)");
            setup.execute("INSERT INTO T VALUES (1)");
        }
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
        // A statement stepped once and left open holds the reader's lock.
        sqlite3_stmt *reading = nullptr;
        if (otherProgram.startsWith("BEGIN;")) {
            QCOMPARE(sqlite3_exec(other, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_prepare_v2(other, "SELECT * FROM T", -1, &reading, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_step(reading), SQLITE_ROW);
        } else {
            QCOMPARE(sqlite3_exec(other, otherProgram.constData(), nullptr, nullptr, nullptr),
                     SQLITE_OK);
        }
        prompt.messages.clear();
        MDIMain main;
        prompt.dialogHandlers.enqueue([&](QDialog &dialog) {
            auto &login = static_cast<frmLogin &>(dialog);
            login.txtUserId->setText("scott");
            login.txtServiceName->setText(path);
            login.cmdOK->click();
            return login.result();
        });
        main.mnuFileConnect_Click();
        sqlite3_finalize(reading);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QVERIFY(!prompt.dialogs.contains("frmError"));
        QCOMPARE(prompt.messages.size(), 1);
        QVERIFY2(prompt.messages[0].text.contains(said), qPrintable(prompt.messages[0].text));
        QCOMPARE(prompt.messages[0].icon, QMessageBox::Warning);
        QCOMPARE(main.Connected(), loggedOn);
        Close_Connection();
    }
};

QTEST_MAIN(tst_plan_table)
#include "tst_plan_table.moc"
