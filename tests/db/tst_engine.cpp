// The engines on their own: connection strings, engine choice, recordset storage and the
// embedded engine's errors, against real SQLite files.

#include "db/Connection.h"
#include "db/core/ConnectionString.h"
#include "db/embedded/EmbeddedSession.h"
#include "sql/AppError.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <sqlite3.h>

using namespace bm::db;

// Registers EngineKind with Qt's meta-type system, so QTest::addColumn<EngineKind> and QFETCH can
// carry it in data rows.
Q_DECLARE_METATYPE(EngineKind)

namespace {

// Turns std::string results into QString, so QCOMPARE prints readable values when a check fails.
QString str(const std::string &s) {
    return QString::fromStdString(s);
}

// Reads one cell by row and field index without moving the cursor. A cell that tests false is a
// null and is shown as "<null>", so comparisons can tell a null apart from an empty text.
QString cellText(const Recordset &rs, std::size_t row, int field) {
    const auto value = rs.cell(row, field);
    // The length is passed explicitly, so the text is taken by the cell's size rather than up to a
    // terminator.
    return value ? QString::fromUtf8(value->data(), qsizetype(value->size())) : QString("<null>");
}

} // namespace

// Each private slot is one test. The temporary directory lives as long as the test object, so
// every database file made below sits in one folder that is removed at the end of the run.
class tst_engine : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // The same name always gives the same path, so slots that reuse a name reuse the file.
    std::string dbPath(const char *name) { return dir.filePath(name).toStdString(); }

    // A file with a small table of numbers, texts and nulls.
    std::string smallDatabase() {
        const std::string path = dbPath("small.db");
        // Removes any earlier copy first, so each caller gets exactly these three rows rather than
        // rows appended to a file left by an earlier slot.
        std::remove(path.c_str());
        // Opened as a URI with mode=rwc, so the file is created. Callers then open the returned
        // plain path, which must already exist, as the missing-file case in
        // closedSessionsAndMissingFilesFailAsGeneralErrors shows.
        EmbeddedSession session("file:" + path + "?mode=rwc", "SCOTT");
        session.execute("CREATE TABLE T (ID INTEGER, NAME VARCHAR2(10), AMOUNT NUMBER(7,2))");
        // The rows cover a name padded on both sides, a null name, and an empty text that reads
        // back as null.
        session.execute("INSERT INTO T VALUES (1, '  padded  ', 2.5)");
        session.execute("INSERT INTO T VALUES (2, NULL, 3.0)");
        session.execute("INSERT INTO T VALUES (3, '', NULL)");
        return path;
    }

