// The database module: connection state, Get_Recordset with its trace entries and labels, the
// failed log-on warning, and the sample database.

#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "common/frmTrace.h"
#include "db/embedded/EmbeddedSession.h"
#include "db/modDatabase.h"
#include "sql/AppError.h"

#include <QtTest>

// A Qt Test suite for the database module's global connection functions and the cnDatabase and
// strConnect globals they share. Every test logs on through logOn, which closes any open
// connection first, so each test starts from a closed connection. init forgets earlier message
// boxes and deletes any trace window, so a test sees only its own warnings and trace entries;
// cleanup closes the connection again. The tests cover connection states, Get_Recordset results
// and how it reports errors, password handling on failed and successful log-ons, and how the
// sample database behind the "demo" data source is rebuilt.
class tst_database : public QObject {
    Q_OBJECT
    TestEnvironment env;
    // Collects each message box the code under test raises; tests read its icon, buttons, title
    // and text.
    ScriptedPrompt prompt;

    // Builds a small file database with three rows in table T, where row 2 has a NULL name. The
    // mode=rwc option opens the file read-write and creates it if it does not exist.
    QString makeDatabase(const QString &name) {
        const QString path = env.file(name);
        bm::db::EmbeddedSession session("file:" + path.toStdString() + "?mode=rwc", "SCOTT");
        session.execute("CREATE TABLE T (ID INTEGER, NAME TEXT)");
        session.execute("INSERT INTO T VALUES (1, 'one')");
        session.execute("INSERT INTO T VALUES (2, NULL)");
        session.execute("INSERT INTO T VALUES (3, 'three')");
        return path;
    }

    // Closes first because Open_Connection on an open connection keeps that connection, as
    // openAndCloseFollowTheConnectionStates shows, so a new data source would otherwise be
    // ignored.
    bool logOn(const QString &dataSource, const QString &password = "tiger") {
        Close_Connection();
        Build_Connection_String(dataSource, "scott", password);
        return Open_Connection();
    }

    // Splitting on blank lines can leave empty pieces at the ends, and removeAll drops them. The
    // entries come newest query first, with each outcome marker just before its statement text.
    QStringList traceEntries() {
        QStringList entries = traceWindow()->logText().split("\n\n");
        entries.removeAll(QString());
        return entries;
    }

private slots:
    // Deleting the window makes the next traceWindow() call start from an empty log, so entries
    // from one test cannot leak into the next one's comparison.
    void init() {
        prompt.messages.clear();
        if (frmTrace *window = existingTraceWindow())
            delete window;
    }
    void cleanup() { Close_Connection(); }

    // Closing with nothing open does nothing and leaves cnDatabase null. state() is 1 while open,
    // and 0 after a failed log-on, as failedLogOnWarnsWithTheReason checks.
    void openAndCloseFollowTheConnectionStates() {
        Close_Connection(); // before any log-on: nothing happens
        Close_Connection();
        QVERIFY(!cnDatabase);
        QVERIFY(logOn(makeDatabase("states.db")));
        QCOMPARE(cnDatabase->state(), 1);
        const std::string inUse = cnDatabase->connectionString();
        // Opening again keeps the open connection and the string it was opened with.
        Build_Connection_String("other.db", "x", "y");
        // Open_Connection returns true again, but the new string only updates what is stored: the
        // open connection still reports the string it was opened with.
        QVERIFY(Open_Connection());
        QCOMPARE(cnDatabase->connectionString(), inUse);
        Close_Connection();
        QVERIFY(!cnDatabase);
        Close_Connection();
        QVERIFY(!cnDatabase);
        QVERIFY(prompt.messages.isEmpty());
        // Connecting and closing add no trace entries and raise no messages; only Get_Recordset
        // writes to the trace.
        QVERIFY(traceWindow()->logText().isEmpty());
    }

