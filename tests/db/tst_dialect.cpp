// The embedded engine's Oracle dialect, on the sample database: every statement text the program
// itself sends, Oracle's null and function rules, hierarchical queries and EXPLAIN PLAN.

#include "BindChecks.h"
#include "ManualCommitChecks.h"
#include "TestEnvironment.h"
#include "db/embedded/EmbeddedSession.h"
#include "db/embedded/SampleDatabase.h"
#include "sql/AppError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace bm::db;

namespace {

// Checks the embedded engine's Oracle dialect by running SQL against private copies of the sample
// database. initTestCase reads the schema script once, and each sample() call writes a new
// numbered file from it, so changes made in one test never reach another. values and column read
// one column of a result as strings, with "<null>" standing for NULL so NULL and text compare as
// list entries. The tests cover bind errors, data dictionary views, Oracle's NULL and function
// rules, CONNECT BY hierarchies and EXPLAIN PLAN. This constant is a plan table definition: it is
// created where a test needs USER_TABLES to leave it out, or needs a second CREATE to fail.
const QString kCreatePlanTable =
    "CREATE TABLE PLAN_TABLE ( statement_id    varchar2(30), timestamp       date, "
    "remarks         varchar2(80), operation       varchar2(30), options         varchar2(30), "
    "object_node     varchar2(128), object_owner    varchar2(30), object_name     varchar2(30), "
    "object_instance numeric, object_type     varchar2(30), optimizer       varchar2(255), "
    "search_columns  number, id      numeric, parent_id   numeric, position    numeric, "
    "cost        numeric, cardinality numeric, bytes       numeric, "
    "other_tag       varchar2(255), partition_start varchar2(255), "
    "partition_stop  varchar2(255), partition_id    numeric, other       long, "
    "distribution    varchar2(30))";

// Clears the rows for this statement id before each new EXPLAIN PLAN, so the plan query shows only
// one statement.
const QString kDeletePlan = "DELETE FROM PLAN_TABLE WHERE Statement_Id = 'TAVISTOK' ";
// The statement to explain is appended directly after the trailing spaces.
const QString kExplain = "Explain Plan set Statement_Id = 'TAVISTOK' FOR  ";
// A hierarchical query over the plan table that indents each step by two spaces per level below
// the root. It adds options in parentheses, the object name in quotes, the object type followed by
// ')', the optimizer on step 0 only, and then cost and cardinality. For example, "  TABLE
// ACCESS(FULL) of 'EMP' TABLE) cost=3 card =14".
const QString kPlanQuery =
    "SELECT  LPAD (' ', 2 *(level -1))||Operation|| Decode (other_tag,null,'','*')||"
    "Decode (options,null,'','('||options||')')|| Decode (object_name,null,'',' of '''"
    "||object_name||'''')|| Decode (object_type,null,'',' '||object_type||')')|| "
    "Decode (id,0,decode(optimizer,null,'',' optimizer='||optimizer))|| "
    "Decode (cost,null,'',' cost='||cost)|| Decode(cardinality,null,'',' card ='||cardinality) "
    "Plan From PLAN_TABLE start with id=0 and statement_id = 'TAVISTOK' connect by prior "
    "id=parent_id and statement_id = 'TAVISTOK' order by id,position";
// Plan lines without the cost and cardinality at their end.
QStringList withoutFigures(QStringList lines) {
    // Only a matching " cost=N card =N" ending is removed, so "... TABLE) cost=3 card =14" becomes
    // "... TABLE)". A line with only one of the two figures keeps it.
    for (QString &line : lines)
        line.remove(QRegularExpression(" cost=\\d+ card =\\d+$"));
    return lines;
}

// Aggregates the whole statement's plan into a single row of two sums.
const QString kPlanSums =
    "SELECT SUM(COST), Sum(Cardinality) FROM PLAN_TABLE WHERE  Statement_Id = 'TAVISTOK' ";
// Lists user sessions that have a username by joining sessions to processes on paddr = addr,
// ordered by process id.
const QString kSessions =
    "select a.spid pid, b.sid sid, b.serial# ser#, b.machine box, b.username username,"
    "b.osuser os_user, b.program program from v$session b, v$process a  Where b.paddr = a.addr"
    " and    type='USER' and b.username is not null order  by spid";

QString text(const std::optional<std::string_view> &value) {
    // A present value is decoded as UTF-8 using its explicit size, because a string_view is not
    // necessarily null-terminated.
    return value ? QString::fromUtf8(value->data(), qsizetype(value->size())) : "<null>";
}

// One column of a result, as text.
QStringList column(Recordset &rs, const QString &name) {
    // Reads from the recordset's current position to eof and leaves it there; the field index is
    // looked up once, before the loop.
    QStringList values;
    const int field = rs.fieldIndex(name.toStdString());
    for (; !rs.eof(); rs.moveNext())
        values << text(rs.value(field));
    return values;
}

} // namespace

