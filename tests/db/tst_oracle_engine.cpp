// The Oracle engine against the stand-in client library: loading the library, logging on,
// reading each type, errors, a dropped connection, cancel, and fetching in arrays.

#include "FakeOci.h"
#include "RecordsetCells.h"
#include "TestEnvironment.h"
#include "db/embedded/SampleDatabase.h"
#include "db/oracle/OciApi.h"
#include "db/oracle/OracleSession.h"
#include "sql/AppError.h"

#include "BindChecks.h"
#include "ManualCommitChecks.h"
#include <QtTest>
#include <dlfcn.h>
#include <thread>

using namespace bm::db;

namespace {

template <typename F> F fakeHook(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

unsigned long roundTrips() {
    return fakeHook<unsigned long (*)()>("fakeoci_round_trips")();
}

} // namespace

class tst_oracle_engine : public QObject {
    Q_OBJECT
    TestEnvironment env;

    std::unique_ptr<Session> logOn(const std::string &service = "ORCL",
                                   const std::string &user = "scott",
                                   const std::string &password = "tiger") {
        return openOracleSession({"MSDAORA.1", service, password, user});
    }

    QString failure(const std::function<void()> &action, std::int32_t *number = nullptr) {
        try {
            action();
        } catch (const bm::AppError &e) {
            if (number)
                *number = e.number();
            return QString::fromStdString(e.description());
        }
        return "no error";
    }

private slots:
    void initTestCase() {
        const QString path = env.file("oracle.db");
        ensureSampleDatabase(path.toStdString(), sampleSchemaScript());
        qputenv("BM_FAKEOCI_DATABASE", path.toUtf8());
        setOracleClientLibrary(BM_FAKEOCI_PATH);
    }

    // Through the client library: autocommit by the call's mode, manual commit by
    // OCITransCommit and OCITransRollback.
    // A log-on whose session settings fail ends its server session before it reports.
    void failedSettingsLeaveNoSession() {
        logOn(); // the client library loaded, its session gone again
        const auto open = fakeHook<unsigned long (*)()>("fakeoci_open_connections");
        const unsigned long before = open();
        QCOMPARE(failure([&] { logOn("ORCL", "noalter"); }),
                 QString("ORA-01031: insufficient privileges"));
        QCOMPARE(open(), before);
    }

    // A cancel that came when no call ran leaves no break behind: the next statement runs,
    // whether the client keeps such a break for the next call or loses it.
    void breakWithNothingRunning() {
        const auto breaksWait = fakeHook<void (*)(int)>("fakeoci_breaks_wait");
        for (const int wait : {1, 0}) {
            breaksWait(wait);
            const auto session = logOn();
            session->interrupt();
            session->clearInterrupt();
            QCOMPARE(recordsetCells(*session->query("SELECT 1 FROM dual", 0)), QString("1"));
        }
        breaksWait(1);
    }

    // Temporary LOBs are freed once read, so the server's temporary space does not fill.
    void temporaryLobsAreFreed() {
        const auto session = logOn();
        const auto held = fakeHook<long (*)()>("fakeoci_temporary_lobs");
        const long before = held();
        const auto rows = session->query("SELECT ename AS tclob_name FROM emp ORDER BY empno", 0);
        QCOMPARE(rows->recordCount(), std::size_t(14));
        QCOMPARE(QString::fromStdString(std::string(*rows->cell(0, 0))), QString("SMITH"));
        QCOMPARE(held(), before);
    }

    // An error that is not one of the known numbers still counts as a lost connection when
    // the server's status says so.
    void lostConnectionByServerStatus() {
        const auto session = logOn();
        fakeHook<void (*)()>("fakeoci_end_sessions")();
        const QString said = failure([&] { session->query("SELECT 1 FROM dual", 0); });
        QVERIFY2(said.startsWith("ORA-00603") && said.contains("was lost"), qPrintable(said));
        QVERIFY(!session->isOpen());
    }