private slots:
    void connectionStringIsBuiltAsTyped_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        // The rows check that spaces are kept verbatim, how a semicolon and quotes are quoted, and
        // that other characters are left alone.
        QTest::newRow("plain")
            << "orcl"
            << "scott"
            << "tiger"
            << "Provider=MSDAORA.1;Data Source=orcl;Password=tiger;User ID=scott";
        QTest::newRow("empty fields") << ""
                                      << ""
                                      << ""
                                      << "Provider=MSDAORA.1;Data Source=;Password=;User ID=";
        QTest::newRow("spaces kept") << " orcl "
                                     << " scott"
                                     << "ti ger "
                                     << "Provider=MSDAORA.1;Data Source= orcl ;Password=ti ger "
                                        ";User ID= scott";
        // A password containing a semicolon is wrapped in double quotes, so parsing does not split
        // it at that semicolon.
        QTest::newRow("semicolon quoted") << "orcl"
                                          << "scott"
                                          << "ab;cd"
                                          << "Provider=MSDAORA.1;Data Source=orcl;"
                                             "Password=\"ab;cd\";User ID=scott";
        // A value that begins with a quote is wrapped in quotes and each of its quotes is doubled:
        // "x"y becomes """x""y".
        QTest::newRow("leading quote doubled") << "orcl"
                                               << "scott"
                                               << "\"x\"y"
                                               << "Provider=MSDAORA.1;Data Source=orcl;"
                                                  "Password=\"\"\"x\"\"y\";User ID=scott";
        // A quote that is not the first character, and an equals sign, are written verbatim with
        // no quoting.
        QTest::newRow("inner quote verbatim") << "orcl"
                                              << "o\"brien"
                                              << "a=b"
                                              << "Provider=MSDAORA.1;Data Source=orcl;"
                                                 "Password=a=b;User ID=o\"brien";
    }
    // Checks both directions: the built text must match exactly, and parsing it back must return
    // each typed field unchanged, with the provider fixed.
    void connectionStringIsBuiltAsTyped() {
        QFETCH(QString, service);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        const std::string built = buildConnectionString(service.toStdString(), user.toStdString(),
                                                        password.toStdString());
        QCOMPARE(str(built), expected);
        const ConnectionSettings read = parseConnectionString(built);
        QCOMPARE(str(read.provider), QString("MSDAORA.1"));
        QCOMPARE(str(read.dataSource), service);
        QCOMPARE(str(read.userId), user);
        QCOMPARE(str(read.password), password);
    }

    void engineFollowsTheDataSource_data() {
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<EngineKind>("engine");
        // Only the exact name demo, in any case, picks the sample engine; demo2 and /tmp/demo.db
        // do not.
        QTest::newRow("demo") << "demo" << EngineKind::Sample;
        QTest::newRow("DEMO") << "DEMO" << EngineKind::Sample;
        // The extensions .db, .sqlite and .sqlite3, in any case, and a file: URI pick the file
        // engine. Other data sources, including host:port/service forms, pick the server engine.
        QTest::newRow("demo.db") << "/tmp/demo.db" << EngineKind::File;
        QTest::newRow("sqlite") << "x.SQLite" << EngineKind::File;
        QTest::newRow("sqlite3") << "x.sqlite3" << EngineKind::File;
        QTest::newRow("uri") << "file:x?mode=rwc" << EngineKind::File;
        QTest::newRow("service") << "orcl" << EngineKind::Oracle;
        QTest::newRow("easy connect") << "dbhost:1521/ORCLPDB1" << EngineKind::Oracle;
        QTest::newRow("demo2") << "demo2" << EngineKind::Oracle;
    }
    void engineFollowsTheDataSource() {
        QFETCH(QString, dataSource);
        QFETCH(EngineKind, engine);
        QCOMPARE(chooseEngine(dataSource.toStdString()), engine);
    }

    void valuesAreTextOrNullUntrimmed() {
        EmbeddedSession session(smallDatabase(), "SCOTT");
        // The second argument is the row limit; 0 means no limit, as rowLimit shows.
        auto rs = session.query("SELECT ID, NAME, AMOUNT FROM T ORDER BY ID", 0);
        QCOMPARE(rs->fieldCount(), 3);
        QCOMPARE(str(rs->fieldName(1)), QString("NAME"));
        QCOMPARE(rs->fieldType(0), FieldType::Numeric);
        QCOMPARE(rs->fieldType(1), FieldType::Text);
        // Name lookup ignores case, since "amount" finds AMOUNT, and returns -1 instead of
        // throwing for an unknown name.
        QCOMPARE(rs->fieldIndex("amount"), 2);
        QCOMPARE(rs->fieldIndex("nope"), -1);
        QCOMPARE(rs->recordCount(), std::size_t(3));
        // A fresh recordset reads its first row, and the spaces on both sides of the stored text
        // must survive.
        QCOMPARE(str(std::string(*rs->value("name"))), QString("  padded  "));
        QCOMPARE(str(std::string(*rs->value(2))), QString("2.5"));
        rs->moveNext();
        QVERIFY(!rs->value("NAME"));
        // The 3.0 stored in a NUMBER(7,2) column reads back as "3", not "3.0".
        QCOMPARE(str(std::string(*rs->value(2))), QString("3")); // a whole real, as a number
        rs->moveNext();
        QVERIFY(!rs->value(1)); // '' was stored as null, as Oracle stores it
        QVERIFY(!rs->value(2));
        rs->moveNext();
        QVERIFY(rs->eof());
        // Moving past the end throws. Once at eof, reading a value is a general error rather than
        // a null.
        QVERIFY_THROWS_EXCEPTION(bm::AppError, rs->moveNext());
        try {
            rs->value("NAME");
            QFAIL("no error");
        } catch (const bm::AppError &e) {
            QCOMPARE(e.number(), bm::kErrGeneral);
        }
    }

    // Reading a value by an unknown name throws kErrItemNotFound, unlike fieldIndex, which returns
    // -1.
    void unknownFieldNameIsAnError() {
        EmbeddedSession session(smallDatabase(), "SCOTT");
        auto rs = session.query("SELECT ID FROM T", 0);
        try {
            rs->value("MISSING");
            QFAIL("no error");
        } catch (const bm::AppError &e) {
            QCOMPARE(e.number(), bm::kErrItemNotFound);
        }
    }

    void rowLimit_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("rows");
        // A limit of zero or less means all rows. A positive limit caps the count, and a limit
        // above the table's three rows returns three.
        QTest::newRow("zero means all") << 0 << 3;
        QTest::newRow("negative means all") << -5 << 3;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("exact") << 3 << 3;
        QTest::newRow("above") << 100 << 3;
    }
    void rowLimit() {
        QFETCH(int, limit);
        QFETCH(int, rows);
        EmbeddedSession session(smallDatabase(), "SCOTT");
        QCOMPARE(session.query("SELECT * FROM T", limit)->recordCount(), std::size_t(rows));
    }

    void statementWithoutResultHasNoFields() {
        EmbeddedSession session(smallDatabase(), "SCOTT");
        // A statement with no result set still runs and yields an empty recordset with no fields.
        // The update really applied: the smallest ID becomes 1 + 10 = 11.
        auto rs = session.query("UPDATE T SET ID = ID + 10", 0);
        QCOMPARE(rs->fieldCount(), 0);
        QVERIFY(rs->eof());
        QCOMPARE(session.query("SELECT min(ID) FROM T", 0)->value(0).value(),
                 std::string_view("11"));
    }

    // Many rows of uneven length, with nulls and values bigger than a chunk, read back exactly:
    // this crosses page and chunk boundaries of the column store.
    void largeResultsReadBackExactly() {
        const std::string path = dbPath("large.db");
        // Written with SQLite itself: texts past Oracle's 4,000 bytes are what the column store
        // must carry here.
        const auto textOf = [](std::size_t n) {
            // Rows where n % 10007 == 5 (n = 5, 10012, 20019, ...) get a text of 100000 + n bytes.
            // Every other row gets n % 37 letters 'a' followed by n, so n = 40 gives "aaa40".
            return n % 10007 == 5 ? std::string(100000 + n, 'x')
                                  : std::string(n % 37, 'a') + std::to_string(n);
        };
        {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            // The table is created and a transaction begun in one call, so the 50,000 inserts
            // commit together at the COMMIT below rather than one at a time.
            QCOMPARE(sqlite3_exec(db, "CREATE TABLE BIG (N INTEGER, S TEXT); BEGIN", nullptr,
                                  nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_stmt *insert = nullptr;
            QCOMPARE(sqlite3_prepare_v2(db, "INSERT INTO BIG VALUES (?, ?)", -1, &insert, nullptr),
                     SQLITE_OK);
            for (std::size_t n = 0; n < 50000; ++n) {
                const std::string text = textOf(n);
                sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(n));
                // Every seventh row, starting at row 0, gets a null text.
                if (n % 7 == 0)
                    sqlite3_bind_null(insert, 2);
                else
                    sqlite3_bind_text(insert, 2, text.data(), int(text.size()), SQLITE_TRANSIENT);
                QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
                // The reset lets the same prepared statement run again with the next pass's
                // bindings.
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            QCOMPARE(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        EmbeddedSession session("file:" + path + "?mode=rwc", "SCOTT");
        auto rs = session.query("SELECT N, S FROM BIG ORDER BY N", 0);
        QCOMPARE(rs->recordCount(), std::size_t(50000));
        for (std::size_t n = 0; n < 50000; ++n) {
            const QString expected =
                n % 7 == 0 ? QString("<null>") : QString::fromStdString(textOf(n));
            // QFAIL with the row number is used instead of QCOMPARE, so the message names the
            // first bad row among 50,000.
            if (cellText(*rs, n, 1) != expected)
                QFAIL(qPrintable(QString("row %1 differs").arg(n)));
            QCOMPARE(cellText(*rs, n, 0), QString::number(n));
        }
        // The cursor agrees with random access.
        std::size_t seen = 0;
        // Random access through cell has not moved the cursor, so this walk starts at row 0 and
        // counts the texts that are not null.
        for (; !rs->eof(); rs->moveNext())
            seen += rs->value(1) ? 1 : 0;
        // Rows 0..49999 with n % 7 == 0 number 49999 / 7 + 1 = 7143, which leaves 42857 rows with
        // text.
        QCOMPARE(seen, std::size_t(50000 - (49999 / 7 + 1)));
    }

    void rejectedStatementsAndOtherFailures_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");
        // Each row expects kErrStatementRejected, and the message must occur somewhere in the
        // description. An empty message checks only the number.
        QTest::newRow("unknown table") << "SELECT * FROM NOPE" << bm::kErrStatementRejected
                                       << "ORA-00942: table or view does not exist";
        QTest::newRow("syntax") << "SELEC 1" << bm::kErrStatementRejected << "syntax error";
        // The slot rewrites "INTO T" to "INTO C", whose check constraint forbids AMOUNT = -1.
        QTest::newRow("constraint")
            << "INSERT INTO T (ID, AMOUNT) VALUES (9, -1) " << bm::kErrStatementRejected << "";
        QTest::newRow("two statements") << "SELECT 1 FROM dual; SELECT 2 FROM dual"
                                        << bm::kErrStatementRejected << "one statement";
        QTest::newRow("empty") << "  " << bm::kErrStatementRejected << "empty";
    }
    void rejectedStatementsAndOtherFailures() {
        QFETCH(QString, sql);
        QFETCH(int, number);
        QFETCH(QString, message);
        const std::string path = smallDatabase();
        {
            // C is created in its own scoped session, so the tested session opens a file that
            // already holds the table.
            EmbeddedSession setup(path, "SCOTT");
            setup.execute("CREATE TABLE C (ID INTEGER, AMOUNT NUMBER CHECK (AMOUNT >= 0))");
        }
        EmbeddedSession session(path, "SCOTT");
        // QString::replace changes sql in place. Only the constraint row contains "INTO T".
        const std::string text = sql.replace("INTO T", "INTO C").toStdString();
        try {
            session.execute(text);
            QFAIL("no error");
        } catch (const bm::AppError &e) {
            QCOMPARE(e.number(), number);
            QVERIFY2(str(e.description()).contains(message), e.description().c_str());
        }
    }

    // A statement run again is rewritten again once another session has changed a table it
    // reads: text compared with a CHAR column is compared blank-padded, with a VARCHAR2 column it
    // is not; a column added shows. The file's journal decides how a change is seen, so both kinds
    // are tried.
    void aStatementRunAgainFollowsAnotherSessionsChanges_data() {
        QTest::addColumn<QString>("journal");
        QTest::newRow("rollback journal") << "DELETE";
        QTest::newRow("write-ahead log") << "WAL";
    }
    void aStatementRunAgainFollowsAnotherSessionsChanges() {
        QFETCH(QString, journal);
        const std::string path = dbPath("shared.db");
        // Removes the database and any side files SQLite may have left beside it (write-ahead log,
        // shared memory, rollback journal), so the journal mode is set on a new file.
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            std::remove((path + suffix).c_str());
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        // The journal mode is set through a raw handle before either session opens. Write-ahead
        // mode is stored in the file, so both sessions use it.
        QCOMPARE(sqlite3_exec(raw, ("PRAGMA journal_mode=" + journal.toStdString()).c_str(),
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(raw);
        EmbeddedSession first(path, "SCOTT");
        EmbeddedSession second(path, "SCOTT");
        first.execute("CREATE TABLE H (C CHAR(3))");
        first.execute("INSERT INTO H VALUES ('a')");
        first.execute("COMMIT");
        const std::string sql = "SELECT COUNT(*) FROM H WHERE C = 'a'";
        // Against CHAR(3), the stored 'a' and the literal are compared blank-padded, so the count
        // is 1.
        QCOMPARE(cellText(*first.query(sql, 0), 0, 0), QString("1"));
        second.execute("DROP TABLE H");
        second.execute("CREATE TABLE H (C VARCHAR2(3))");
        second.execute("INSERT INTO H VALUES ('a  ')");
        second.execute("COMMIT");
        // The same text, now against VARCHAR2(3) holding 'a  ', is compared without padding, so it
        // matches nothing. This count of 0 shows that first rewrote the statement after second's
        // change.
        QCOMPARE(cellText(*first.query(sql, 0), 0, 0), QString("0"));
        // The columns a query shows are the table's columns as they are now.
        QCOMPARE(first.query("SELECT * FROM H", 0)->fieldCount(), 1);
        // The existing row takes the default, so first's next SELECT * sees field 1 as 7.
        second.execute("ALTER TABLE H ADD (N NUMBER DEFAULT 7)");
        const auto rows = first.query("SELECT * FROM H", 0);
        QCOMPARE(rows->fieldCount(), 2);
        QCOMPARE(cellText(*rows, 0, 1), QString("7"));
    }

    void closedSessionsAndMissingFilesFailAsGeneralErrors() {
        EmbeddedSession session(smallDatabase(), "SCOTT");
        // After close, any query is a general error, not a rejected statement.
        session.close();
        QVERIFY(!session.isOpen());
        try {
            session.query("SELECT 1", 0);
            QFAIL("no error");
        } catch (const bm::AppError &e) {
            QCOMPARE(e.number(), bm::kErrGeneral);
        }
        // A plain path, unlike a URI with mode=rwc, does not create the file: opening a missing
        // one throws and leaves nothing behind.
        QVERIFY_THROWS_EXCEPTION(bm::AppError, EmbeddedSession(dbPath("missing.db"), "SCOTT"));
        QVERIFY(!QFile::exists(QString::fromStdString(dbPath("missing.db"))));
        QFile junk(dir.filePath("junk.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 4096 bytes of 'j' carry no SQLite header, so opening reports "not a database" as a
        // general error.
        junk.write(QByteArray(4096, 'j'));
        junk.close();
        try {
            EmbeddedSession broken(dbPath("junk.db"), "SCOTT");
            QFAIL("opened a file that is not a database");
        } catch (const bm::AppError &e) {
            QCOMPARE(e.number(), bm::kErrGeneral);
            QVERIFY(str(e.description()).contains("not a database"));
        }
    }
};

// QTEST_MAIN supplies main, which runs every private slot in order. The .moc include brings in the
// meta-object code for this class, which is declared in a .cpp file.
QTEST_MAIN(tst_engine)
#include "tst_engine.moc"