class tst_dialect : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Filled once in initTestCase and reused, so the schema script is not read again for every
    // sample file.
    std::string script;
    // Grows across all tests of the run, so sample() files are numbered demo1.db, demo2.db and so
    // on, in the order the calls happen.
    int counter = 0;

    // A fresh copy of the sample database for each test.
    std::unique_ptr<EmbeddedSession> sample() {
        // Each call writes a new file, so a test never sees changes made by another.
        const std::string path = dir.filePath(QString("demo%1.db").arg(++counter)).toStdString();
        ensureSampleDatabase(path, script);
        return std::make_unique<EmbeddedSession>(path, "scott");
    }

    // A limit of 0 returns every row.
    QStringList values(EmbeddedSession &s, const QString &sql, const QString &name) {
        auto rs = s.query(sql.toStdString(), 0);
        return column(*rs, name);
    }

    // Passes only when run throws an AppError with kErrStatementRejected and a description
    // containing message. Exceptions of other types are not caught.
    static void expectRejected(const std::function<void()> &run, const QString &message) {
        try {
            run();
            QFAIL("no error raised");
        } catch (const bm::AppError &e) {
            QCOMPARE(e.number(), bm::kErrStatementRejected);
            QVERIFY2(QString::fromStdString(e.description()).contains(message),
                     e.description().c_str());
        }
    }