    // After a lost connection the client's statement handles are still released.
    void lostConnectionReleasesHandles() {
        logOn(); // the client library loaded
        const auto statements = fakeHook<unsigned long (*)()>("fakeoci_open_statements");
        const unsigned long statementsBefore = statements();
        {
            const auto session = logOn();
            const auto cursor = session->open("SELECT * FROM emp");
            QCOMPARE(statements(), statementsBefore + 1);
            fakeHook<void (*)()>("fakeoci_drop_connections")();
            QVERIFY(
                failure([&] { session->query("SELECT 1 FROM dual", 0); }).contains("ORA-03113"));
        }
        QCOMPARE(statements(), statementsBefore);
    }

    // A call that succeeds with information keeps what the server said, to be shown once.
    void warningsAreKept() {
        const auto expiring = logOn("ORCL", "expiring");
        QCOMPARE(expiring->takeWarnings(),
                 std::vector<std::string>{"ORA-28002: the password will expire within 7 days"});
        QVERIFY(expiring->takeWarnings().empty());
        expiring->execute("CREATE OR REPLACE PROCEDURE raise_all IS BEGIN NULL; END;");
        QCOMPARE(expiring->takeWarnings(),
                 std::vector<std::string>{"ORA-24344: success with compilation error"});
        expiring->query("SELECT 1 FROM dual", 0);
        QVERIFY(expiring->takeWarnings().empty());
    }

    // Oracle writes ".5" and "-.25"; both engines show "0.5" and "-0.25".
    void numbersBelowOne() {
        const auto session = logOn();
        QCOMPARE(recordsetCells(*session->query("SELECT 1/2, -1/4, 0, 12.5 FROM dual", 0)),
                 QString("0.5,-0.25,0,12.5"));
    }

    void unboundPlaceholders() {
        const auto session = logOn();
        QCOMPARE(failure([&] { session->query("SELECT ename FROM emp WHERE empno = :id", 0); }),
                 QString("ORA-01008: not all variables bound"));
    }

    // Through OCIBindByName, each value as text the server converts.
    void bindVariables() {
        const auto session = logOn();
        checkBindVariables(*session);
    }

    void manualCommit() {
        checkManualCommit([&] { return logOn(); });
    }

    void loadingTheClientLibrary() {
        const oci::Client none = oci::loadClient({"/nowhere/libclntsh.so.19.1"});
        QVERIFY(!none.functions);
        QVERIFY(none.problem.starts_with("Oracle client library not found"));
        QVERIFY(none.problem.find("LD_LIBRARY_PATH") != std::string::npos);

        const oci::Client notOracle = oci::loadClient({BM_NOTOCI_PATH});
        QVERIFY(!notOracle.functions);
        QVERIFY2(notOracle.problem.find("lacks the function OCIEnvNlsCreate") != std::string::npos,
                 notOracle.problem.c_str());

        if (void *aio = dlopen("libaio.so.1", RTLD_NOW)) {
            dlclose(aio);
        } else {
            const oci::Client noAio = oci::loadClient({BM_NEEDSAIO_PATH});
            QVERIFY(!noAio.functions);
            QVERIFY2(noAio.problem.find("needs libaio") != std::string::npos &&
                         noAio.problem.find("libaio1") != std::string::npos,
                     noAio.problem.c_str());
        }

        const oci::Client fake = oci::loadClient({"/nowhere/libclntsh.so", BM_FAKEOCI_PATH});
        QVERIFY(fake.functions);
        QCOMPARE(fake.version, std::string("19.99.0.0.0"));
    }

    void logOnProblems_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown service") << "NOWHERE"
                                         << "scott"
                                         << "tiger"
                                         << "ORA-12154: TNS:could not resolve the connect "
                                            "identifier specified (the net service name";
        QTest::newRow("wrong password") << "ORCL"
                                        << "scott"
                                        << "lion"
                                        << "ORA-01017: invalid username/password; logon denied";
        QTest::newRow("locked account") << "ORCL"
                                        << "locked"
                                        << "tiger"
                                        << "ORA-28000: The account is locked.";
    }
    void logOnProblems() {
        QFETCH(QString, service);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        std::int32_t number = 0;
        const QString text = failure(
            [&] { logOn(service.toStdString(), user.toStdString(), password.toStdString()); },
            &number);
        QVERIFY2(text.startsWith(message), qPrintable(text));
        QCOMPARE(number, bm::kErrGeneral);
    }