    void recordsetsAndTheirTrace() {
        QVERIFY(logOn(makeDatabase("rows.db")));
        // The second argument limits the row count: 0 and -1 both return all three rows, while 2
        // returns two.
        auto rs = Get_Recordset("SELECT * FROM T ORDER BY ID", 0);
        QCOMPARE(rs->recordCount(), std::size_t(3));
        // The field lookup uses lowercase "id" for column ID, and the value comes back as text.
        QCOMPARE(rs->value("id").value(), std::string_view("1"));
        auto none = Get_Recordset("SELECT * FROM T WHERE ID > 10", 0);
        // A query with no matching rows gives a recordset that is already at eof.
        QVERIFY(none->eof());
        QCOMPARE(Get_Recordset("SELECT * FROM T", 2)->recordCount(), std::size_t(2));
        QCOMPARE(Get_Recordset("SELECT * FROM T", -1)->recordCount(), std::size_t(3));
        QCOMPARE(traceEntries(),
                 QStringList({"<SUCCESS>", "SELECT * FROM T", "<SUCCESS>", "SELECT * FROM T",
                              "<SUCCESS>", "SELECT * FROM T WHERE ID > 10", "<SUCCESS>",
                              "SELECT * FROM T ORDER BY ID"}));
    }

    // A rejected statement raises an AppError with the engine's message as its description and a
    // source ending in the module and method name. It is still traced, with a failure marker.
    void failingQueryIsTracedAndReachesTheCallerLabelled() {
        QVERIFY(logOn(makeDatabase("fail.db")));
        try {
            Get_Recordset("SELECT * FROM NOWHERE", 0);
            QFAIL("no error");
        } catch (const bm::AppError &e) {
            QCOMPARE(e.number(), bm::kErrStatementRejected);
            QVERIFY(QString::fromStdString(e.source()).endsWith("..modDatabase.Get_Recordset"));
            QCOMPARE(QString::fromStdString(e.description()),
                     QString("ORA-00942: table or view does not exist"));
        }
        QCOMPARE(traceEntries(), QStringList({"<FAILURE>", "SELECT * FROM NOWHERE"}));
    }

    // With no connection, the error is kErrGeneral and its source starts with "Connection". The
    // statement is still traced as a failure.
    void recordsetWithoutConnectionFails() {
        Close_Connection();
        try {
            Get_Recordset("SELECT 1", 0);
            QFAIL("no error");
        } catch (const bm::AppError &e) {
            QCOMPARE(e.number(), bm::kErrGeneral);
            QCOMPARE(QString::fromStdString(e.source()),
                     QString("Connection..modDatabase.Get_Recordset"));
        }
        QCOMPARE(traceEntries(), QStringList({"<FAILURE>", "SELECT 1"}));
    }