private slots:
    // Runs once before the first test, so every sample() call builds from the same script.
    void initTestCase() { script = sampleSchemaScript(); }

    // A placeholder without a value is refused as Oracle refuses it, never run with NULL; a
    // colon inside a literal is text.
    void unboundPlaceholders() {
        auto s = sample();
        expectRejected([&] { s->query("SELECT ename FROM emp WHERE empno = :id", 0); },
                       "ORA-01008: not all variables bound");
        expectRejected([&] { s->execute("UPDATE emp SET sal = :sal WHERE empno = 7369"); },
                       "ORA-01008: not all variables bound");
        QCOMPARE(values(*s, "SELECT ':id' AS t FROM dual", "T"), QStringList{":id"});
    }

    // "4x" is not a number, and 2021-02-29 is not a date because 2021 is not a leap year, so both
    // bound values must be refused with the Oracle error numbers given.
    void bindVariables() {
        auto s = sample();
        checkBindVariables(*s);
        // Values of the wrong type are refused as Oracle refuses them.
        using Kind = bm::db::BindValue::Kind;
        expectRejected(
            [&] {
                boundQuery(*s, "SELECT :n FROM dual", {{"n", Kind::Number, "4x"}});
            },
            "ORA-01722: invalid number");
        expectRejected(
            [&] {
                boundQuery(*s, "SELECT :d FROM dual", {{"d", Kind::Date, "2021-02-29"}});
            },
            "ORA-01861: literal does not match format string");
    }

    // All sessions from the factory open the same commit.db file, so the shared checks can compare
    // what each session sees before and after a commit.
    void manualCommit() {
        const std::string path = dir.filePath("commit.db").toStdString();
        ensureSampleDatabase(path, script);
        checkManualCommit([&] { return std::make_unique<EmbeddedSession>(path, "scott"); });
    }

    // The statements the program sends to fill its trees, verbatim, with the rows Oracle gives.
    void programStatements_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("expected");
        // PLAN_TABLE, created in programStatements, must not appear. The expected order is the one
        // listed here, not alphabetical.
        QTest::newRow("tables") << "SELECT * FROM USER_TABLES WHERE TABLE_NAME <>'PLAN_TABLE'"
                                << "TABLE_NAME" << QStringList{"DEPT", "EMP", "BONUS", "SALGRADE"};
        QTest::newRow("views") << "SELECT VIEW_NAME FROM USER_VIEWS"
                               << "VIEW_NAME" << QStringList{"EMP_DEPT_V"};
        QTest::newRow("column names")
            << "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, NULLABLE FROM USER_TAB_COLUMNS "
               "WHERE TABLE_NAME = 'EMP'"
            << "COLUMN_NAME"
            << QStringList{"EMPNO", "ENAME", "JOB", "MGR", "HIREDATE", "SAL", "COMM", "DEPTNO"};
        QTest::newRow("column types")
            << "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, NULLABLE FROM USER_TAB_COLUMNS "
               "WHERE TABLE_NAME = 'EMP'"
            << "DATA_TYPE" << QStringList{"NUMBER", "VARCHAR2", "VARCHAR2", "NUMBER",
                                          "DATE",   "NUMBER",   "NUMBER",   "NUMBER"};
        // NUMBER columns report 22, DATE 7, and VARCHAR2 columns their declared lengths of 10 and
        // 9.
        QTest::newRow("column lengths")
            << "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, NULLABLE FROM USER_TAB_COLUMNS "
               "WHERE TABLE_NAME = 'EMP'"
            << "DATA_LENGTH" << QStringList{"22", "10", "9", "22", "7", "22", "22", "22"};
        QTest::newRow("column nullable")
            << "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, NULLABLE FROM USER_TAB_COLUMNS "
               "WHERE TABLE_NAME = 'DEPT'"
            << "NULLABLE" << QStringList{"N", "Y", "Y"};
        QTest::newRow("indexes") << "SELECT * FROM USER_INDEXES WHERE TABLE_NAME = 'EMP'"
                                 << "INDEX_NAME" << QStringList{"EMP_DEPTNO_IX", "PK_EMP"};
        QTest::newRow("index uniqueness") << "SELECT * FROM USER_INDEXES WHERE TABLE_NAME = 'EMP'"
                                          << "UNIQUENESS" << QStringList{"NONUNIQUE", "UNIQUE"};
        QTest::newRow("constraints")
            << "SELECT * FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'EMP'"
            << "CONSTRAINT_NAME" << QStringList{"PK_EMP", "FK_DEPTNO", "CK_EMP_SAL"};
        QTest::newRow("constraint types")
            << "SELECT * FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'EMP'"
            << "CONSTRAINT_TYPE" << QStringList{"P", "R", "C"};
        // Only the foreign key row names the key it refers to; the other rows are NULL.
        QTest::newRow("foreign key target")
            << "SELECT * FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'EMP'"
            << "R_CONSTRAINT_NAME" << QStringList{"<null>", "PK_DEPT", "<null>"};
        QTest::newRow("triggers") << "SELECT * FROM USER_TRIGGERS WHERE TABLE_NAME = 'EMP'"
                                  << "TRIGGER_NAME" << QStringList{"EMP_ENAME_UPPER"};
        QTest::newRow("trigger type") << "SELECT * FROM USER_TRIGGERS WHERE TABLE_NAME = 'EMP'"
                                      << "TRIGGER_TYPE" << QStringList{"AFTER EACH ROW"};
        QTest::newRow("no triggers") << "SELECT * FROM USER_TRIGGERS WHERE TABLE_NAME = 'DEPT'"
                                     << "TRIGGER_NAME" << QStringList{};
        QTest::newRow("sessions") << kSessions << "USERNAME" << QStringList{"SCOTT"};
        // The engine runs inside the test process, so the session's process id is that process's
        // getpid().
        QTest::newRow("session process")
            << kSessions << "PID" << QStringList{QString::number(getpid())};
        // LIKE 'USER%' keeps the eleven USER_ views listed, in this order.
        QTest::newRow("dictionary")
            << "SELECT TABLE_NAME FROM DICTIONARY WHERE TABLE_NAME LIKE 'USER%'"
            << "TABLE_NAME"
            << QStringList{"USER_CONSTRAINTS", "USER_CONS_COLUMNS", "USER_INDEXES",
                           "USER_IND_COLUMNS", "USER_OBJECTS",      "USER_SEQUENCES",
                           "USER_TABLES",      "USER_TAB_COLUMNS",  "USER_TRIGGERS",
                           "USER_USERS",       "USER_VIEWS"};
        QTest::newRow("dual") << "SELECT * FROM DUAL"
                              << "DUMMY" << QStringList{"X"};
    }
    void programStatements() {
        QFETCH(QString, sql);
        QFETCH(QString, field);
        QFETCH(QStringList, expected);
        auto s = sample();
        s->execute(kCreatePlanTable.toStdString()); // never listed among the tables
        QCOMPARE(values(*s, sql, field), expected);
    }

    // Each view must return Oracle's number of columns; a failure names the view.
    void dictionaryViewsHaveOraclesColumns() {
        auto s = sample();
        const std::pair<const char *, int> views[] = {
            {"USER_TABLES", 48},   {"USER_VIEWS", 10},      {"USER_TAB_COLUMNS", 32},
            {"USER_INDEXES", 52},  {"USER_IND_COLUMNS", 7}, {"USER_CONSTRAINTS", 20},
            {"USER_TRIGGERS", 13}, {"USER_OBJECTS", 12},    {"DICTIONARY", 2},
            {"DICT", 2},           {"V$PROCESS", 16},       {"DUAL", 1}};
        for (const auto &[view, columns] : views) {
            auto rs = s->query(std::string("SELECT * FROM ") + view, 0);
            QVERIFY2(rs->fieldCount() == columns, view);
        }
        // V$SESSION is checked by its third column's name, SERIAL#, and by TYPE being USER for
        // this session.
        auto session = s->query("SELECT * FROM V$SESSION", 0);
        QCOMPARE(QString::fromStdString(session->fieldName(2)), QString("SERIAL#"));
        QCOMPARE(text(session->value("TYPE")), QString("USER"));
    }

    // The unquoted name Orders is stored as ORDERS, and inline constraints must appear in
    // USER_CONSTRAINTS and USER_INDEXES.
    void dictionaryFollowsTheSchema() {
        auto s = sample();
        s->execute("CREATE TABLE Orders (ID INTEGER PRIMARY KEY, CODE VARCHAR2(5) NOT NULL "
                   "UNIQUE, QTY NUMBER(5,1) CHECK (QTY > 0), DEPT NUMBER(2) REFERENCES DEPT "
                   "ON DELETE CASCADE, NOTE TEXT)");
        QVERIFY(values(*s, "SELECT TABLE_NAME FROM USER_TABLES", "TABLE_NAME").contains("ORDERS"));
        auto rs = s->query("SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, "
                           "DATA_SCALE, NULLABLE FROM USER_TAB_COLUMNS WHERE TABLE_NAME = "
                           "'ORDERS' ORDER BY COLUMN_ID",
                           0);
        QStringList rows;
        for (; !rs->eof(); rs->moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i)
                cells << text(rs->value(i));
            rows << cells.join(' ');
        }
        // ID is INTEGER with length 22 and scale 0. CODE, a VARCHAR2(5), has length 5. NUMBER(5,1)
        // gives precision 5 and scale 1, and TEXT reports 4000. The primary key and NOT NULL make
        // ID and CODE not nullable.
        QCOMPARE(rows, QStringList({"ID INTEGER 22 <null> 0 N", "CODE VARCHAR2 5 <null> <null> N",
                                    "QTY NUMBER 22 5 1 Y", "DEPT NUMBER 22 2 0 Y",
                                    "NOTE TEXT 4000 <null> <null> Y"}));
        const QString constraints =
            "SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, GENERATED, DELETE_RULE FROM "
            "USER_CONSTRAINTS WHERE TABLE_NAME = 'ORDERS'";
        const QStringList names = values(*s, constraints, "CONSTRAINT_NAME");
        QCOMPARE(names.size(), 5); // P, NOT NULL, U, C, R
        // System-generated names are SYS_C followed by exactly seven digits.
        for (const QString &name : names)
            QVERIFY2(QRegularExpression("^SYS_C\\d{7}$").match(name).hasMatch(), qPrintable(name));
        QCOMPARE(values(*s, constraints, "CONSTRAINT_NAME"), names); // the same next time
        // NOT NULL is listed as a check constraint (C), between the primary key and the unique
        // key.
        QCOMPARE(values(*s, constraints, "CONSTRAINT_TYPE"),
                 QStringList({"P", "C", "U", "C", "R"}));
        // The last row is the foreign key, whose ON DELETE CASCADE shows as the delete rule.
        QCOMPARE(values(*s, constraints, "DELETE_RULE").last(), QString("CASCADE"));
        QCOMPARE(values(*s, "SELECT INDEX_NAME FROM USER_INDEXES WHERE TABLE_NAME = 'ORDERS'",
                        "INDEX_NAME"),
                 QStringList{names[2]}); // the unique key's index takes its name
        // Dropping the table must also remove its constraint rows.
        s->execute("DROP TABLE Orders");
        QVERIFY(values(*s, "SELECT * FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'ORDERS'",
                       "CONSTRAINT_NAME")
                    .isEmpty());
    }

    // second opens demo1.db, which is not first's file unless first was the run's first sample()
    // call. The session list still shows both users. When second is destroyed at the end of the
    // block, only SCOTT is left.
    void sessionsAreListedWhileOpen() {
        auto first = sample();
        {
            EmbeddedSession second(dir.filePath("demo1.db").toStdString(), "adams");
            QCOMPARE(values(*first, kSessions, "USERNAME"), QStringList({"SCOTT", "ADAMS"}));
        }
        QCOMPARE(values(*first, kSessions, "USERNAME"), QStringList({"SCOTT"}));
    }

    // Each expression is selected from DUAL, and its single value is compared as text.
    void oracleRules_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        // Concatenation treats NULL as an empty string, so only NULL || NULL gives NULL.
        QTest::newRow("|| left null") << "'a' || NULL"
                                      << "a";
        QTest::newRow("|| right null") << "NULL || 'b'"
                                       << "b";
        QTest::newRow("|| both null") << "NULL || NULL"
                                      << "<null>";
        QTest::newRow("|| number") << "'x' || 1"
                                   << "x1";
        QTest::newRow("|| chain in call") << "upper('a' || NULL || 'b')"
                                          << "AB";
        QTest::newRow("|| column") << "'[' || dummy || ']'"
                                   << "[X]";
        QTest::newRow("|| case") << "'c' || CASE WHEN 1 = 1 THEN NULL END"
                                 << "c";
        // 'Page 1' has 6 characters, so 9 are added by repeating '*.', giving "*.*.*.*.*Page 1",
        // which is 15 characters.
        QTest::newRow("lpad pattern") << "LPAD('Page 1', 15, '*.')"
                                      << "*.*.*.*.*Page 1";
        // A string longer than the target length is cut to it: 'Stay tuned' to 4 characters gives
        // "Stay".
        QTest::newRow("lpad cut") << "LPAD('Stay tuned', 4)"
                                  << "Stay";
        QTest::newRow("lpad zero") << "LPAD(' ', 0)"
                                   << "<null>";
        QTest::newRow("lpad negative") << "LPAD('x', -1)"
                                       << "<null>";
        // 2 * (3 - 1) gives four spaces, the same indent kPlanQuery builds for level 3.
        QTest::newRow("lpad indent") << "LPAD(' ', 2 * (3 - 1))"
                                     << "    ";
        QTest::newRow("lpad null") << "LPAD(NULL, 3)"
                                   << "<null>";
        // 'ab' padded on the right to 5 characters with 'xy' gives "abxyx".
        QTest::newRow("rpad") << "RPAD('ab', 5, 'xy')"
                              << "abxyx";
        // The length 3.9 is truncated to 3, so one space is added.
        QTest::newRow("rpad fraction") << "RPAD('ab', 3.9)"
                                       << "ab ";
        // DECODE treats NULL as matching NULL. Without a match and without a default, it returns
        // NULL.
        QTest::newRow("decode null matches null") << "DECODE(NULL, NULL, 'n', 'o')"
                                                  << "n";
        QTest::newRow("decode second") << "DECODE(2, 1, 'one', 2, 'two')"
                                       << "two";
        QTest::newRow("decode no default") << "DECODE(3, 1, 'one')"
                                           << "<null>";
        QTest::newRow("decode default") << "DECODE(3, 1, 'one', 'other')"
                                        << "other";
        // The text '2.0' matches the number 2.
        QTest::newRow("decode numbers") << "DECODE('2.0', 2, 'two', 'no')"
                                        << "two";
        // An empty string literal is NULL.
        QTest::newRow("decode empty is null") << "DECODE(1, 1, '')"
                                              << "<null>";
        QTest::newRow("nvl") << "NVL(NULL, 5)"
                             << "5";
        QTest::newRow("nvl kept") << "NVL('a', 'b')"
                                  << "a";
        QTest::newRow("nvl2 set") << "NVL2(1, 'a', 'b')"
                                  << "a";
        QTest::newRow("nvl2 null") << "NVL2(NULL, 'a', 'b')"
                                   << "b";
        QTest::newRow("user") << "USER"
                              << "SCOTT";
        // Operators and keywords inside a string literal, a comment or a quoted name must not be
        // treated as SQL. The quoted "DUMMY" still refers to the column.
        QTest::newRow("literals untouched") << "'|| # CONNECT BY EXPLAIN PLAN USER' || 'x'"
                                            << "|| # CONNECT BY EXPLAIN PLAN USERx";
        QTest::newRow("comments untouched") << "'a' /* || NULL CONNECT BY */ -- EXPLAIN\n || 'b'"
                                            << "ab";
        QTest::newRow("quoted names untouched") << "\"DUMMY\" || 'y'"
                                                << "Xy";
    }
    void oracleRules() {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        auto s = sample();
        auto rs = s->query(("SELECT " + expression + " FROM DUAL").toStdString(), 0);
        QCOMPARE(text(rs->value(0)), expected);
    }

    // SYSDATE is text in the form YYYY-MM-DD HH:MM:SS. Unaliased headings are upper-cased without
    // spaces, as in 'A'||NULL, while a quoted alias keeps its case, as in Count.
    void sysdateAndHeadings() {
        auto s = sample();
        auto rs = s->query("select sysdate, 'a' || null, dummy d, count(*) \"Count\", "
                           "serial# from (select 1 serial#, dummy from dual)",
                           0);
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(text(rs->value(0)))
                    .hasMatch());
        QStringList headings;
        for (int i = 0; i < rs->fieldCount(); ++i)
            headings << QString::fromStdString(rs->fieldName(i));
        QCOMPARE(headings, QStringList({"SYSDATE", "'A'||NULL", "D", "Count", "SERIAL#"}));
    }

    // Rows come depth first from KING, indented two spaces per level. The 39 rows without START
    // WITH come from every employee rooting its own subtree: with 1, 3, 8 and 2 employees at
    // levels 1 to 4, the total is 1·1 + 2·3 + 3·8 + 4·2 = 39.
    void hierarchicalQueryOverEmp() {
        auto s = sample();
        auto rs = s->query("SELECT LPAD(' ', 2*(LEVEL-1)) || ename AS name, level FROM emp "
                           "START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr",
                           0);
        QStringList rows;
        for (; !rs->eof(); rs->moveNext())
            rows << text(rs->value(0)) + "(" + text(rs->value(1)) + ")";
        QCOMPARE(rows, QStringList({"KING(1)", "  JONES(2)", "    SCOTT(3)", "      ADAMS(4)",
                                    "    FORD(3)", "      SMITH(4)", "  BLAKE(2)", "    ALLEN(3)",
                                    "    WARD(3)", "    MARTIN(3)", "    TURNER(3)", "    JAMES(3)",
                                    "  CLARK(2)", "    MILLER(3)"}));
        // PRIOR on the other side, an alias, a filter that keeps descendants, and ORDER BY.
        QCOMPARE(values(*s,
                        "SELECT e.ename, LEVEL lvl FROM emp e WHERE e.job <> 'MANAGER' "
                        "CONNECT BY e.mgr = PRIOR e.empno START WITH e.ename = 'KING'",
                        "ENAME"),
                 QStringList({"KING", "SCOTT", "ADAMS", "FORD", "SMITH", "ALLEN", "WARD", "MARTIN",
                              "TURNER", "JAMES", "MILLER"}));
        // Starting at BLAKE gives him and his five reports, which ORDER BY then sorts by name.
        QCOMPARE(values(*s,
                        "SELECT * FROM emp START WITH ename = 'BLAKE' CONNECT BY PRIOR empno = "
                        "mgr ORDER BY ename",
                        "ENAME"),
                 QStringList({"ALLEN", "BLAKE", "JAMES", "MARTIN", "TURNER", "WARD"}));
        auto all =
            s->query("SELECT * FROM emp CONNECT BY PRIOR empno = mgr START WITH mgr IS NULL", 0);
        // SELECT * returns only EMP's eight columns, and all 14 rows, since every employee
        // descends from KING.
        QCOMPARE(all->fieldCount(), 8); // no columns of the engine's own
        QCOMPARE(all->recordCount(), std::size_t(14));
        // GROUP BY and HAVING over the hierarchy's rows, LEVEL among them.
        QCOMPARE(values(*s,
                        "SELECT LEVEL lvl, COUNT(*) n FROM emp START WITH mgr IS NULL CONNECT BY "
                        "PRIOR empno = mgr GROUP BY LEVEL HAVING COUNT(*) > 1 ORDER BY LEVEL",
                        "N"),
                 QStringList({"3", "8", "2"}));
        // The GROUP BY LEVEL check above counts 1, 3, 8 and 2 rows at levels 1 to 4, and HAVING
        // drops level 1. Here each department's deepest LEVEL is taken instead.
        QCOMPARE(values(*s,
                        "SELECT deptno, MAX(LEVEL) deepest FROM emp START WITH mgr IS NULL "
                        "CONNECT BY PRIOR empno = mgr GROUP BY deptno ORDER BY deptno",
                        "DEEPEST"),
                 QStringList({"3", "4", "3"}));
        // ROWNUM numbers the rows the hierarchy gives that pass the WHERE clause; FETCH FIRST
        // limits them after ORDER BY or ORDER SIBLINGS BY.
        QCOMPARE(values(*s,
                        "SELECT ename FROM emp WHERE ROWNUM < 4 START WITH mgr IS NULL CONNECT BY "
                        "PRIOR empno = mgr",
                        "ENAME"),
                 QStringList({"KING", "JONES", "SCOTT"}));
        // ROWNUM counts only rows that pass deptno = 30, in hierarchy order, so the first two are
        // BLAKE and ALLEN.
        QCOMPARE(values(*s,
                        "SELECT ename FROM emp WHERE deptno = 30 AND ROWNUM <= 2 CONNECT BY PRIOR "
                        "empno = mgr START WITH mgr IS NULL",
                        "ENAME"),
                 QStringList({"BLAKE", "ALLEN"}));
        // Siblings are sorted under each parent: KING, then BLAKE before CLARK and JONES, then
        // BLAKE's reports from ALLEN and JAMES on.
        QCOMPARE(values(*s,
                        "SELECT ename FROM emp START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr "
                        "ORDER SIBLINGS BY ename FETCH FIRST 4 ROWS ONLY",
                        "ENAME"),
                 QStringList({"KING", "BLAKE", "ALLEN", "JAMES"}));
        // In descending name order WARD comes first; OFFSET 1 skips it, and the next two are
        // TURNER and SMITH.
        QCOMPARE(values(*s,
                        "SELECT ename FROM emp START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr "
                        "ORDER BY ename DESC OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY",
                        "ENAME"),
                 QStringList({"TURNER", "SMITH"}));
        // Without START WITH every row is a root.
        QCOMPARE(s->query("SELECT ename FROM emp CONNECT BY PRIOR empno = mgr", 0)->recordCount(),
                 std::size_t(39));
    }

    // With SCOTT's manager set to ADAMS's empno, and ADAMS reporting to SCOTT, the walk from SCOTT
    // loops. NOCYCLE stops at the repeated row, giving SCOTT and ADAMS.
    void hierarchicalQueryLoopsAndLimits() {
        auto s = sample();
        s->execute(
            "UPDATE emp SET mgr = 7876 WHERE empno = 7788"); // SCOTT and ADAMS manage each other
        const std::string loop =
            "SELECT ename FROM emp START WITH ename = 'SCOTT' CONNECT BY PRIOR empno = mgr";
        expectRejected([&] { s->query(loop, 0); }, "ORA-01436: CONNECT BY loop in user data");
        QCOMPARE(values(*s,
                        "SELECT ename FROM emp START WITH ename = 'SCOTT' CONNECT BY NOCYCLE "
                        "PRIOR empno = mgr",
                        "ENAME"),
                 QStringList({"SCOTT", "ADAMS"}));
        // Each form must be refused with a message that contains the named text.
        const QString unsupported[][2] = {
            {"SELECT CONNECT_BY_ISCYCLE FROM emp CONNECT BY NOCYCLE PRIOR empno = mgr",
             "CONNECT_BY_ISCYCLE"},
            {"SELECT e.ename FROM emp e, dept d CONNECT BY PRIOR e.empno = e.mgr", "join"},
            {"SELECT ename FROM emp CONNECT BY empno = mgr", "PRIOR"}};
        for (const auto &[sql, name] : unsupported) {
            const std::string statement = sql.toStdString(); // lambdas cannot take a binding
            expectRejected([&] { s->query(statement, 0); }, name);
        }
    }

    // EXPLAIN PLAN works before any plan table is created. Creating one then succeeds once, and
    // creating it again fails with ORA-00955. INTO a table that does not exist fails with
    // ORA-02404.
    void explainPlanFillsThePlanTable() {
        auto s = sample();
        // As Oracle does, the engine gives every session a plan table of its own.
        s->execute((kExplain + "SELECT * FROM EMP").toStdString());
        QVERIFY(s->query(kPlanQuery.toStdString(), 0)->recordCount() > 0);
        s->execute(kCreatePlanTable.toStdString());
        expectRejected([&] { s->execute(kCreatePlanTable.toStdString()); },
                       "ORA-00955: name is already used by an existing object");
        expectRejected([&] { s->execute("EXPLAIN PLAN INTO MY_PLANS FOR SELECT * FROM EMP"); },
                       "ORA-02404: specified plan table not found");

        s->execute(kDeletePlan.toStdString());
        s->execute((kExplain + "SELECT * FROM EMP").toStdString());
        auto plan = s->query(kPlanQuery.toStdString(), 0);
        // The plan query's only column takes its alias, PLAN.
        QCOMPARE(QString::fromStdString(plan->fieldName(0)), QString("PLAN"));
        // Each step with its cost and cardinality: a full scan reads every one of EMP's 14 rows.
        QCOMPARE(column(*plan, "PLAN"),
                 QStringList({"SELECT STATEMENT optimizer=ALL_ROWS cost=3 card =14",
                              "  TABLE ACCESS(FULL) of 'EMP' TABLE) cost=3 card =14"}));
        // The sums give exactly one row with two columns.
        auto sums = s->query(kPlanSums.toStdString(), 0);
        QCOMPARE(sums->fieldCount(), 2);
        QCOMPARE(sums->recordCount(), std::size_t(1));

        // A second statement replaces the first; an index shows up under its table.
        s->execute(kDeletePlan.toStdString());
        s->execute(
            (kExplain + "SELECT ename FROM emp WHERE deptno = 10 ORDER BY ename").toStdString());
        QCOMPARE(withoutFigures(values(*s, kPlanQuery, "PLAN")),
                 QStringList({"SELECT STATEMENT optimizer=ALL_ROWS", "  SORT(ORDER BY)",
                              "    TABLE ACCESS(BY INDEX ROWID) of 'EMP' TABLE)",
                              "      INDEX(RANGE SCAN) of 'EMP_DEPTNO_IX' INDEX)"}));
        // Step 0 has no parent, position or owner. Each later step hangs under the one before it
        // at position 1, and steps on objects are owned by SCOTT.
        auto rows = s->query("SELECT ID, PARENT_ID, POSITION, OBJECT_OWNER FROM PLAN_TABLE "
                             "WHERE STATEMENT_ID = 'TAVISTOK' ORDER BY ID",
                             0);
        QStringList shape;
        for (; !rows->eof(); rows->moveNext())
            shape << text(rows->value(0)) + "/" + text(rows->value(1)) + "/" +
                         text(rows->value(2)) + "/" + text(rows->value(3));
        QCOMPARE(shape, QStringList({"0/<null>/<null>/<null>", "1/0/1/<null>", "2/1/1/SCOTT",
                                     "3/2/1/SCOTT"}));

        // A join, a key lookup and DML.
        s->execute(kDeletePlan.toStdString());
        s->execute((kExplain + "SELECT e.ename, d.dname FROM emp e, dept d WHERE d.deptno = "
                               "e.deptno AND e.empno = 7839")
                       .toStdString());
        // A join with a key lookup on EMP shows nested loops and a unique scan of PK_EMP.
        const QStringList join = withoutFigures(values(*s, kPlanQuery, "PLAN"));
        QVERIFY2(join.contains("  NESTED LOOPS"), qPrintable(join.join('\n')));
        QVERIFY2(join.contains("      INDEX(UNIQUE SCAN) of 'PK_EMP' INDEX (UNIQUE))"),
                 qPrintable(join.join('\n')));
        // A key lookup finds one row, and the join one row for it: every step counts one.
        QCOMPARE(values(*s,
                        "SELECT DISTINCT CARDINALITY C FROM PLAN_TABLE WHERE STATEMENT_ID = "
                        "'TAVISTOK'",
                        "C"),
                 QStringList({"1"}));
        s->execute(kDeletePlan.toStdString());
        s->execute((kExplain + "DELETE FROM emp WHERE sal > 1000").toStdString());
        // Explaining a DELETE lists its steps but does not run it, so EMP keeps its 14 rows.
        QCOMPARE(withoutFigures(values(*s, kPlanQuery, "PLAN")).mid(0, 2),
                 QStringList({"DELETE STATEMENT optimizer=ALL_ROWS", "  DELETE of 'EMP'"}));
        QCOMPARE(values(*s, "SELECT COUNT(*) N FROM EMP", "N"), QStringList{"14"}); // not run

        // Rows gathered into one by aggregates, or grouped in an index's order: Oracle shows the
        // step though no sort is needed; an analytic function is no aggregate.
        const auto planOf = [&](const QString &sql) {
            s->execute(kDeletePlan.toStdString());
            s->execute((kExplain + sql).toStdString());
            return withoutFigures(values(*s, kPlanQuery, "PLAN")).mid(0, 3);
        };
        // Aggregates without GROUP BY show SORT(AGGREGATE), GROUP BY shows SORT(GROUP BY NOSORT),
        // and COUNT(*) OVER () shows no aggregate step.
        QCOMPARE(planOf("SELECT COUNT(*), MAX(sal) FROM emp"),
                 QStringList({"SELECT STATEMENT optimizer=ALL_ROWS", "  SORT(AGGREGATE)",
                              "    TABLE ACCESS(FULL) of 'EMP' TABLE)"}));
        QCOMPARE(planOf("SELECT dname, COUNT(*) FROM dept GROUP BY dname").mid(0, 2),
                 QStringList({"SELECT STATEMENT optimizer=ALL_ROWS", "  SORT(GROUP BY NOSORT)"}));
        QVERIFY(!planOf("SELECT ename, COUNT(*) OVER () FROM emp").contains("  SORT(AGGREGATE)"));

        // An invalid statement fails with its own error and writes nothing.
        s->execute(kDeletePlan.toStdString());
        // The statement's own error, naming NOWHERE, is raised, and the plan table stays empty
        // after the delete above.
        expectRejected([&] { s->execute((kExplain + "SELECT * FROM NOWHERE").toStdString()); },
                       "NOWHERE");
        QCOMPARE(values(*s, "SELECT COUNT(*) N FROM PLAN_TABLE", "N"), QStringList{"0"});
        // Without a statement id the rows carry none.
        s->execute("EXPLAIN PLAN FOR SELECT * FROM DEPT");
        // Without SET STATEMENT_ID, the two steps of the DEPT plan are stored with a NULL
        // statement id.
        QCOMPARE(values(*s, "SELECT COUNT(*) N FROM PLAN_TABLE WHERE STATEMENT_ID IS NULL", "N"),
                 QStringList{"2"});
    }

    // COMMIT and ROLLBACK WORK are both accepted. The insert survives the rollback because COMMIT
    // had already made it permanent.
    void commitOutsideATransactionSucceeds() {
        auto s = sample();
        s->execute("INSERT INTO BONUS VALUES ('A', 'B', 1, 2)");
        s->execute("COMMIT");
        s->execute("ROLLBACK WORK");
        QCOMPARE(values(*s, "SELECT COUNT(*) N FROM BONUS", "N"), QStringList{"1"});
    }
};

QTEST_MAIN(tst_dialect)
#include "tst_dialect.moc"