    // The forms of a data source Oracle users type all reach the server.
    void dataSourceForms() {
        for (const char *source : {"ORCL", "dbhost:1521/orcl",
                                   "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=dbhost)"
                                   "(PORT=1521))(CONNECT_DATA=(SERVICE_NAME=ORCL)))"}) {
            auto session = logOn(source);
            QVERIFY(session->isOpen());
        }
    }

    void typesAsText_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("type");
        const int numeric = int(FieldType::Numeric), text = int(FieldType::Text),
                  date = int(FieldType::Date), binary = int(FieldType::Binary);
        QTest::newRow("NUMBER") << "SELECT sal FROM emp WHERE ename = 'WARD'"
                                << "1250" << numeric;
        QTest::newRow("NUMBER with a fraction") << "SELECT 7/2 FROM dual"
                                                << "3.5" << numeric;
        QTest::newRow("VARCHAR2") << "SELECT ename FROM emp WHERE empno = 7839"
                                  << "KING" << text;
        QTest::newRow("DATE") << "SELECT hiredate FROM emp WHERE ename = 'KING'"
                              << "1981-11-17 00:00:00" << date;
        QTest::newRow("null") << "SELECT comm FROM emp WHERE ename = 'KING'"
                              << "(null)" << numeric;
        QTest::newRow("CLOB in pieces") << "SELECT RPAD('a', 2500, 'b') || 'z' clob_text FROM dual"
                                        << "a" + QString(2499, 'b') + "z" << text;
        QTest::newRow("empty CLOB") << "SELECT NULL clob_none FROM dual"
                                    << "(null)" << text;
        QTest::newRow("BLOB as hex") << "SELECT 'CAFE00BABE' blob_data FROM dual"
                                     << "CAFE00BABE" << binary;
        QTest::newRow("RAW") << "SELECT '0A1B' raw_data FROM dual"
                             << "0A1B" << binary;
        QTest::newRow("TIMESTAMP")
            << "SELECT TO_TIMESTAMP('2024-01-02 03:04:05.5', 'YYYY-MM-DD HH24:MI:SS.FF') ts_at "
               "FROM dual"
            << "2024-01-02 03:04:05.500000000" << date;
        QTest::newRow("INTERVAL") << "SELECT '+01 02:03:04.000000' ids_span FROM dual"
                                  << "+01 02:03:04.000000" << text;
        QTest::newRow("NVARCHAR2") << "SELECT 'äöü' nvc_name FROM dual"
                                   << "äöü" << text;
        // Oracle's 'SS.FF' leaves a bare point after a TIMESTAMP(0); the program shows none.
        QTest::newRow("TIMESTAMP(0)") << "SELECT TIMESTAMP '2024-01-02 03:04:05' ts0_at FROM dual"
                                      << "2024-01-02 03:04:05" << date;
        QTest::newRow("TIMESTAMP WITH TIME ZONE")
            << "SELECT '2024-01-02 03:04:05.500000 +01:00' tstz_at FROM dual"
            << "2024-01-02 03:04:05.500000 +01:00" << date;
        QTest::newRow("TIMESTAMP WITH LOCAL TIME ZONE")
            << "SELECT '2024-01-02 03:04:05.500000' tsltz_at FROM dual"
            << "2024-01-02 03:04:05.500000" << date;
        // Binary floating point as the shortest decimal that reads back, as the embedded
        // engine shows it; Oracle's own text would be "1.0E-001".
        QTest::newRow("BINARY_DOUBLE") << "SELECT 0.1 bd_x FROM dual"
                                       << "0.1" << numeric;
        QTest::newRow("BINARY_DOUBLE large") << "SELECT 1e20 bd_x FROM dual"
                                             << "100000000000000000000" << numeric;
        QTest::newRow("BINARY_FLOAT") << "SELECT 0.1 bf_x FROM dual"
                                      << "0.1" << numeric;
        QTest::newRow("LONG RAW") << "SELECT 'CAFE00' lraw_data FROM dual"
                                  << "CAFE00" << binary;
        QTest::newRow("BFILE") << "SELECT 'photo.jpg' bfile_doc FROM dual"
                               << "(BFILE)" << text;
        QTest::newRow("cursor") << "SELECT 1 cur_rows FROM dual"
                                << "(cursor)" << text;
        QTest::newRow("object") << "SELECT 1 obj_shape, 2 n FROM dual"
                                << "(SDO_GEOMETRY),2" << text;
    }
    void typesAsText() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(int, type);
        auto session = logOn();
        auto rows = session->query(sql.toStdString(), 0);
        QCOMPARE(recordsetCells(*rows), expected);
        QCOMPARE(int(rows->fieldType(0)), type);
    }

    // A LONG beyond what one fetch reads comes cut (indicator, code 1406 and the call's
    // warning ORA-24345): the cell says so with an ellipsis, and the rows go on.
    void longValuesCut() {
        const auto session = logOn();
        const std::string value = "x" + std::string(69999, 'y');
        const std::string sql = "SELECT :v long_text FROM dual UNION ALL SELECT 'short' FROM dual";
        const auto cursor = session->open(sql, bm::sql::tokenize(sql),
                                          BindValues{{"v", BindValue::Kind::Text, value}});
        const auto rows = fetchAll(*cursor, 0);
        QCOMPARE(rows->recordCount(), std::size_t(2));
        QCOMPARE(std::string(*rows->cell(0, 0)), value.substr(0, 65534) + "…");
        QCOMPARE(std::string(*rows->cell(1, 0)), std::string("short"));
        QVERIFY(session->takeWarnings().empty()); // the cut shows in the cell
    }

    // DBMS_OUTPUT: kept while switched on, read in arrays of lines, dropped when off.
    void serverOutput() {
        const auto session = logOn();
        session->execute("BEGIN DBMS_OUTPUT.PUT_LINE('before'); END;");
        QVERIFY(session->setServerOutput(true));
        QVERIFY(session->takeServerOutput().empty());
        session->execute("BEGIN DBMS_OUTPUT.PUT_LINE('Hello'); DBMS_OUTPUT.PUT('a'); "
                         "DBMS_OUTPUT.PUT('b'); DBMS_OUTPUT.NEW_LINE; DBMS_OUTPUT.PUT_LINE(NULL); "
                         "DBMS_OUTPUT.PUT_LINE('Grüße, ''x'''); END;");
        QCOMPARE(session->takeServerOutput(),
                 (std::vector<std::string>{"Hello", "ab", "", "Grüße, 'x'"}));
        QVERIFY(session->takeServerOutput().empty());

        std::string block = "BEGIN ";
        for (int i = 0; i < 120; ++i)
            block += "DBMS_OUTPUT.PUT_LINE('line " + std::to_string(i) + "'); ";
        session->execute(block + "END;");
        const unsigned long before = roundTrips();
        const auto lines = session->takeServerOutput();
        QCOMPARE(lines.size(), std::size_t(120));
        QCOMPARE(lines.front(), std::string("line 0"));
        QCOMPARE(lines.back(), std::string("line 119"));
        QCOMPARE(roundTrips() - before, 3ul); // 50, 50 and the last 20

        QVERIFY(session->setServerOutput(false));
        session->execute("BEGIN DBMS_OUTPUT.PUT_LINE('after'); END;");
        QVERIFY(session->takeServerOutput().empty());
        QVERIFY(session->setServerOutput(true));
        QVERIFY(session->takeServerOutput().empty());
    }

    void errorsCarryOraclesText() {
        auto session = logOn();
        std::int32_t number = 0;
        QCOMPARE(failure([&] { session->query("SELECT * FROM nowhere", 0); }, &number),
                 QString("ORA-00942: table or view does not exist"));
        QCOMPARE(number, bm::kErrStatementRejected);
        // The ";" a script puts after a statement is not sent to the server.
        QCOMPARE(session->execute("UPDATE bonus SET sal = 0;"), std::int64_t(0));
        // Words of a program unit inside a table's definition do not make it PL/SQL.
        QCOMPARE(
            session->execute("CREATE TABLE KINDS (TYPE VARCHAR2(10), PACKAGE_NAME VARCHAR2(30));"),
            std::int64_t(0));
        QCOMPARE(session->execute("UPDATE emp SET comm = comm WHERE deptno = 30"), std::int64_t(6));
        // A BLOB the stand-in cannot read is an error of the call, as the client reports it.
        QCOMPARE(failure([&] { session->query("SELECT 'XYZ' blob_data FROM dual", 0); }, &number),
                 QString("ORA-01465: invalid hex number"));
        QVERIFY(session->isOpen());
        // Nothing the program can read: said, rather than rows without values.
        QVERIFY(failure([&] {
                    session->query("SELECT 1 obj_shape FROM dual", 0);
                }).contains("object type"));
    }

    void droppedConnectionThenNewLogOn() {
        auto session = logOn();
        QCOMPARE(session->query("SELECT COUNT(*) FROM emp", 0)->cell(0, 0), std::string_view("14"));
        fakeHook<void (*)()>("fakeoci_drop_connections")();
        std::int32_t number = 0;
        const QString text = failure([&] { session->query("SELECT 1 FROM dual", 0); }, &number);
        QVERIFY2(text.startsWith("ORA-03113: end-of-file on communication channel"),
                 qPrintable(text));
        QVERIFY(text.endsWith("Log on again."));
        QCOMPARE(number, bm::kErrGeneral);
        QVERIFY(!session->isOpen());
        QVERIFY(failure([&] { session->execute("COMMIT"); }).contains("Log on again"));
        session.reset();
        auto again = logOn();
        QCOMPARE(again->query("SELECT COUNT(*) FROM dept", 0)->cell(0, 0), std::string_view("4"));
    }

    // A call that never answers the cancel (a dead network) is given up: the session is lost,
    // the calling thread never comes back into the program, and a new log-on works.
    void unansweredCancelIsGivenUp() {
        QVERIFY(!logOn()->abandonRunningCall()); // nothing running: nothing given up
        const auto hang = fakeHook<void (*)(int)>("fakeoci_hang_calls");
        const auto hung = fakeHook<unsigned long (*)()>("fakeoci_hung_calls");
        Session *session = logOn().release(); // given up below: never destroyed
        static std::atomic<bool> returned{false};
        hang(1);
        std::thread caller([session] {
            // Given up, the call never comes back: neither with its answer nor with an error.
            try {
                session->execute("UPDATE emp SET sal = sal");
            } catch (const bm::AppError &) {
                returned = true;
                return;
            }
            returned = true;
        });
        QTRY_COMPARE(hung(), 1ul);
        session->interrupt();
        QCOMPARE(hung(), 1ul); // the break is lost on the way
        QVERIFY(session->abandonRunningCall());
        QVERIFY(!session->isOpen());
        hang(0);
        QTRY_COMPARE(hung(), 0ul);
        caller.detach();
        QTest::qWait(200);
        QVERIFY(!returned);
        QCOMPARE(recordsetCells(*logOn()->query("SELECT COUNT(*) FROM dept", 0)), QString("4"));
    }

    void cancelDuringAFetch() {
        auto session = logOn();
        // 14^6 rows, streamed as they are found.
        auto cursor = session->open("SELECT a.empno FROM emp a, emp b, emp c, emp d, emp e, emp f");
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            session->interrupt();
        });
        Recordset rows(cursor->fields());
        const QString text = failure([&] {
            while (cursor->fetch(rows, 1000)) {
            }
        });
        stopper.join();
        QCOMPARE(text, QString(kCancelledMessage));
        cursor.reset();
        session->clearInterrupt();
        QCOMPARE(session->query("SELECT COUNT(*) FROM emp", 0)->cell(0, 0), std::string_view("14"));
    }

    // Rows come in arrays of the size set, and a row limit asks for no row beyond it.
    void arrayFetchAndRowLimit() {
        auto session = logOn();
        setOracleFetchRows(500);
        unsigned long before = roundTrips();
        auto all = session->query("SELECT LEVEL FROM dual CONNECT BY LEVEL <= 1800", 0);
        QCOMPARE(all->recordCount(), std::size_t(1800));
        QCOMPARE(roundTrips() - before, 1ul + 4ul); // the execute, then 500+500+500+300
        before = roundTrips();
        auto limited = session->query("SELECT LEVEL FROM dual CONNECT BY LEVEL <= 1800", 7);
        QCOMPARE(limited->recordCount(), std::size_t(7));
        QCOMPARE(roundTrips() - before, 2ul);
        setOracleFetchRows(kDefaultOracleFetchRows);
    }
};

QTEST_MAIN(tst_oracle_engine)
#include "tst_oracle_engine.moc"