    // The warning text must name the cause: the missing file's name, or the missing client library
    // for a non-file data source.
    void failedLogOnWarnsWithTheReason_data() {
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << env.file("absent.db") << "absent.db";
        QTest::newRow("oracle without client") << "orcl"
                                               << "Oracle client library not found";
    }
    void failedLogOnWarnsWithTheReason() {
        QFETCH(QString, dataSource);
        QFETCH(QString, reason);
        // The password contains a semicolon, and the checks below require it to appear nowhere
        // afterwards: not in the message, the trace, strConnect or the connection's string.
        QVERIFY(!logOn(dataSource, "s3cret;pw"));
        // A failed log-on still leaves a connection object, in state 0, and shows exactly one
        // OK-only warning.
        QVERIFY(cnDatabase);
        QCOMPARE(cnDatabase->state(), 0);
        QCOMPARE(prompt.messages.size(), 1);
        const AskedMessage &asked = prompt.messages.first();
        QCOMPARE(asked.icon, QMessageBox::Warning);
        QCOMPARE(asked.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(asked.title, QString("Brindlemark"));
        QVERIFY(asked.text.startsWith("Database connection problem encountered.  Please review "
                                      "your SQLNet/Net8 service name and login credentials.\n\n"));
        QVERIFY2(asked.text.contains(reason), qPrintable(asked.text));
        QVERIFY(!asked.text.contains("s3cret"));
        QVERIFY(!traceWindow()->logText().contains("s3cret"));
        // The failed attempt must not create the missing database file.
        QVERIFY(!QFile::exists(env.file("absent.db")));
        // No copy of the password stays once the engine has failed.
        QVERIFY(!strConnect.contains("s3cret"));
        QVERIFY(!QString::fromStdString(cnDatabase->connectionString()).contains("s3cret"));
    }

    // The connection string keeps everything but the password once the engine has it.
    void passwordIsForgottenAfterLogOn() {
        // After a successful log-on, strConnect keeps the provider, data source and user, but its
        // Password field is empty, and the connection reports the same string.
        QVERIFY(logOn("demo", "s3cret;pw"));
        QCOMPARE(strConnect,
                 QString("Provider=MSDAORA.1;Data Source=demo;Password=;User ID=scott"));
        QCOMPARE(QString::fromStdString(cnDatabase->connectionString()), strConnect);
        // Logging on as "scott" makes USER return "SCOTT".
        QCOMPARE(Get_Recordset("SELECT USER FROM DUAL", 0)->value(0).value(),
                 std::string_view("SCOTT"));
    }

    // Removing the file first forces the log-on to build the sample database. It holds 14 EMP, 4
    // DEPT, 5 SALGRADE and no BONUS rows, with dates as text in the form YYYY-MM-DD HH:MM:SS.
    // SMITH's COMM is NULL, so value() is empty.
    void sampleDatabaseIsMadeOnceAndRemade() {
        QFile::remove(sampleDatabasePath());
        QVERIFY(logOn("demo"));
        auto emp = Get_Recordset("SELECT EMPNO, ENAME, HIREDATE, COMM FROM EMP ORDER BY EMPNO", 0);
        QCOMPARE(emp->recordCount(), std::size_t(14));
        QCOMPARE(emp->value("ENAME").value(), std::string_view("SMITH"));
        QCOMPARE(emp->value("HIREDATE").value(), std::string_view("1980-12-17 00:00:00"));
        QVERIFY(!emp->value("COMM"));
        QCOMPARE(Get_Recordset("SELECT * FROM DEPT", 0)->recordCount(), std::size_t(4));
        QCOMPARE(Get_Recordset("SELECT * FROM SALGRADE", 0)->recordCount(), std::size_t(5));
        QCOMPARE(Get_Recordset("SELECT * FROM BONUS", 0)->recordCount(), std::size_t(0));
        QCOMPARE(
            Get_Recordset("SELECT HIREDATE FROM EMP WHERE ENAME = 'SCOTT'", 0)->value(0).value(),
            std::string_view("1987-04-19 00:00:00"));

        // Kept between log-ons: a change stays.
        cnDatabase->execute("DELETE FROM BONUS");
        cnDatabase->execute("INSERT INTO BONUS VALUES ('X', 'Y', 1, 2)");
        // "DEMO" in upper case reaches the same sample file, and the row added to BONUS is still
        // there.
        QVERIFY(logOn("DEMO"));
        QCOMPARE(Get_Recordset("SELECT * FROM BONUS", 0)->recordCount(), std::size_t(1));

        // Deleted or broken: made anew.
        Close_Connection();
        QVERIFY(QFile::remove(sampleDatabasePath()));
        QVERIFY(logOn("demo"));
        QCOMPARE(Get_Recordset("SELECT * FROM BONUS", 0)->recordCount(), std::size_t(0));
        Close_Connection();
        // The file is overwritten with plain text, and the next log-on must rebuild the database
        // without showing any warning.
        QFile broken(sampleDatabasePath());
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("this is not a database");
        broken.close();
        QVERIFY(logOn("demo"));
        QCOMPARE(Get_Recordset("SELECT * FROM EMP", 0)->recordCount(), std::size_t(14));
        QVERIFY(prompt.messages.isEmpty());
        // The broken file is kept aside; no half-made copies are left beside it.
        const QStringList files =
            QDir(QFileInfo(sampleDatabasePath()).path()).entryList(QDir::Files);
        // entryList sorts by name, so demo.db comes before the damaged copy, whose name starts
        // with "demo.db.damaged-".
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0], QString("demo.db"));
        QVERIFY2(files[1].startsWith("demo.db.damaged-"), qPrintable(files[1]));
    }

    // Both statements must be refused: one gives an EMP row a DEPTNO with no DEPT row, the other
    // adds a second DEPT row with key 10.
    void sampleKeysAreEnforced() {
        QVERIFY(logOn("demo"));
        QVERIFY_THROWS_EXCEPTION(bm::AppError,
                                 cnDatabase->execute("INSERT INTO EMP (EMPNO, DEPTNO) VALUES "
                                                     "(1, 99)"));
        QVERIFY_THROWS_EXCEPTION(bm::AppError,
                                 cnDatabase->execute("INSERT INTO DEPT VALUES (10, 'X', 'Y')"));
    }
};

QTEST_MAIN(tst_database)
#include "tst_database.moc"
