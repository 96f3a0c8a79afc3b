// Everyday SQL on the sample schema answered as Oracle answers it, or refused with Oracle's
// error: the expected cells come from Oracle's documented behaviour, not from the engine.

#include "SampleSession.h"
#include "sql/AppError.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace bm::db;

// Checks that an embedded session over the sample schema answers Oracle SQL with Oracle's results,
// and refuses what Oracle refuses with Oracle's error text. QtTest calls init before each test
// function and each data row, and cleanup after it, so every check starts from the sample data
// alone. The data-driven pairs feed SQL and expected text to answers, lateralViews,
// joinStarColumns and errors, which compare cells, headings or an AppError's description and
// number. The other slots run several statements in one session, in order, each later step reading
// what the earlier writes left. In expected text, rows are separated by bars, cells by commas, and
// null is shown as (null).
class tst_oracle_answers : public QObject {
    Q_OBJECT
    TestEnvironment env;
    // Owned here and replaced by init for each test and data row; every helper and slot
    // dereferences it, so it must not be used after cleanup has reset it.
    std::unique_ptr<EmbeddedSession> session;

    // Runs the statement through answerCells and returns its rows as one string in the format the
    // expectations use. A cell that holds a comma (LISTAGG, TO_CHAR with a group separator) reads
    // like several cells, so such rows only match as whole strings.
    QString cells(const QString &sql) { return answerCells(*session, sql); }

private slots:
    // The file name also decides what SYS_CONTEXT('USERENV', 'DB_NAME') answers: the sys_context
    // row expects ANSWERS. Renaming the file changes that expectation.
    void init() { session = freshSampleSession(env, "answers.db"); }
    // Dropping the session before the next init means no two sessions on the same file are open at
    // once.
    void cleanup() { session.reset(); }

    // Each row pairs one query with its whole expected answer; answers() reads them by these
    // column names, so the names must match its QFETCH calls.
    void answers_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // NUMBER division is exact.
        // An aggregate of the groups' aggregates: one row.
        QTest::newRow("nested aggregates")
            << "SELECT MAX(MIN(sal)), SUM(COUNT(DISTINCT job)), ROUND(AVG(MAX(sal)), 2) r FROM emp "
               "WHERE job <> 'PRESIDENT' GROUP BY deptno HAVING COUNT(*) > 1"
            << "1300,8,2766.67";
        // Each of the three sources yields one row, so the cross join does too. The WITH averages
        // the department maxima 5000, 3000 and 2850 to 3616.67, which rounds to 3617. The scalar
        // subquery takes the larger of the job counts, 4 for clerks and salesmen. The inline view
        // takes the largest department minimum, 1300 against 800 and 950.
        QTest::newRow("nested aggregates in an inline view, a scalar subquery and WITH")
            << "WITH x AS (SELECT AVG(MAX(sal)) a FROM emp GROUP BY deptno) SELECT ROUND(x.a), "
               "(SELECT MAX(COUNT(*)) FROM emp GROUP BY job), v.m FROM x, (SELECT MAX(MIN(sal)) m "
               "FROM emp GROUP BY deptno) v"
            << "3617,4,1300";
        // Integer operands still divide exactly: 3.5, not the 3 that SQLite's integer division
        // gives.
        QTest::newRow("7/2") << "SELECT 7/2 FROM dual"
                             << "3.5";
        // A whole quotient is shown without a fraction: 4, not 4.0.
        QTest::newRow("whole quotient") << "SELECT 8/2 FROM dual"
                                        << "4";
        // WARD's salary of 1250 divides to a fraction, so a column operand takes the exact
        // division path too.
        QTest::newRow("column / 4") << "SELECT sal / 4 FROM emp WHERE ename = 'WARD'"
                                    << "312.5";
        // Division groups left to right: 10 / 4 is 2.5 and / 5 gives 0.5, where 10 / (4 / 5) would
        // be 12.5. 2 * 3 is 6 before / 4 gives 1.5.
        QTest::newRow("chain") << "SELECT 10 / 4 / 5, 2 * 3 / 4 FROM dual"
                               << "0.5,1.5";
        // The parentheses are evaluated first, so 9 is divided by 2, giving 4.5.
        QTest::newRow("parenthesised divisor") << "SELECT 9 / (1 + 1) FROM dual"
                                               << "4.5";
        // A null divisor gives null, not the ORA-01476 that the errors rows expect for a zero
        // divisor.
        QTest::newRow("null divisor") << "SELECT 1 / NULL FROM dual"
                                      << "(null)";
        // LIKE tells capitals from small letters.
        QTest::newRow("like small") << "SELECT COUNT(*) FROM emp WHERE ename LIKE 's%'"
                                    << "0";
        // Only SMITH and SCOTT begin with a capital S; the small-letter pattern above matches
        // none.
        QTest::newRow("like capital") << "SELECT COUNT(*) FROM emp WHERE ename LIKE 'S%'"
                                      << "2";
        // Nulls sort last ascending, first descending, unless the query says otherwise.
        QTest::newRow("nulls last") << "SELECT comm FROM emp WHERE deptno = 30 ORDER BY comm"
                                    << "0|300|500|1400|(null)|(null)";
        // Descending order moves the two null commissions to the front without a NULLS clause.
        QTest::newRow("nulls first descending")
            << "SELECT comm FROM emp WHERE deptno = 30 ORDER BY comm DESC"
            << "(null)|(null)|1400|500|300|0";
        // NULLS FIRST overrides the default for ascending order, while the numbers keep their
        // ascending order.
        QTest::newRow("nulls first asked")
            << "SELECT comm FROM emp WHERE deptno = 30 ORDER BY comm NULLS FIRST"
            << "(null)|(null)|0|300|500|1400";
        // Under comm DESC the two null commissions (BLAKE and JAMES) come first, tied and ordered
        // by ename. Then follow 1400 (MARTIN), 500 (WARD), 300 (ALLEN) and 0 (TURNER).
        QTest::newRow("two keys")
            << "SELECT ename FROM emp WHERE deptno = 30 ORDER BY comm DESC, ename"
            << "BLAKE|JAMES|MARTIN|WARD|ALLEN|TURNER";
        // SUBSTR counts from 1, takes 0 as 1 and a negative start from the end.
        QTest::newRow("substr 0") << "SELECT SUBSTR('ORACLE', 0, 3) FROM dual"
                                  << "ORA";
        // 'ORACLE' has six characters, so a start of -3 begins at the fourth and runs to the end:
        // CLE.
        QTest::newRow("substr negative") << "SELECT SUBSTR('ORACLE', -3) FROM dual"
                                         << "CLE";
        // A length of 0 yields an empty string, and an empty string is null.
        QTest::newRow("substr no length") << "SELECT SUBSTR('ORACLE', 2, 0) FROM dual"
                                          << "(null)";
        // Starting past the sixth character yields nothing, which again is null, not an error.
        QTest::newRow("substr past end") << "SELECT SUBSTR('ORACLE', 10) FROM dual"
                                         << "(null)";
        // '' is null everywhere.
        QTest::newRow("length of ''") << "SELECT LENGTH('') FROM dual"
                                      << "(null)";
        // The empty literal is null itself, so IS NULL holds.
        QTest::newRow("'' is null")
            << "SELECT CASE WHEN '' IS NULL THEN 'yes' ELSE 'no' END FROM dual"
            << "yes";
        // Comparing with '' compares with null, which is unknown for every row, so the count is 0
        // even though no name is empty.
        QTest::newRow("= ''") << "SELECT COUNT(*) FROM emp WHERE ename = ''"
                              << "0";
        // Concatenation passes over null operands, unlike arithmetic: 'a' || null || 'b' is 'ab'.
        QTest::newRow("concatenation") << "SELECT 'a' || '' || 'b' FROM dual"
                                       << "ab";
        // Date arithmetic: days added and subtracted, fractions as hours, date - date in days.
        QTest::newRow("date + 1") << "SELECT hiredate + 1 FROM emp WHERE ename = 'SMITH'"
                                  << "1980-12-18 00:00:00";
        // Subtracting a number from a date moves it back that many days and keeps the time of day.
        QTest::newRow("date - 1") << "SELECT hiredate - 1 FROM emp WHERE ename = 'SMITH'"
                                  << "1980-12-16 00:00:00";
        // The fraction 0.5 of a day is twelve hours.
        QTest::newRow("half a day") << "SELECT hiredate + 0.5 FROM emp WHERE ename = 'SMITH'"
                                    << "1980-12-17 12:00:00";
        // December 17 plus 14 days is December 31, so plus 15 crosses into the new year.
        QTest::newRow("across a year") << "SELECT hiredate + 15 FROM emp WHERE ename = 'SMITH'"
                                       << "1981-01-01 00:00:00";
        // February 1981 has 28 days, and the difference of two dates is that count of days.
        QTest::newRow("date - date") << "SELECT DATE '1981-03-01' - DATE '1981-02-01' FROM dual"
                                     << "28";
        // A self join puts two rows' dates side by side; both stand at midnight, so their
        // difference is a whole number of days.
        QTest::newRow("columns") << "SELECT a.hiredate - s.hiredate FROM emp a, emp s "
                                    "WHERE a.ename = 'ADAMS' AND s.ename = 'SCOTT'"
                                 << "34";
        // The comparison only yields 'later' when date arithmetic on SYSDATE works; the answer
        // does not depend on the clock.
        QTest::newRow("sysdate + 1")
            << "SELECT CASE WHEN SYSDATE + 1 > SYSDATE THEN 'later' END FROM dual"
            << "later";
        // ALLEN's 1600 plus 300 is 1900. Multiplication binds first, so 1 + 6 - 4 is 3. Unary
        // minus applies to 1 alone, giving 1. Subtraction groups left to right: (10 - 2) - 3 is 5,
        // not 11.
        QTest::newRow("numbers") << "SELECT sal + comm, 1 + 2 * 3 - 4, -1 + 2, 10 - 2 - 3 "
                                    "FROM emp WHERE ename = 'ALLEN'"
                                 << "1900,3,1,5";
        // KING has no commission, so the sum is null rather than his salary alone.
        QTest::newRow("null operand") << "SELECT sal + comm FROM emp WHERE ename = 'KING'"
                                      << "(null)";
        // The alias follows the expression without AS and does not absorb the operator before it.
        QTest::newRow("alias after a sum")
            << "SELECT sal + 100 raised FROM emp WHERE ename = 'KING'"
            << "5100";
        // Conversions and date functions.
        QTest::newRow("to_char iso") << "SELECT TO_CHAR(hiredate, 'YYYY-MM-DD') FROM emp WHERE "
                                        "ename = 'SMITH'"
                                     << "1980-12-17";
        // MON gives the month's abbreviation in capitals.
        QTest::newRow("to_char mon") << "SELECT TO_CHAR(hiredate, 'DD-MON-YYYY') FROM emp "
                                        "WHERE ename = 'SMITH'"
                                     << "17-DEC-1980";
        // fm stops the month name from being padded, so one blank separates December from 17.
        QTest::newRow("to_char fm month") << "SELECT TO_CHAR(hiredate, 'fmMonth DD, YYYY') FROM "
                                             "emp WHERE ename = 'SMITH'"
                                          << "December 17, 1980";
        // The capitalisation of the format word decides that of the result: Day gives the whole
        // name capitalised, DY the capital abbreviation.
        QTest::newRow("to_char day") << "SELECT TO_CHAR(hiredate, 'Day'), TO_CHAR(hiredate, "
                                        "'DY') FROM emp WHERE ename = 'SMITH'"
                                     << "Wednesday,WED";
        // Without fm, MONTH pads the name to nine characters: MAY plus six blanks, which the bar
        // after it makes visible.
        QTest::newRow("to_char padded month")
            << "SELECT TO_CHAR(DATE '2020-05-01', 'MONTH') || '|' FROM dual"
            << "MAY      |";
        // March lies in the first quarter.
        QTest::newRow("to_char quarter") << "SELECT TO_CHAR(DATE '2020-03-05', 'Q') FROM dual"
                                         << "1";
        // HH counts twelve hours, so 13:45 becomes 01:45 with PM.
        QTest::newRow("to_char twelve hours")
            << "SELECT TO_CHAR(TO_DATE('2020-01-02 13:45:07', 'YYYY-MM-DD HH24:MI:SS'), "
               "'HH:MI:SS AM') FROM dual"
            << "01:45:07 PM";
        // TO_CHAR of 0.5 has no leading zero, while the format '09' pads -3 to two digits after
        // the sign.
        QTest::newRow("to_char numbers")
            << "SELECT TO_CHAR(0.5), TO_CHAR(5), TO_CHAR(-3, '09') FROM dual"
            << ".5,5,-03";
        // The first format keeps one leading blank for the sign and two decimals, giving '
        // 1,234.50'. FM drops the blank and the trailing zero. 12345 does not fit three digits, so
        // the result is all hashes, one more than the digits for the sign.
        QTest::newRow("to_char number format")
            << "SELECT TO_CHAR(1234.5, '9,999.99'), TO_CHAR(1234.5, 'FM9,999.99'), "
               "TO_CHAR(12345, '999') FROM dual"
            << " 1,234.50,1,234.5,####";
        // MON in the format reads the month's abbreviation back from text.
        QTest::newRow("to_date month name")
            << "SELECT TO_DATE('17-DEC-1980', 'DD-MON-YYYY') FROM dual"
            << "1980-12-17 00:00:00";
        // January 31 plus a month is clamped to February 29 in the leap year 2020. February 29
        // plus twelve months is clamped to February 28. February 28, 2021 is a month's last day,
        // so adding a month gives the next last day, March 31.
        QTest::newRow("add_months last day")
            << "SELECT ADD_MONTHS(DATE '2020-01-31', 1), ADD_MONTHS(DATE '2020-02-29', 12), "
               "ADD_MONTHS(DATE '2021-02-28', 1) FROM dual"
            << "2020-02-29 00:00:00,2021-02-28 00:00:00,2021-03-31 00:00:00";
        // The leap year makes February's last day the 29th.
        QTest::newRow("last_day") << "SELECT LAST_DAY(DATE '2020-02-10') FROM dual"
                                  << "2020-02-29 00:00:00";
        // Oracle: 1.03225806451612903225806451612903225806; the fraction is kept to 15 digits.
        QTest::newRow("months_between")
            << "SELECT MONTHS_BETWEEN(DATE '2020-03-31', DATE '2020-02-29'), "
               "MONTHS_BETWEEN(DATE '1995-02-02', DATE '1995-01-01') FROM dual"
            << "1,1.032258064516129";
        // TRUNC to MM cuts back to May 1. ROUND to MM rounds day 17 up to June 1. ROUND to YYYY
        // rounds July 1 up to the next year.
        QTest::newRow("trunc and round dates")
            << "SELECT TRUNC(DATE '2020-05-17', 'MM'), ROUND(DATE '2020-05-17', 'MM'), "
               "ROUND(DATE '2020-07-01', 'YYYY') FROM dual"
            << "2020-05-01 00:00:00,2020-06-01 00:00:00,2021-01-01 00:00:00";
        // TRUNC with YYYY on a column gives January 1 of the hire year, at midnight.
        QTest::newRow("trunc a date column")
            << "SELECT TRUNC(hiredate, 'YYYY') FROM emp WHERE ename = 'SMITH'"
            << "1980-01-01 00:00:00";
        // A negative place rounds left of the point, 1234.5678 to 1200. ROUND takes -2.5 away from
        // zero to -3, while TRUNC takes -2.7 toward zero to -2. ROUND(2.675, 2) gives 2.68 only
        // with decimal arithmetic; a binary double holds just under 2.675 and would round to 2.67.
        QTest::newRow("round and trunc numbers")
            << "SELECT ROUND(1234.5678, 2), ROUND(1234.5678, -2), ROUND(-2.5), "
               "TRUNC(1234.5678, -2), TRUNC(-2.7), ROUND(2.675, 2) FROM dual"
            << "1234.57,1200,-3,1200,-2,2.68";
        // EXTRACT returns numbers, so the month shows as 12 with no leading zero.
        QTest::newRow("extract") << "SELECT EXTRACT(YEAR FROM hiredate), EXTRACT(MONTH FROM "
                                    "hiredate), EXTRACT(DAY FROM hiredate) FROM emp WHERE ename "
                                    "= 'SMITH'"
                                 << "1980,12,17";
        // NEXT_DAY looks strictly after the date: from Monday, May 4 the next Monday is May 11,
        // the same as from May 6. The day name is matched without regard to case and may be
        // abbreviated.
        QTest::newRow("next_day") << "SELECT NEXT_DAY(DATE '2020-05-06', 'MONDAY'), "
                                     "NEXT_DAY(DATE '2020-05-04', 'mon') FROM dual"
                                  << "2020-05-11 00:00:00,2020-05-11 00:00:00";
        // TRUNC on both sides removes the time of day, so a second passing between the two reads
        // cannot change the answer.
        QTest::newRow("current_date is today")
            << "SELECT CASE WHEN TRUNC(CURRENT_DATE) = TRUNC(SYSDATE) THEN 'same' END FROM dual"
            << "same";
        // Text and number functions.
        QTest::newRow("instr")
            << "SELECT INSTR('CORPORATE FLOOR', 'OR', 3, 2), "
               "INSTR('CORPORATE FLOOR', 'OR', -3, 2), INSTR('ABC', 'Z') FROM dual"
            << "14,2,0";
        // A letter after the hyphen also starts a word.
        QTest::newRow("initcap") << "SELECT INITCAP('the soap-opera') FROM dual"
                                 << "The Soap-Opera";
        // Without a third argument, REPLACE deletes every occurrence of the search text.
        QTest::newRow("replace two arguments")
            << "SELECT REPLACE('JACK and JUE', 'J'), REPLACE('JACK', 'J', 'BL') FROM dual"
            << "ACK and UE,BLACK";
        // CONCAT passes over null like ||. TRANSLATE maps each character to the one at the same
        // place in the third string, so digits become 9 and letters become X.
        QTest::newRow("concat chr ascii translate")
            << "SELECT CONCAT('a', NULL), CHR(65), ASCII('a'), TRANSLATE('2KRW229', "
               "'0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ', '9999999999XXXXXXXXXXXXXXXXXXXXXXXXXX') "
               "FROM dual"
            << "a,A,97,9XXX999";
        // MOD keeps the sign of the dividend: -11 gives -3 and 11 against -4 gives 3. A zero
        // divisor returns the dividend instead of raising ORA-01476.
        QTest::newRow("mod") << "SELECT MOD(11, 4), MOD(-11, 4), MOD(11, -4), MOD(11, 0) FROM dual"
                             << "3,-3,3,11";
        // SQRT(26) is compared to 15 significant digits. TO_NUMBER('12.50') loses the trailing
        // zero.
        QTest::newRow("numbers")
            << "SELECT POWER(3, 2), SQRT(26), SIGN(-15), CEIL(15.7), FLOOR(-15.7), "
               "TO_NUMBER('12.50') FROM dual"
            << "9,5.09901951359278,-1,16,-16,12.5";
        // Text is compared character by character: at the fourth place O sorts before R, so HAROLD
        // is the least.
        QTest::newRow("greatest least") << "SELECT GREATEST(1, 7, 3), LEAST('HARRY', 'HARRIOT', "
                                           "'HAROLD') FROM dual"
                                        << "7,HAROLD";
        // The C++ literals double each backslash, so the engine receives \w and \2. The
        // replacement swaps the two captured words.
        QTest::newRow("regexp")
            << "SELECT REGEXP_SUBSTR('500 Oracle Parkway, Redwood Shores', ',[^,]+,?'), "
               "REGEXP_INSTR('ab12cd', '[0-9]+'), REGEXP_REPLACE('a1b22c', '[0-9]+', '#'), "
               "REGEXP_REPLACE('John Smith', '(\\w+) (\\w+)', '\\2 \\1') FROM dual"
            << ", Redwood Shores,3,a#b#c,Smith John";
        // REGEXP_LIKE is a condition: the anchored pattern finds the same two S names as LIKE
        // 'S%'.
        QTest::newRow("regexp_like") << "SELECT COUNT(*) FROM emp WHERE REGEXP_LIKE(ename, '^S')"
                                     << "2";
        // Each form removes only from the side it names. TRIM('z' FROM ...) trims both ends, and a
        // bare TRIM removes blanks on both sides.
        QTest::newRow("trim") << "SELECT TRIM(LEADING '0' FROM '0090'), TRIM(TRAILING 'x' FROM "
                                 "'axx'), TRIM(BOTH FROM '  b  '), TRIM('z' FROM 'zcz'), "
                                 "TRIM('  d ') FROM dual"
                              << "90,a,b,c,d";
        // Row limiting.
        QTest::newRow("rownum top-n")
            << "SELECT ename FROM (SELECT ename FROM emp ORDER BY sal DESC, ename) "
               "WHERE ROWNUM <= 3"
            << "KING|FORD|SCOTT";
        // The ROWNUM bound stops the scan of department 20 after two rows, so two are counted, not
        // all five.
        QTest::newRow("rownum < with another condition")
            << "SELECT COUNT(*) FROM (SELECT ename FROM emp WHERE deptno = 20 AND ROWNUM < 3)"
            << "2";
        // The first candidate row receives ROWNUM 1 and passes, so exactly one row is returned.
        QTest::newRow("rownum = 1") << "SELECT COUNT(*) FROM (SELECT 1 FROM emp WHERE ROWNUM = 1)"
                                    << "1";
        // Each candidate receives ROWNUM 1 and fails ROWNUM = 2, so no row ever reaches 2 and the
        // result is empty.
        QTest::newRow("rownum = 2") << "SELECT COUNT(*) FROM (SELECT 1 FROM emp WHERE ROWNUM = 2)"
                                    << "0";
        // FORD and SCOTT tie at 3000, and the second key, ename, puts FORD first.
        QTest::newRow("fetch first")
            << "SELECT ename FROM emp ORDER BY sal DESC, ename FETCH FIRST 2 ROWS ONLY"
            << "KING|FORD";
        // OFFSET skips KING, and the next two in salary order, with ties broken by name, are FORD
        // and SCOTT.
        QTest::newRow("offset and fetch next")
            << "SELECT ename FROM emp ORDER BY sal DESC, ename OFFSET 1 ROWS FETCH NEXT 2 ROWS "
               "ONLY"
            << "FORD|SCOTT";
        // Of 14 rows, skipping 12 leaves the two best paid in ascending order: SCOTT with 3000,
        // then KING.
        QTest::newRow("offset alone") << "SELECT ename FROM emp ORDER BY sal, ename OFFSET 12 ROWS"
                                      << "SCOTT|KING";
        // FIRST ROW, in the singular, means one row.
        QTest::newRow("fetch first row") << "SELECT ename FROM emp ORDER BY ename FETCH FIRST ROW "
                                            "ONLY"
                                         << "ADAMS";
        // ROWNUM as a column numbers the rows before they are sorted.
        QTest::newRow("rownum column") << "SELECT ROWNUM, dname FROM dept WHERE deptno > 10"
                                       << "1,RESEARCH|2,SALES|3,OPERATIONS";
        // ROWNUM numbers the rows in the order the inline view delivers them, so rn follows the
        // salary order.
        QTest::newRow("top-n over an ordered inline view")
            << "SELECT ROWNUM rn, ename, sal FROM (SELECT ename, sal FROM emp ORDER BY sal DESC, "
               "ename) WHERE ROWNUM <= 3"
            << "1,KING,5000|2,FORD,3000|3,SCOTT,3000";
        // ROWNUM is given in the inline view's deptno order (ACCOUNTING 1, RESEARCH 2, SALES 3,
        // OPERATIONS 4). The outer ORDER BY dname then rearranges the rows, and the numbers move
        // with them.
        QTest::newRow("rownum before the sort")
            << "SELECT ROWNUM, dname FROM (SELECT dname FROM dept ORDER BY deptno) ORDER BY dname"
            << "1,ACCOUNTING|4,OPERATIONS|2,RESEARCH|3,SALES";
        // Grouping as Oracle allows it.
        QTest::newRow("aggregates alone") << "SELECT COUNT(*), MAX(sal) FROM emp"
                                          << "14,5000";
        // The department counts 3, 5 and 6 add up to the 14 employees.
        QTest::newRow("grouped") << "SELECT deptno, COUNT(*) FROM emp GROUP BY deptno ORDER BY "
                                    "deptno"
                                 << "10,3|20,5|30,6";
        // ORDER BY 1 refers to the first select item, and the alias total does not change the
        // grouping.
        QTest::newRow("qualified and aliased")
            << "SELECT e.deptno, SUM(e.sal) total FROM emp e GROUP BY e.deptno ORDER BY 1"
            << "10,8750|20,10875|30,9400";
        // The select-list expression is accepted because it matches the GROUP BY expression, not
        // because it uses a grouped column.
        QTest::newRow("grouped expression")
            << "SELECT SUBSTR(job, 1, 3), COUNT(*) FROM emp GROUP BY SUBSTR(job, 1, 3) ORDER BY 1"
            << "ANA,2|CLE,4|MAN,3|PRE,1|SAL,4";
        // HAVING filters after grouping: department 10's count of 3 fails > 4.
        QTest::newRow("having") << "SELECT deptno, COUNT(*) cnt FROM emp GROUP BY deptno "
                                   "HAVING COUNT(*) > 4 ORDER BY deptno"
                                << "20,5|30,6";
        // The scalar subquery returns the single maximum, 5000, which only KING earns.
        QTest::newRow("aggregate in a subquery")
            << "SELECT ename FROM emp WHERE sal = (SELECT MAX(sal) FROM emp)"
            << "KING";
        // MINUS.
        QTest::newRow("minus") << "SELECT deptno FROM dept MINUS SELECT deptno FROM emp"
                               << "40";
        // Timestamps.
        QTest::newRow("letter case beyond ASCII")
            << "SELECT UPPER('äöü straße'), LOWER('ÄÖÜ Ω'), INITCAP('élan vital') FROM dual"
            << "ÄÖÜ STRAßE,äöü ω,Élan Vital";
        // HEXTORAW pads an odd number of digits with a zero at the front, so 'abc' becomes 0ABC.
        // SYS_GUID yields a RAW whose length the row expects to be 32. The text survives the round
        // trip through RAW with its non-ASCII letters intact.
        QTest::newRow("raw values")
            << "SELECT HEXTORAW('0a1b'), RAWTOHEX(HEXTORAW('abc')), LENGTH(SYS_GUID()), "
               "UTL_RAW.CAST_TO_VARCHAR2(UTL_RAW.CAST_TO_RAW('Grüße')), "
               "RAWTOHEX(UTL_RAW.CAST_TO_RAW('AB')), TO_CLOB('x') FROM dual"
            << "0A1B,0ABC,32,Grüße,4142,x";
        // SYS_GUID is called once for each row, so all 14 values differ.
        QTest::newRow("a new guid a row") << "SELECT COUNT(DISTINCT SYS_GUID()) FROM emp"
                                          << "14";
        // Alternative quoting lets a quote and a semicolon stand unescaped. The delimiter may be a
        // pair such as [], {} or <>, or the same character at both ends; Q and nq are accepted
        // too.
        QTest::newRow("alternative quoting")
            << "SELECT q'[it's; fine]', Q'{a}' || nq'<b>' || q'!c!' FROM dual"
            << "it's; fine,abc";
        // TIMESTAMP values show nine fraction digits: .123 becomes .123000000, and a format
        // without FF gives all zeros.
        QTest::newRow("to_timestamp")
            << "SELECT TO_TIMESTAMP('2024-01-02 03:04:05.123', 'YYYY-MM-DD HH24:MI:SS.FF'), "
               "TO_TIMESTAMP('02.01.2024 15:04', 'DD.MM.YYYY HH24:MI') FROM dual"
            // A TIMESTAMP(9), as Oracle shows it under the format the program sets:
            // 'YYYY-MM-DD HH24:MI:SS.FF'.
            << "2024-01-02 03:04:05.123000000,2024-01-02 15:04:00.000000000";
        // FF3 reads the .5. The output format has no fraction element, so none is shown.
        QTest::newRow("timestamp formatted")
            << "SELECT TO_CHAR(TO_TIMESTAMP('2024-03-05 10:11:12.5', 'YYYY-MM-DD HH24:MI:SS.FF3'), "
               "'DD-MON-YYYY HH24:MI:SS') FROM dual"
            << "05-MAR-2024 10:11:12";
        // A timestamp plus a number becomes a DATE: the day moves to February 29 of the leap year
        // 2024 and the fraction .25 is dropped.
        QTest::newRow("timestamp plus a day")
            << "SELECT TIMESTAMP '2024-02-28 12:00:00.25' + 1 FROM dual"
            << "2024-02-29 12:00:00";
        // Oracle's (+) outer join.
        QTest::newRow("outer join")
            << "SELECT d.dname, COUNT(e.empno) FROM dept d, emp e WHERE d.deptno = e.deptno(+) "
               "GROUP BY d.dname ORDER BY d.dname"
            << "ACCOUNTING,3|OPERATIONS,0|RESEARCH,5|SALES,6";
        // The (+) may sit before or after the column. Where no employee matches, empno is null, so
        // this anti-join finds department 40, in BOSTON.
        QTest::newRow("outer join, operator on the left")
            << "SELECT d.loc FROM emp e, dept d WHERE e.deptno (+) = d.deptno AND e.empno IS NULL"
            << "BOSTON";
        // With (+), e.job = 'PRESIDENT' is part of the join, so departments without a president
        // keep one row with a null name. Without it, the condition would filter the joined rows
        // down to KING alone.
        QTest::newRow("filter on the outer table")
            << "SELECT d.deptno, e.ename FROM dept d, emp e WHERE e.deptno(+) = d.deptno AND "
               "e.job(+) = 'PRESIDENT' ORDER BY d.deptno"
            << "10,KING|20,(null)|30,(null)|40,(null)";
        // loc belongs only to dept, so it needs no qualifier. Department 40 has no employees, so
        // ename is null.
        QTest::newRow("unqualified column")
            << "SELECT dname, ename FROM dept, emp WHERE dept.deptno = emp.deptno(+) AND loc = "
               "'BOSTON'"
            << "OPERATIONS,(null)";
        // 14 matched employees, plus one row with nulls for department 40, give 15.
        QTest::newRow("outer join in a subquery")
            << "SELECT COUNT(*) FROM (SELECT d.deptno FROM dept d, emp e WHERE d.deptno = "
               "e.deptno(+))"
            << "15";
        // (+) on both bounds makes BETWEEN an outer condition. OPERATIONS has a null salary, which
        // matches no grade and so keeps a null grade.
        QTest::newRow("chain of outer joins")
            << "SELECT d.dname, e.ename, g.grade FROM dept d, emp e, salgrade g WHERE d.deptno = "
               "e.deptno(+) AND e.sal BETWEEN g.losal(+) AND g.hisal(+) AND d.deptno IN (10, 40) "
               "ORDER BY 1, 2"
            << "ACCOUNTING,CLARK,4|ACCOUNTING,KING,5|ACCOUNTING,MILLER,2|OPERATIONS,(null),(null)";
        // Hierarchical queries.
        const QString tree = " START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr";
        // Depth first from KING: his children BLAKE, CLARK and JONES are taken in name order, each
        // followed by its whole subtree before the next sibling.
        QTest::newRow("order siblings by")
            << "SELECT ename FROM emp" + tree + " ORDER SIBLINGS BY ename"
            << "KING|BLAKE|ALLEN|JAMES|MARTIN|TURNER|WARD|CLARK|MILLER|JONES|FORD|SMITH|SCOTT|"
               "ADAMS";
        // LEVEL <= 2 keeps KING and his three reports, and DESC turns the siblings around to
        // JONES, CLARK, BLAKE.
        QTest::newRow("siblings descending")
            << "SELECT ename FROM emp WHERE LEVEL <= 2" + tree + " ORDER SIBLINGS BY ename DESC"
            << "KING|JONES|CLARK|BLAKE";
        // The path adds the separator and the name at each level from the root down to ADAMS.
        QTest::newRow("sys_connect_by_path")
            << "SELECT SYS_CONNECT_BY_PATH(ename, '/') FROM emp WHERE ename = 'ADAMS'" + tree
            << "/KING/JONES/SCOTT/ADAMS";
        // The path from KING through BLAKE to WARD adds ':' at each level; KING's and BLAKE's
        // commissions are null and add nothing, WARD's adds 500. The trailing dot shows nothing
        // follows.
        QTest::newRow("path of numbers and nulls")
            << "SELECT SYS_CONNECT_BY_PATH(comm, ':') || '.' FROM emp WHERE ename = 'WARD'" + tree
            << ":::500.";
        // Starting at each manager, SMITH appears under JONES at level 3, below FORD, and
        // CONNECT_BY_ROOT names the start of that branch.
        QTest::newRow("connect_by_root")
            << "SELECT ename, CONNECT_BY_ROOT ename, LEVEL FROM emp WHERE ename = 'SMITH' "
               "START WITH job = 'MANAGER' CONNECT BY PRIOR empno = mgr"
            << "SMITH,JONES,3";
        // Leaves are the employees who manage no one; ORDER BY re-sorts them by name, away from
        // the tree order.
        QTest::newRow("connect_by_isleaf")
            << "SELECT ename FROM emp WHERE CONNECT_BY_ISLEAF = 1" + tree + " ORDER BY ename"
            << "ADAMS|ALLEN|JAMES|MARTIN|MILLER|SMITH|TURNER|WARD";
        // The flag is 0 for JONES, FORD and SCOTT, who each manage someone, and 1 for SMITH and
        // ADAMS.
        QTest::newRow("leaf flags in tree order")
            << "SELECT ename, CONNECT_BY_ISLEAF FROM emp START WITH ename = 'JONES' "
               "CONNECT BY PRIOR empno = mgr ORDER SIBLINGS BY ename"
            << "JONES,0|FORD,0|SMITH,1|SCOTT,0|ADAMS,1";
        // Without PRIOR, each level connects dual's one row to itself until LEVEL <= 4 fails, so
        // four rows are generated.
        QTest::newRow("row generator") << "SELECT LEVEL FROM dual CONNECT BY LEVEL <= 4"
                                       << "1|2|3|4";
        // Level 3 is a leaf because a fourth level would fail LEVEL < 4.
        QTest::newRow("generator with leaf")
            << "SELECT LEVEL n, CONNECT_BY_ISLEAF FROM dual CONNECT BY LEVEL < 4"
            << "1,0|2,0|3,1";
        // Adding LEVEL - 1 days crosses from January into February.
        QTest::newRow("generated dates")
            << "SELECT DATE '2024-01-30' + LEVEL - 1 FROM dual CONNECT BY LEVEL <= 3"
            << "2024-01-30 00:00:00|2024-01-31 00:00:00|2024-02-01 00:00:00";
        // Aggregates as analytic functions: a value for each row, in any query.
        QTest::newRow("sum over partition")
            << "SELECT ename, SUM(sal) OVER (PARTITION BY deptno) FROM emp WHERE deptno = 10 "
               "ORDER BY ename"
            << "CLARK,8750|KING,8750|MILLER,8750";
        // The empty window covers all three rows of department 10, and each row repeats the count.
        QTest::newRow("count over all") << "SELECT COUNT(*) OVER () FROM emp WHERE deptno = 10"
                                        << "3|3|3";
        // Each sum covers the row before and the current one: CLARK 2450 alone, KING 2450 + 5000 =
        // 7450, MILLER 5000 + 1300 = 6300.
        QTest::newRow("moving sum in rows")
            << "SELECT ename, SUM(sal) OVER (ORDER BY ename ROWS BETWEEN 1 PRECEDING AND CURRENT "
               "ROW) FROM emp WHERE deptno = 10 ORDER BY ename"
            << "CLARK,2450|KING,7450|MILLER,6300";
        // (A range takes the rows of equal salary together.)
        QTest::newRow("running average in a range")
            << "SELECT AVG(sal) OVER (ORDER BY sal RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT "
               "ROW) FROM emp WHERE deptno = 30 AND sal < 2000 ORDER BY sal"
            << "950|1150|1150|1237.5|1310";
        // An analytic function as an operand: its window goes with it.
        QTest::newRow("share of the total")
            << "SELECT ename, ROUND(100 * sal / SUM(sal) OVER (PARTITION BY deptno), 2), SUM(sal) "
               "OVER (PARTITION BY deptno) - sal, RANK() OVER (ORDER BY sal DESC) + 1 || '.' FROM "
               "emp WHERE deptno = 10 ORDER BY ename"
            << "CLARK,28,6300,3.|KING,57.14,3750,2.|MILLER,14.86,7450,4.";
        // The analytic sum over the three group sums is 29025; divided by 3 it is 9675 exactly, so
        // ROUND to one place shows no fraction.
        QTest::newRow("analytic over groups, inside a call")
            << "SELECT deptno, ROUND(SUM(SUM(sal)) OVER () / 3, 1) FROM emp GROUP BY deptno "
               "ORDER BY 1"
            << "10,9675|20,9675|30,9675";
        // The outer SUM OVER () adds the group sums 8750 + 10875 + 9400 = 29025 and repeats the
        // total on each group row.
        QTest::newRow("analytic over groups")
            << "SELECT deptno, SUM(sal), SUM(SUM(sal)) OVER () FROM emp GROUP BY deptno ORDER BY 1"
            << "10,8750,29025|20,10875,29025|30,9400,29025";
        // The WHERE applies before the analytic, so each job's partition holds only the listed
        // rows. FORD and SCOTT share 6000 as analysts, MARTIN and WARD share 2500 as salesmen, and
        // KING is alone at 1.
        QTest::newRow("ratio to report")
            << "SELECT ename, RATIO_TO_REPORT(sal) OVER (PARTITION BY job) FROM emp WHERE ename "
               "IN ('WARD', 'MARTIN', 'SCOTT', 'FORD', 'KING') ORDER BY ename"
            << "FORD,0.5|KING,1|MARTIN,0.5|SCOTT,0.5|WARD,0.5";
        // ANY, SOME and ALL: of a query (correlated too) or a list; no rows and nulls as
        // Oracle answers them.
        QTest::newRow("above all of a query")
            << "SELECT ename FROM emp WHERE sal > ALL (SELECT sal FROM emp WHERE deptno = 30) "
               "ORDER BY 1"
            << "FORD|JONES|KING|SCOTT";
        // The correlated subquery compares each salary with its own department's salaries, so the
        // top earner of each department qualifies.
        QTest::newRow("highest of each department")
            << "SELECT ename FROM emp e WHERE sal >= ALL (SELECT sal FROM emp WHERE deptno = "
               "e.deptno) ORDER BY 1"
            << "BLAKE|FORD|KING|SCOTT";
        // < SOME holds when the salary is below at least one element, that is below the largest,
        // 1200.
        QTest::newRow("some of a list") << "SELECT ename FROM emp WHERE sal < SOME (1000, 1200) "
                                           "ORDER BY 1"
                                        << "ADAMS|JAMES|SMITH";
        // Department 30's commissions include nulls; against a null, > is unknown, so > ALL is
        // never true and nothing is counted.
        QTest::newRow("all with nulls is unknown")
            << "SELECT COUNT(*) FROM emp WHERE comm > ALL (SELECT comm FROM emp WHERE deptno = 30)"
            << "0";
        // Over an empty set, ALL holds for every row (14) and ANY for none (0).
        QTest::newRow("all of no rows is true, any of no rows false")
            << "SELECT (SELECT COUNT(*) FROM emp WHERE sal > ALL (SELECT sal FROM emp WHERE "
               "deptno = 99)), (SELECT COUNT(*) FROM emp WHERE sal < ANY (SELECT sal FROM emp "
               "WHERE deptno = 99)) FROM dual"
            << "14,0";
        // The group maxima are 5000, 3000 and 2850. > ANY holds when twice the salary beats the
        // smallest, 2850, that is for salaries above 1425.
        QTest::newRow("any of a grouped query")
            << "SELECT COUNT(*) FROM emp WHERE sal * 2 > ANY (SELECT MAX(sal) FROM emp GROUP BY "
               "deptno)"
            << "8";
        // The second branch keeps KING: department 10 is the only one in NEW YORK, so it differs
        // from every other department. The first branch finds no one here.
        QTest::newRow("equal to any, other than all")
            << "SELECT ename FROM emp WHERE (sal = ANY (SELECT sal FROM emp WHERE deptno = 30) AND "
               "deptno <> 30) OR (deptno <> ALL (SELECT deptno FROM dept WHERE loc <> 'NEW YORK') "
               "AND job = 'PRESIDENT') ORDER BY 1"
            << "KING";
        // Functions seasoned users reach for.
        QTest::newRow("remainder rounds to the even neighbour")
            << "SELECT REMAINDER(11, 4), REMAINDER(10, 4), REMAINDER(14, 4), REMAINDER(-11, 4) "
               "FROM "
               "dual"
            << "-1,2,-2,1";
        // 12 AND 10 in bits is 8, and -1 AND 7 is 7. Ten buckets of width 10 over 0 to 100 put 42
        // in bucket 5; values below the range go to bucket 0, and the upper bound itself to the
        // overflow bucket 11. A reversed range counts from 100 down, putting 42 in bucket 6.
        QTest::newRow("bits and buckets")
            << "SELECT BITAND(12, 10), BITAND(-1, 7), WIDTH_BUCKET(42, 0, 100, 10), "
               "WIDTH_BUCKET(-1, 0, 100, 10), WIDTH_BUCKET(100, 0, 100, 10), WIDTH_BUCKET(42, 100, "
               "0, 10) FROM dual"
            << "8,7,5,0,11,6";
        // LNNVL is true where the condition is false or unknown. Three employees have a commission
        // above zero (300, 500, 1400), so 11 of 14 remain.
        QTest::newRow("lnnvl") << "SELECT COUNT(*) FROM emp WHERE LNNVL(comm > 0)"
                               << "11";
        // Names that sound alike share a code, as Robert and Rupert do.
        QTest::newRow("soundex")
            << "SELECT SOUNDEX('Robert'), SOUNDEX('Rupert'), SOUNDEX('Ashcraft'), "
               "SOUNDEX('Tymczak'), SOUNDEX('Pfister') FROM dual"
            << "R163,R163,A261,T522,P236";
        // VSIZE counts the bytes of the stored form. č takes two bytes in UTF-8, so 'čaj' takes
        // four, and a DATE column seven.
        QTest::newRow("vsize") << "SELECT VSIZE('abc'), VSIZE('čaj'), VSIZE(100), VSIZE(123), "
                                  "VSIZE(-1), VSIZE(0), VSIZE(hiredate) FROM emp WHERE empno = 7839"
                               << "3,4,2,3,3,1,7";
        // Transcendental functions to 15 significant digits, as SQRT: every digit shown is
        // Oracle's (LOG(10, 1000) is 3).
        QTest::newRow("transcendental functions")
            << "SELECT EXP(1), LN(EXP(2)), LOG(10, 1000), LOG(2, 8), SIN(0), ACOS(-1), TANH(0) "
               "FROM dual"
            << "2.71828182845905,2,3,3,0,3.14159265358979,0";
        // ASCII and CHR work on the database character set's bytes (AL32UTF8): č is C4 8D.
        QTest::newRow("ascii and chr of utf-8")
            << "SELECT ASCII('č'), CHR(50317), ASCII('A'), CHR(65) FROM dual"
            << "50317,č,65,A";
        // SYS_CONTEXT's USERENV: the session's user and schema, the database by its file's name;
        // an application context never set is null.
        QTest::newRow("sys_context")
            << "SELECT SYS_CONTEXT('USERENV', 'SESSION_USER'), SYS_CONTEXT('userenv', "
               "'current_schema', 3), SYS_CONTEXT('USERENV', 'DB_NAME'), SYS_CONTEXT('MYCTX', "
               "'X') FROM dual"
            << "SCOTT,SCO,ANSWERS,(null)";
        // The byte forms count UTF-8 bytes; a character SUBSTRB cuts becomes blanks.
        QTest::newRow("byte functions")
            << "SELECT LENGTHB('čaj'), SUBSTRB('čaj', 1, 2), '[' || SUBSTRB('čaj', 1, 1) || ']', "
               "'[' || SUBSTRB('čaj', 2, 2) || ']', INSTRB('čaj', 'a'), INSTR('čaj', 'a') FROM dual"
            << "4,č,[ ],[ a],3,2";
        // The C++ literals double each backslash. In UNISTR a doubled backslash stands for one
        // backslash, and the two surrogate escapes form one character of four UTF-8 bytes.
        QTest::newRow("unistr") << "SELECT UNISTR('\\010d'), UNISTR('a\\\\b'), "
                                   "LENGTHB(UNISTR('\\D83D\\DE00')) FROM dual"
                                << "č,a\\b,4";
        // CAST to a date reads the text as TO_DATE does (SQLite's cast kept the year alone).
        QTest::newRow("cast to dates")
            << "SELECT CAST('2020-01-01' AS DATE), CAST('2020-01-01 10:11:12' AS TIMESTAMP), "
               "CAST(hiredate AS DATE) FROM emp WHERE empno = 7839"
            << "2020-01-01 00:00:00,2020-01-01 10:11:12.000000000,1981-11-17 00:00:00";
        // Statistical aggregates by their definitions (sample variance from n-1, 0 for VARIANCE
        // and STDDEV of one row, none for the _SAMP forms), shown to 15 digits.
        QTest::newRow("variances and deviations")
            << "SELECT VARIANCE(sal), VAR_SAMP(sal), VAR_POP(sal), STDDEV(sal), STDDEV_SAMP(sal), "
               "STDDEV_POP(sal), MEDIAN(sal) FROM emp"
            << "1398313.87362637,1398313.87362637,1298434.31122449,1182.50322351627,"
               "1182.50322351627,1139.48861829528,1550";
        // With one row, VARIANCE and STDDEV give 0 while the _SAMP forms, divided by n - 1 = 0,
        // give null.
        QTest::newRow("statistics of one row")
            << "SELECT VARIANCE(sal), VAR_SAMP(sal), STDDEV(sal), STDDEV_SAMP(sal), MEDIAN(sal) "
               "FROM emp WHERE empno = 7839"
            << "0,(null),0,(null),5000";
        // Each group's median and deviation come from that department's salaries alone.
        QTest::newRow("statistics by group and window")
            << "SELECT deptno, MEDIAN(sal), STDDEV(sal) FROM emp GROUP BY deptno ORDER BY deptno"
            << "10,2450,1893.62967164473|20,2975,1123.33209693305|30,1375,668.331255192114";
        // For CLARK the window holds 2450 alone: 0. KING's holds 2450 and 5000: mean 3725, each
        // value 1275 away, so 2 × 1625625 / 1 = 3251250. MILLER's holds 5000 and 1300: 2 × 1850² /
        // 1 = 6845000. The median covers the whole department.
        QTest::newRow("variance over a moving window")
            << "SELECT VARIANCE(sal) OVER (ORDER BY empno ROWS BETWEEN 1 PRECEDING AND CURRENT "
               "ROW), MEDIAN(sal) OVER (PARTITION BY deptno) FROM emp WHERE deptno = 10 ORDER BY "
               "empno"
            << "0,2450|3251250,2450|6845000,2450";
        // DUMP shows the bytes Oracle keeps: NUMBER in base 100 with an exponent byte (negative
        // numbers complemented and ended by 102), a literal as CHAR (96), a column as VARCHAR2
        // (1), a DATE column in 7 bytes (12), a computed date in 8 (13).
        // 0x41 is the number 0 with the alias X41, as Oracle reads it.
        QTest::newRow("zero and an alias") << "SELECT 0x41 FROM dual"
                                           << "0";
        // Oracle's own IS forms and a grouped query without aggregates stay.
        QTest::newRow("is forms and grouping")
            << "SELECT COUNT(*) FROM (SELECT job FROM emp WHERE comm IS NOT NULL AND mgr IS NOT "
               "NULL GROUP BY job)"
            << "1";
        // CHAR stays a type.
        QTest::newRow("char as a type") << "SELECT CAST('ab' AS CHAR(3)) || '|' FROM dual"
                                        << "ab |";
        // Each DUMP is compared as one text, so the commas inside a dump and between cells read
        // alike in the expected string.
        QTest::newRow("dump numbers")
            << "SELECT DUMP(1), DUMP(-1), DUMP(0), DUMP(1234), DUMP(0.5), DUMP(-1234.5), "
               "DUMP(sal) FROM emp WHERE empno = 7839"
            << "Typ=2 Len=2: 193,2,Typ=2 Len=3: 62,100,102,Typ=2 Len=1: 128,Typ=2 Len=3: "
               "194,13,35,Typ=2 Len=2: 192,51,Typ=2 Len=5: 61,89,67,51,102,Typ=2 Len=2: 194,51";
        // A literal dumps as type 96 and a column as type 1; concatenating the column with ''
        // keeps type 1. The optional arguments choose the notation and the byte range shown.
        QTest::newRow("dump text")
            << "SELECT DUMP('abc'), DUMP(ename), DUMP('čaj', 1016), DUMP('abcdef', 8, 2, 3), "
               "DUMP('ab', 17), DUMP(ename || '') FROM emp WHERE empno = 7839"
            << "Typ=96 Len=3: 97,98,99,Typ=1 Len=4: 75,73,78,71,Typ=96 Len=4 "
               "CharacterSet=AL32UTF8: c4,8d,61,6a,Typ=96 Len=6: 142,143,144,Typ=96 Len=2: "
               "a,b,Typ=1 Len=4: 75,73,78,71";
        // The stored hiredate dumps as type 12 and the computed hiredate + 1 as type 13, as does a
        // DATE literal; DUMP(NULL) prints NULL.
        QTest::newRow("dump dates")
            << "SELECT DUMP(hiredate), DUMP(hiredate + 1), DUMP(DATE '2020-01-01'), DUMP(NULL) "
               "FROM emp WHERE empno = 7839"
            << "Typ=12 Len=7: 119,181,11,17,1,1,1,Typ=13 Len=8: 189,7,11,18,0,0,0,0,Typ=13 "
               "Len=8: 228,7,1,1,0,0,0,0,NULL";
        // STANDARD_HASH digests the text's bytes (the digests of "abc" that the SHA and MD5
        // standards publish).
        QTest::newRow("standard hash")
            << "SELECT STANDARD_HASH('abc'), STANDARD_HASH('abc', 'MD5'), STANDARD_HASH('abc', "
               "'SHA256') FROM dual"
            << "A9993E364706816ABA3E25717850C26C9CD0D89D,900150983CD24FB0D6963F7D28E17F72,"
               "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
        // The return option 1 makes REGEXP_INSTR give the position after the match: the second
        // 'an' in 'banana' starts at 4 and ends at 5, giving 6. The last REGEXP_SUBSTR argument
        // takes the second group.
        QTest::newRow("regexp occurrences and groups")
            << "SELECT REGEXP_COUNT('banana', 'an'), REGEXP_SUBSTR('a1b22c333', '[0-9]+', 1, 2), "
               "REGEXP_INSTR('banana', 'an', 1, 2, 1), REGEXP_SUBSTR('john@x.org', "
               "'(\\w+)@(\\w+)', 1, 1, NULL, 2) FROM dual"
            << "2,22,6,x";
        // Positions count characters, not bytes: searching from 2 skips the first 'čaj' and finds
        // the next at 7. Occurrence 2 replaces only the second dot. 'i' ignores case, and 'n' lets
        // the dot match the newline from CHR(10).
        QTest::newRow("regexp in characters, options and one occurrence replaced")
            << "SELECT REGEXP_INSTR('čaj a čaj', 'čaj', 2), REGEXP_REPLACE('a.b.c', '\\.', '-', "
               "1, 2), REGEXP_COUNT('AbAB', 'ab', 1, 'i'), REGEXP_SUBSTR('x' || CHR(10) || 'y', "
               "'x.y', 1, 1, 'n') FROM dual"
            << "7,a.b-c,2,x\ny";
        // PIVOT: a column for each value (and aggregate), named as Oracle names it.
        QTest::newRow("pivot by department")
            << "SELECT * FROM (SELECT deptno, job, sal FROM emp) PIVOT (SUM(sal) FOR deptno IN "
               "(10, 20, 30)) ORDER BY job"
            << "ANALYST,(null),6000,(null)|CLERK,1300,1900,950|MANAGER,2450,2975,2850|"
               "PRESIDENT,5000,(null),(null)|SALESMAN,(null),(null),5600";
        // Each value column is named by its value or alias joined to the aggregate's alias, so
        // 'CLERK' AS clerk with total gives CLERK_TOTAL and 'MANAGER' with n gives MANAGER_N.
        QTest::newRow("pivot with two aggregates")
            << "SELECT deptno, clerk_total, clerk_n, manager_n FROM (SELECT job, deptno, sal FROM "
               "emp) PIVOT (SUM(sal) AS total, COUNT(*) AS n FOR job IN ('CLERK' AS clerk, "
               "'MANAGER')) ORDER BY deptno"
            << "10,1300,1,1|20,1900,2,1|30,950,1,1";
        // UNPIVOT: a row for each row and column, nulls left out unless included.
        QTest::newRow("unpivot")
            << "SELECT * FROM (SELECT empno, sal, comm FROM emp WHERE empno IN (7499, 7521)) "
               "UNPIVOT (amount FOR kind IN (sal, comm AS 'commission'))"
            << "7499,SAL,1600|7499,commission,300|7521,SAL,1250|7521,commission,500";
        // INCLUDE NULLS keeps KING's null commission as a row. The kind column holds the column
        // names in capitals.
        QTest::newRow("unpivot including nulls")
            << "SELECT empno, kind, amount FROM (SELECT empno, sal, comm FROM emp WHERE empno = "
               "7839) UNPIVOT INCLUDE NULLS (amount FOR kind IN (sal, comm))"
            << "7839,SAL,5000|7839,COMM,(null)";
        // Rows with a null commission are left out: the 14 salaries plus the 4 commissions that
        // are not null give 18.
        QTest::newRow("unpivot leaving out nulls")
            << "SELECT COUNT(*) FROM emp UNPIVOT (amount FOR kind IN (sal, comm))"
            << "18";
        // Grouping sets: subtotals and the grand total, the columns not grouped null.
        QTest::newRow("rollup")
            << "SELECT deptno, job, SUM(sal) FROM emp GROUP BY ROLLUP (deptno, job) ORDER BY "
               "deptno, job"
            << "10,CLERK,1300|10,MANAGER,2450|10,PRESIDENT,5000|10,(null),8750|"
               "20,ANALYST,6000|20,CLERK,1900|20,MANAGER,2975|20,(null),10875|"
               "30,CLERK,950|30,MANAGER,2850|30,SALESMAN,5600|30,(null),9400|(null),(null),29025";
        // GROUPING_ID reads the GROUPING flags as bits, deptno the higher: 0 for both grouped, 1
        // when job is rolled up, 2 for deptno, 3 for the grand total.
        QTest::newRow("cube with grouping ids")
            << "SELECT deptno, job, COUNT(*), GROUPING(deptno), GROUPING_ID(deptno, job) FROM emp "
               "WHERE deptno = 10 GROUP BY CUBE (deptno, job) ORDER BY 5, 2"
            << "10,CLERK,1,0,0|10,MANAGER,1,0,0|10,PRESIDENT,1,0,0|10,(null),3,0,1|"
               "(null),CLERK,1,1,2|(null),MANAGER,1,1,2|(null),PRESIDENT,1,1,2|(null),(null),3,1,3";
        // The empty set adds the grand total over departments 10 and 30: 8750 + 9400 = 18150.
        QTest::newRow("grouping sets with the empty set")
            << "SELECT deptno, job, SUM(sal) FROM emp WHERE deptno <> 20 GROUP BY GROUPING SETS "
               "((deptno), (job), ()) ORDER BY 1, 2"
            << "10,(null),8750|30,(null),9400|(null),CLERK,2250|(null),MANAGER,5300|"
               "(null),PRESIDENT,5000|(null),SALESMAN,5600|(null),(null),18150";
        // HAVING drops department 10's 8750 but keeps the grand total through GROUPING = 1, where
        // the CASE writes 'All'.
        QTest::newRow("grouping in having and a label")
            << "SELECT CASE GROUPING(deptno) WHEN 1 THEN 'All' ELSE TO_CHAR(deptno) END, SUM(sal) "
               "FROM emp GROUP BY ROLLUP (deptno) HAVING SUM(sal) > 9000 OR GROUPING(deptno) = 1 "
               "ORDER BY 2"
            << "30,9400|20,10875|All,29025";
        // KEEP: the aggregate of the rows that rank first or last.
        QTest::newRow("keep first and last")
            << "SELECT deptno, MAX(sal) KEEP (DENSE_RANK FIRST ORDER BY hiredate), MIN(ename) KEEP "
               "(DENSE_RANK LAST ORDER BY sal) FROM emp GROUP BY deptno ORDER BY deptno"
            << "10,2450,KING|20,800,FORD|30,1600,BLAKE";
        // Only KING has the highest salary, so the count is 1. With nulls first, the last
        // commission is the largest, MARTIN's 1400, whose salary is 1250. ANALYST sorts first
        // among jobs, and both analysts earn 3000.
        QTest::newRow("keep with ties and nulls")
            << "SELECT COUNT(*) KEEP (DENSE_RANK FIRST ORDER BY sal DESC), SUM(sal) KEEP "
               "(DENSE_RANK LAST ORDER BY comm NULLS FIRST), AVG(sal) KEEP (DENSE_RANK FIRST ORDER "
               "BY job) FROM emp"
            << "1,1250,3000";
        // With OVER, KEEP gives every row of the partition the hire date of the department's
        // lowest earner, MILLER.
        QTest::newRow("keep per partition")
            << "SELECT ename, MIN(hiredate) KEEP (DENSE_RANK FIRST ORDER BY sal) OVER (PARTITION "
               "BY deptno) FROM emp WHERE deptno = 10 ORDER BY ename"
            << "CLARK,1982-01-23 00:00:00|KING,1982-01-23 00:00:00|MILLER,1982-01-23 00:00:00";
        // LISTAGG: the group's values in the order asked, nulls left out.
        QTest::newRow("listagg per group")
            << "SELECT deptno, LISTAGG(ename, ',') WITHIN GROUP (ORDER BY ename) FROM emp GROUP "
               "BY deptno ORDER BY deptno"
            << "10,CLARK,KING,MILLER|20,ADAMS,FORD,JONES,SCOTT,SMITH|"
               "30,ALLEN,BLAKE,JAMES,MARTIN,TURNER,WARD";
        // The ties at 3000 are broken by name, so FORD comes before SCOTT.
        QTest::newRow("listagg by two keys")
            << "SELECT LISTAGG(ename, '; ') WITHIN GROUP (ORDER BY sal DESC, ename) FROM emp "
               "WHERE deptno = 20"
            << "FORD; SCOTT; JONES; ADAMS; SMITH";
        // DISTINCT removes the second analyst and the second clerk before joining.
        QTest::newRow("listagg distinct") << "SELECT LISTAGG(DISTINCT job, '/') WITHIN GROUP "
                                             "(ORDER BY job) FROM emp WHERE deptno = 20"
                                          << "ANALYST/CLERK/MANAGER";
        // Ordering by comm with nulls first still drops the nulls: 0, 300, 500 and 1400 divided by
        // 100 are written as 0, 3, 5 and 14.
        QTest::newRow("listagg skips nulls, numbers as text")
            << "SELECT LISTAGG(comm / 100, '+') WITHIN GROUP (ORDER BY comm NULLS FIRST) FROM emp"
            << "0+3+5+14";
        // Without a separator the names are joined directly.
        QTest::newRow("listagg without separator")
            << "SELECT LISTAGG(ename) WITHIN GROUP (ORDER BY empno) FROM emp WHERE deptno = 10"
            << "CLARKKINGMILLER";
        // With OVER, each row of the department repeats the whole list.
        QTest::newRow("listagg per partition")
            << "SELECT ename, LISTAGG(ename, ',') WITHIN GROUP (ORDER BY ename) OVER (PARTITION BY "
               "deptno) FROM emp WHERE deptno = 10 ORDER BY ename"
            << "CLARK,CLARK,KING,MILLER|KING,CLARK,KING,MILLER|MILLER,CLARK,KING,MILLER";
        // NVL gives the column's number or text type. ALLEN's 300 stays, while SMITH's null
        // becomes 0 or -1.
        QTest::newRow("nvl of a column and its type")
            << "SELECT NVL(comm, 0), NVL(e.comm, -1), NVL(e.ename, 'x') FROM emp e WHERE empno "
               "IN (7369, 7499) ORDER BY empno"
            << "0,-1,SMITH|300,300,ALLEN";
        // TO_CHAR makes both COALESCE arguments text; the CASE branches are a null and a number.
        QTest::newRow("results of one family")
            << "SELECT COALESCE(TO_CHAR(comm), 'none'), CASE WHEN comm IS NULL THEN NULL ELSE "
               "comm * 2 END, COALESCE(comm, -1) FROM emp WHERE empno IN (7369, 7499) ORDER BY "
               "empno"
            << "none,(null),-1|300,600,300";
        // Inside CASE, EXISTS is allowed as a condition. As a bare select item it is refused, as
        // an errors row shows.
        QTest::newRow("exists correlated in a select list")
            << "SELECT ename, CASE WHEN EXISTS (SELECT 1 FROM emp x WHERE x.mgr = e.empno) THEN "
               "'Y' ELSE 'N' END FROM emp e WHERE deptno = 20 ORDER BY ename"
            << "ADAMS,N|FORD,Y|JONES,Y|SCOTT,Y|SMITH,N";
        // A list of values compared with a query's one row.
        QTest::newRow("row compared with a subquery")
            << "SELECT ename FROM emp e WHERE (deptno, sal) = (SELECT deptno, MAX(sal) FROM emp x "
               "WHERE x.deptno = e.deptno GROUP BY deptno) ORDER BY ename"
            << "BLAKE|FORD|KING|SCOTT";
        // Recursive WITH: SEARCH numbers the rows depth first (each row, then its children in
        // the BY order) or breadth first (level by level); CYCLE marks a row that repeats an
        // ancestor and follows it no further.
        const QString org = "WITH org (empno, ename, mgr) AS (SELECT empno, ename, mgr FROM emp "
                            "WHERE mgr IS NULL UNION ALL SELECT e.empno, e.ename, e.mgr FROM emp "
                            "e, org o WHERE e.mgr = o.empno) ";
        // The recursive WITH, searched depth first by ename, numbers the rows in the same order
        // that ORDER SIBLINGS BY gives the CONNECT BY query above.
        QTest::newRow("search depth first")
            << org + "SEARCH DEPTH FIRST BY ename SET ord SELECT ename FROM org ORDER BY ord"
            << "KING|BLAKE|ALLEN|JAMES|MARTIN|TURNER|WARD|CLARK|MILLER|JONES|FORD|SMITH|SCOTT|"
               "ADAMS";
        // Level 1 is KING, level 2 his reports in descending name order, and level 3 begins with
        // WARD, the highest name there.
        QTest::newRow("search breadth first descending")
            << org + "SEARCH BREADTH FIRST BY ename DESC SET ord SELECT ord, ename FROM org WHERE "
                     "ord <= 5 ORDER BY ord"
            << "1,KING|2,JONES|3,CLARK|4,BLAKE|5,WARD";
        // x goes 1, 2, 3, then MOD(3, 3) + 1 = 1 again. That fourth row repeats its ancestor, so
        // it is marked Y and not followed further; without CYCLE the same query raises ORA-32044.
        QTest::newRow("cycle marked")
            << "WITH n (x) AS (SELECT 1 FROM dual UNION ALL SELECT MOD(x, 3) + 1 FROM n) CYCLE x "
               "SET is_cycle TO 'Y' DEFAULT 'N' SELECT x, is_cycle FROM n"
            << "1,N|2,N|3,N|1,Y";
        // A plain query may come before the recursive one in the same WITH, which reads it as its
        // start and counts to 3.
        QTest::newRow("recursive after a plain query")
            << "WITH a (x) AS (SELECT 1 FROM dual), b (y) AS (SELECT x FROM a UNION ALL SELECT "
               "y + 1 FROM b WHERE y < 3) SELECT y FROM b"
            << "1|2|3";
        // IGNORE NULLS passes over the rows whose value is null, in the call or after it.
        QTest::newRow("lag and lead ignoring nulls")
            << "SELECT empno, LAG(comm) IGNORE NULLS OVER (ORDER BY empno), LEAD(comm IGNORE "
               "NULLS, 1, -1) OVER (ORDER BY empno) FROM emp WHERE empno BETWEEN 7654 AND 7876 "
               "ORDER BY empno"
            << "7654,(null),0|7698,1400,0|7782,1400,0|7788,1400,0|7839,1400,0|7844,1400,-1|"
               "7876,0,-1";
        // FIRST_VALUE ordered by empno descending sees only JAMES' null at 7900 and so gives null
        // there, and TURNER's 0 from 7844 on. LAST_VALUE, whose default window ends at the current
        // row, gives the latest commission that is not null. Over the full frame, the non-null
        // commissions are 300, 500, 1400 and 0, and the third from last is 500.
        QTest::newRow("first, last and nth value ignoring nulls")
            << "SELECT empno, FIRST_VALUE(comm) IGNORE NULLS OVER (ORDER BY empno DESC), "
               "LAST_VALUE(comm IGNORE NULLS) OVER (ORDER BY empno), NTH_VALUE(comm, 3) FROM LAST "
               "IGNORE NULLS OVER (ORDER BY empno ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED "
               "FOLLOWING), LAG(comm) RESPECT NULLS OVER (ORDER BY empno) FROM emp WHERE deptno = "
               "30 ORDER BY empno"
            << "7499,0,300,500,(null)|7521,0,500,500,300|7654,0,1400,500,500|"
               "7698,0,1400,500,1400|7844,0,0,500,(null)|7900,(null),0,500,0";
        // With the full frame, every row sees the same second name by empno, KING.
        QTest::newRow("nth value from first")
            << "SELECT NTH_VALUE(ename, 2) FROM FIRST OVER (ORDER BY empno ROWS BETWEEN UNBOUNDED "
               "PRECEDING AND UNBOUNDED FOLLOWING) FROM emp WHERE deptno = 10"
            << "KING|KING|KING";
        // Past 4000 bytes: whole values kept, then the indicator and the count left out.
        QTest::newRow("listagg truncated")
            << "SELECT SUBSTR(LISTAGG(RPAD('x', 1000, 'x'), ',' ON OVERFLOW TRUNCATE '~' WITH "
               "COUNT) WITHIN GROUP (ORDER BY empno), 3000) FROM emp"
            << "xxx,~(11)";
    }
    // The whole answer, all rows with all cells, must match the expected text exactly.
    void answers() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(cells(sql), expected);
    }

    // A column of a literal in alternative quoting is headed by the literal as it was typed.
    void alternativeQuoteHeading() {
        // The heading is the literal as typed but in capitals, with its q, quotes and brackets
        // kept.
        const auto rows = session->query("SELECT q'[it's]' FROM dual", 0);
        QCOMPARE(QString::fromStdString(rows->fieldName(0)), QString("Q'[IT'S]'"));
    }

    // Both assignments read the row's old values: KING's 5000 becomes 5100 and his hire date moves
    // from November 17 to 18.
    void updateWithArithmetic() {
        session->execute("UPDATE emp SET sal = sal + 100, hiredate = hiredate + 1 "
                         "WHERE ename = 'KING'");
        QCOMPARE(cells("SELECT sal, hiredate FROM emp WHERE ename = 'KING'"),
                 QString("5100,1981-11-18 00:00:00"));
    }

    // Writes as Oracle's scripts word them: the table's alias after it, qualified columns set,
    // a list of columns set from one row, DELETE without FROM, the user's own schema named.
    void writesWithAliasesAndTheOwnSchema() {
        // execute returns the number of rows written, here KING's one.
        QCOMPARE(session->execute("UPDATE emp e SET e.sal = e.sal + 1, e.comm = NVL(e.comm, 0) "
                                  "WHERE e.ename = 'KING'"),
                 1);
        QCOMPARE(cells("SELECT sal, comm FROM emp WHERE ename = 'KING'"), QString("5001,0"));
        // The schema name is accepted for the user's own table, and the column list is set from
        // the subquery's one row.
        QCOMPARE(session->execute("UPDATE scott.emp e SET (e.sal, e.comm) = (SELECT 4000, NULL "
                                  "FROM dual) WHERE e.ename = 'KING'"),
                 1);
        QCOMPARE(cells("SELECT sal, comm FROM SCOTT.emp WHERE ename = 'KING'"),
                 QString("4000,(null)"));
        // DELETE may omit FROM; the alias still qualifies the condition.
        QCOMPARE(session->execute("DELETE emp x WHERE x.ename = 'ALLEN'"), 1);
        // Department 10 apart from KING holds CLARK and MILLER, so 2 rows go.
        QCOMPARE(session->execute("DELETE FROM scott.emp e WHERE e.deptno = 10 AND e.ename <> "
                                  "'KING'"),
                 2);
        // 14 employees, less ALLEN and the two of department 10, leave 11.
        QCOMPARE(cells("SELECT COUNT(*) FROM emp"), QString("11"));
    }

    // MERGE: matched rows updated (and deleted where asked), the others inserted, as one
    // statement; a row matched twice and a join column set are refused as Oracle refuses them.
    void merge() {
        // The CHECK on amount is what makes a later MERGE fail; the insert of a salary of 1000 or
        // more breaks it.
        session->execute("CREATE TABLE rewards (empno NUMBER PRIMARY KEY, amount NUMBER CHECK "
                         "(amount < 1000))");
        session->execute("INSERT INTO rewards VALUES (7839, 100)");
        session->execute("INSERT INTO rewards VALUES (7369, 50)");
        // Department 10's three employees: KING is matched, and 100 + 5000 × 0.1 = 600. CLARK and
        // MILLER are inserted at 5% of their salary, 122.5 and 65. 7369 is not in department 10
        // and keeps 50.
        QCOMPARE(session->execute(
                     "MERGE INTO rewards b USING (SELECT empno, sal FROM emp WHERE deptno = 10) e "
                     "ON (b.empno = e.empno) WHEN MATCHED THEN UPDATE SET b.amount = b.amount + "
                     "e.sal * 0.1 WHEN NOT MATCHED THEN INSERT (b.empno, b.amount) VALUES "
                     "(e.empno, e.sal * 0.05)"),
                 3);
        QCOMPARE(cells("SELECT empno, amount FROM rewards ORDER BY empno"),
                 QString("7369,50|7782,122.5|7839,600|7934,65"));
        // The insert fails on the check: the update before it is undone with it.
        const auto failed = [&](const char *sql) {
            try {
                session->execute(sql);
            } catch (const bm::AppError &e) {
                return QString::fromStdString(e.description());
            }
            return QString("no error");
        };
        // The inserts of salaries of 1000 or more break the check. The sum checked next is still
        // 50 + 122.5 + 600 + 65 = 837.5, so the updates to 1 on the matched rows were undone with
        // them.
        QVERIFY(failed("MERGE INTO rewards b USING emp e ON (b.empno = e.empno) WHEN MATCHED THEN "
                       "UPDATE SET b.amount = 1 WHEN NOT MATCHED THEN INSERT VALUES (e.empno, "
                       "e.sal)")
                    .startsWith("ORA-02290"));
        QCOMPARE(cells("SELECT SUM(amount) FROM rewards"), QString("837.5"));
        // Only department 10's matched rows are updated to 0. DELETE WHERE then sees the amount
        // the update just set and removes those three, so only 7369 remains.
        QCOMPARE(session->execute("MERGE INTO rewards b USING emp e ON (b.empno = e.empno) WHEN "
                                  "MATCHED THEN UPDATE SET b.amount = 0 WHERE e.deptno = 10 "
                                  "DELETE WHERE b.amount = 0"),
                 3);
        QCOMPARE(cells("SELECT empno, amount FROM rewards"), QString("7369,50"));
        // The source yields 7369 twice, so one target row would be updated twice.
        QCOMPARE(failed("MERGE INTO rewards b USING (SELECT 7369 empno FROM dual UNION ALL SELECT "
                        "7369 FROM dual) s ON (b.empno = s.empno) WHEN MATCHED THEN UPDATE SET "
                        "b.amount = 1"),
                 QString("ORA-30926: unable to get a stable set of rows in the source tables"));
        // A column used in the ON condition may not be set.
        QCOMPARE(failed("MERGE INTO rewards b USING emp e ON (b.empno = e.empno) WHEN MATCHED THEN "
                        "UPDATE SET b.empno = 1"),
                 QString("ORA-38104: Columns referenced in the ON Clause cannot be updated: "
                         "\"EMPNO\""));
        // No department number matches an empno in rewards, so every department is a candidate for
        // insertion, and the WHERE admits only BOSTON, department 40.
        QCOMPARE(session->execute("MERGE INTO rewards b USING dept d ON (b.empno = d.deptno) WHEN "
                                  "NOT MATCHED THEN INSERT VALUES (d.deptno, NULL) WHERE d.loc = "
                                  "'BOSTON'"),
                 1);
        QCOMPARE(cells("SELECT empno FROM rewards ORDER BY 1"), QString("40|7369"));
    }

    // INSERT ALL and INSERT FIRST: each row of the query into every INTO whose condition holds
    // (FIRST: the first only; ELSE: where none holds), the query read once.
    void multitableInsert() {
        // Both tables start empty, so every row counted below comes from the multitable inserts.
        session->execute("CREATE TABLE small_pay (empno NUMBER, sal NUMBER)");
        session->execute("CREATE TABLE big_pay (empno NUMBER, sal NUMBER)");
        // Without WHEN, each INTO takes each row of the query: dual's one row gives 2 rows, the
        // second with a null sal.
        QCOMPARE(session->execute("INSERT ALL INTO small_pay VALUES (1, 10) INTO small_pay (empno) "
                                  "VALUES (2) SELECT * FROM dual"),
                 2);
        // For department 20: SMITH's 800 goes to small_pay; JONES, SCOTT and FORD (2975, 3000,
        // 3000) go to big_pay; ADAMS fits neither WHEN and goes to big_pay through ELSE without a
        // sal, 5 rows in all.
        QCOMPARE(session->execute("INSERT ALL WHEN sal < 1000 THEN INTO small_pay VALUES (empno, "
                                  "sal) WHEN sal >= 2500 THEN INTO big_pay VALUES (empno, sal) "
                                  "ELSE INTO big_pay (empno) VALUES (empno) SELECT empno, sal FROM "
                                  "emp WHERE deptno = 20"),
                 5);
        QCOMPARE(cells("SELECT empno, sal FROM small_pay ORDER BY 1"),
                 QString("1,10|2,(null)|7369,800"));
        QCOMPARE(cells("SELECT empno, sal FROM big_pay ORDER BY 1"),
                 QString("7566,2975|7788,3000|7876,(null)|7902,3000"));
        // FIRST stops at the first WHEN that holds: KING and CLARK go to big_pay, and MILLER's
        // 1300 passes only the second WHEN.
        QCOMPARE(session->execute("INSERT FIRST WHEN sal > 2000 THEN INTO big_pay VALUES (empno, "
                                  "sal) WHEN sal > 1000 THEN INTO small_pay VALUES (empno, sal) "
                                  "SELECT empno, sal FROM emp WHERE deptno = 10"),
                 3);
        QCOMPARE(cells("SELECT COUNT(*) FROM small_pay WHERE empno = 7934"), QString("1"));
        QCOMPARE(cells("SELECT COUNT(*) FROM big_pay WHERE empno IN (7839, 7782)"), QString("2"));
    }

    // Unquoted names are stored in capitals, quoted ones as written; the dictionary shows them so.
    void namesAreStoredAsOracleStoresThem() {
        // The unquoted names are stored as T1 and A, while the quoted Mixed keeps its case.
        session->execute("create table t1 (a number, \"Mixed\" varchar2(5))");
        session->execute("insert into t1 (a, \"Mixed\") values (1, 'x')");
        QCOMPARE(cells("SELECT table_name FROM user_tables WHERE table_name LIKE 'T%'"),
                 QString("T1"));
        QCOMPARE(cells("SELECT column_name FROM user_tab_columns WHERE table_name = 'T1' "
                       "ORDER BY column_id"),
                 QString("A|Mixed"));
        // The headings of SELECT * use the stored names, not the spelling used in the query.
        const auto rows = session->query("SELECT * FROM t1", 0);
        QCOMPARE(rows->fieldName(0), std::string("A"));
        QCOMPARE(rows->fieldName(1), std::string("Mixed"));
        // A query wrapped in parentheses is accepted, and the table name matches without regard to
        // case.
        QCOMPARE(cells("(SELECT a FROM T1)"), QString("1"));
    }

    // Sequences: numbers in order, CURRVAL after NEXTVAL only, cycling, the dictionary view.
    void sequences() {
        // The sample schema has no sequences, so user_sequences starts empty.
        QCOMPARE(cells("SELECT COUNT(*) FROM user_sequences"), QString("0"));
        session->execute("CREATE SEQUENCE emp_seq START WITH 8000 INCREMENT BY 10 NOCACHE");
        // CURRVAL before any NEXTVAL in the session is refused; QFAIL is reached only if it is
        // not.
        try {
            cells("SELECT emp_seq.CURRVAL FROM dual");
            QFAIL("no error");
        } catch (const bm::AppError &e) {
            QCOMPARE(QString::fromStdString(e.description()),
                     QString("ORA-08002: sequence EMP_SEQ.CURRVAL is not yet defined in this "
                             "session"));
        }
        // The first NEXTVAL returns the START WITH value.
        QCOMPARE(cells("SELECT emp_seq.NEXTVAL FROM dual"), QString("8000"));
        // The insert takes the next value, 8000 + 10.
        session->execute("INSERT INTO emp (empno, ename, deptno) VALUES (emp_seq.NEXTVAL, "
                         "'NEW', 10)");
        QCOMPARE(cells("SELECT empno FROM emp WHERE ename = 'NEW'"), QString("8010"));
        QCOMPARE(cells("SELECT emp_seq.CURRVAL FROM dual"), QString("8010"));
        // LAST_NUMBER is the next value the sequence will hand out, 8020.
        QCOMPARE(cells("SELECT sequence_name, increment_by, last_number FROM user_sequences"),
                 QString("EMP_SEQ,10,8020"));
        // After MAXVALUE 2 the cycle returns to MINVALUE 1.
        session->execute("CREATE SEQUENCE small MINVALUE 1 MAXVALUE 2 CYCLE");
        QCOMPARE(cells("SELECT small.NEXTVAL FROM emp WHERE deptno = 10"),
                 QString("1|2|1|2")); // the three of dept 10 and NEW
        // Creating sequences adds no table with BM$ in its name to the user's table list.
        QVERIFY(!cells("SELECT table_name FROM user_tables").contains("BM$"));
        // NEXTVAL moves on once a row: every reference to the sequence in a row, CURRVAL among
        // them and whatever their order, reads the same value.
        QCOMPARE(cells("SELECT emp_seq.CURRVAL, emp_seq.NEXTVAL, emp_seq.NEXTVAL FROM dual"),
                 QString("8020,8020,8020"));
        // Within a row, both references read one value; between rows the sequence moves on, so the
        // four rows of department 10 get 8030 to 8060, each paired with its value plus 1.
        QCOMPARE(cells("SELECT emp_seq.NEXTVAL, emp_seq.NEXTVAL + 1 FROM emp WHERE deptno = 10"),
                 QString("8030,8031|8040,8041|8050,8051|8060,8061"));
        session->execute("CREATE TABLE pairs (a NUMBER, b NUMBER)");
        // Both columns receive one value, whatever the order of the column list, and CURRVAL
        // afterwards equals it.
        session->execute("INSERT INTO pairs (b, a) VALUES (emp_seq.NEXTVAL, emp_seq.NEXTVAL)");
        QCOMPARE(cells("SELECT a, b, emp_seq.CURRVAL FROM pairs"), QString("8070,8070,8070"));
        // After DROP, NEXTVAL on the name is refused with ORA-02289.
        session->execute("DROP SEQUENCE emp_seq");
        try {
            cells("SELECT emp_seq.NEXTVAL FROM dual");
            QFAIL("no error");
        } catch (const bm::AppError &e) {
            QCOMPARE(QString::fromStdString(e.description()),
                     QString("ORA-02289: sequence does not exist"));
        }
    }

    // The database's user, one number wherever it is asked for: UID, SYS_CONTEXT, the
    // dictionary's user views and V$SESSION.
    void theUserAndItsNumber() {
        // A single row shows that the user views, UID, USER and SYS_CONTEXT all name the same user
        // and number.
        QCOMPARE(cells("SELECT COUNT(*) FROM user_users u, all_users a WHERE u.user_id = UID AND "
                       "a.user_id = UID AND a.username = USER AND u.username = USER AND "
                       "TO_CHAR(UID) = SYS_CONTEXT('USERENV', 'SESSION_USERID') AND "
                       "u.account_status = 'OPEN' AND a.created IS NOT NULL"),
                 QString("1"));
        // V$SESSION shows a row for this session under the same number and name.
        QCOMPARE(cells("SELECT COUNT(*) FROM v$session WHERE user# = UID AND username = USER"),
                 QString("1"));
        // UID is a number, so arithmetic on it works.
        QCOMPARE(cells("SELECT UID + 1 - UID FROM dual"), QString("1"));
    }

    // A statement run again is not rewritten again, yet a change of the table it reads is seen.
    void repeatedStatementFollowsTheSchema() {
        // The hierarchical query is run three times; only the third, after the ALTER, must show
        // the new column.
        session->execute("CREATE TABLE tree (id NUMBER, parent NUMBER)");
        session->execute("INSERT INTO tree VALUES (1, NULL)");
        const QString sql = "SELECT * FROM tree START WITH parent IS NULL CONNECT BY PRIOR id = "
                            "parent";
        // Run twice before any change, the statement gives the same answer.
        QCOMPARE(cells(sql), QString("1,(null)"));
        QCOMPARE(cells(sql), QString("1,(null)"));
        session->execute("ALTER TABLE tree ADD label VARCHAR2(10)");
        session->execute("UPDATE tree SET label = 'root'");
        // The added column shows in SELECT *, so the repeated statement reads the altered table.
        QCOMPARE(cells(sql), QString("1,(null),root"));
    }

    // Values are stored as the column's declared type keeps them.
    void writesFitTheColumnTypes() {
        // The cases run in order on one session, each write followed by its read: the row with
        // empno 4 must exist before its update, and codes before its insert. sal keeps two
        // decimals (1234.567 becomes 1234.57, 0.004 becomes 0), a whole-number empno rounds 2.5 to
        // 3, text is read into dates, a timestamp loses its time fraction in a DATE column, and
        // CHAR(3) pads 'a' with two blanks.
        const struct {
            const char *write, *read, *expected;
        } cases[] = {
            {"INSERT INTO emp (empno, ename, sal) VALUES (1, 'X', 1234.567)",
             "SELECT sal FROM emp WHERE empno = 1", "1234.57"},
            {"UPDATE emp SET sal = 1000.005, comm = 0.004 WHERE ename = 'KING'",
             "SELECT sal, comm FROM emp WHERE ename = 'KING'", "1000.01,0"},
            {"INSERT INTO emp (empno, ename) VALUES (2.5, 'Y')",
             "SELECT empno FROM emp WHERE ename = 'Y'", "3"},
            {"INSERT INTO emp (empno, hiredate) VALUES (4, '17-DEC-1980')",
             "SELECT hiredate FROM emp WHERE empno = 4", "1980-12-17 00:00:00"},
            {"UPDATE emp SET hiredate = '1981-01-05' WHERE empno = 4",
             "SELECT hiredate FROM emp WHERE empno = 4", "1981-01-05 00:00:00"},
            {"INSERT INTO emp (empno, hiredate) VALUES (5, TIMESTAMP '2020-02-29 10:11:12.5')",
             "SELECT hiredate FROM emp WHERE empno = 5", "2020-02-29 10:11:12"},
            {"CREATE TABLE codes (code CHAR(3), name NVARCHAR2(4), note VARCHAR2(2 BYTE))",
             "SELECT 1 FROM dual", "1"},
            {"INSERT INTO codes VALUES ('a', 'äöüß', 'ab')",
             "SELECT code || '|', name, note FROM codes", "a  |,äöüß,ab"}};
        // A failed comparison stops the slot at that case, so the cases after it do not run.
        for (const auto &[write, read, expected] : cases) {
            session->execute(write);
            QCOMPARE(cells(read), QString(expected));
        }
        // A refused write leaves nothing behind.
        QVERIFY_THROWS_EXCEPTION(bm::AppError,
                                 session->execute("INSERT INTO emp (empno, ename) VALUES (9, "
                                                  "'ABCDEFGHIJK')"));
        // The refused insert of an eleven-character name leaves no row with empno 9.
        QCOMPARE(cells("SELECT COUNT(*) FROM emp WHERE empno = 9"), QString("0"));
    }

    // A default may be an expression; the dictionary shows it as written.
    void columnDefaults() {
        // The defaults cover a function, a pseudo-column, an expression and a negative number.
        session->execute("CREATE TABLE stamped (id NUMBER, made DATE DEFAULT SYSDATE NOT NULL, "
                         "who VARCHAR2(30) DEFAULT USER, n NUMBER DEFAULT 2 * 3, m NUMBER DEFAULT "
                         "-1, s VARCHAR2(5) DEFAULT 'a')");
        session->execute("INSERT INTO stamped (id) VALUES (1)");
        // Only id is given, so every other column takes its default: SYSDATE is after 2020, the
        // user is SCOTT, and 2 * 3 is evaluated to 6.
        QCOMPARE(cells("SELECT CASE WHEN made > DATE '2020-01-01' THEN 'today' END, who, n, m, s "
                       "FROM stamped"),
                 QString("today,SCOTT,6,-1,a"));
        // DATA_DEFAULT keeps the default's text as written: 2 * 3 rather than 6, and 'a' with its
        // quotes. id has no default and shows null.
        QCOMPARE(cells("SELECT data_default FROM user_tab_columns WHERE table_name = 'STAMPED' "
                       "ORDER BY column_id"),
                 QString("(null)|SYSDATE|USER|2 * 3|-1|'a'"));
        // Adding a column fills the existing row with its default: SYSDATE + 1 is later than made.
        session->execute("ALTER TABLE stamped ADD (later DATE DEFAULT SYSDATE + 1)");
        QCOMPARE(cells("SELECT COUNT(*) FROM stamped WHERE later > made"), QString("1"));
    }

    void insertedEmptyTextIsNull() {
        // The empty text inserted into ename is stored as null.
        session->execute("INSERT INTO bonus VALUES ('', 'X', 1, 2)");
        QCOMPARE(cells("SELECT COUNT(*) FROM bonus WHERE ename IS NULL"), QString("1"));
    }

    // LATERAL views and APPLY read the rows before them, in every form of join.
    void lateralViews_data() {
        // The rows feed lateralViews; the view's correlated conditions refer to the table before
        // it in FROM.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // The FETCH inside the view applies to each department separately, so each keeps its own
        // two best paid; OPERATIONS has no employees and no row under CROSS APPLY.
        QTest::newRow("top two of each department")
            << "SELECT d.dname, v.ename, v.sal FROM dept d CROSS APPLY (SELECT ename, sal FROM emp "
               "e WHERE e.deptno = d.deptno ORDER BY sal DESC, ename FETCH FIRST 2 ROWS ONLY) v "
               "ORDER BY d.deptno, v.sal DESC, v.ename"
            << "ACCOUNTING,KING,5000|ACCOUNTING,CLARK,2450|RESEARCH,FORD,3000|RESEARCH,SCOTT,"
               "3000|SALES,BLAKE,2850|SALES,ALLEN,1600";
        // OUTER APPLY keeps departments whose view is empty, with nulls.
        QTest::newRow("outer apply keeps the empty department")
            << "SELECT d.dname, v.ename FROM dept d OUTER APPLY (SELECT ename FROM emp e WHERE "
               "e.deptno = d.deptno AND e.job = 'PRESIDENT') v ORDER BY d.deptno"
            << "ACCOUNTING,KING|RESEARCH,(null)|SALES,(null)|OPERATIONS,(null)";
        // The view has no alias; cnt is named without a qualifier and filtered outside.
        QTest::newRow("lateral without alias, unqualified")
            << "SELECT dname, cnt FROM dept d, LATERAL (SELECT COUNT(*) cnt FROM emp e WHERE "
               "e.deptno = d.deptno) WHERE cnt > 3 ORDER BY dname"
            << "RESEARCH,5|SALES,6";
        // SELECT * lists dept's columns and then the view's best.
        QTest::newRow("star over both")
            << "SELECT * FROM dept d CROSS APPLY (SELECT MAX(sal) best FROM emp e WHERE e.deptno "
               "= d.deptno) v WHERE d.deptno = 10"
            << "10,ACCOUNTING,NEW YORK,5000";
        // SELECT * inside the view gives all of emp's columns to the outer query.
        QTest::newRow("star inside the view")
            << "SELECT d.dname, v.ename, v.job FROM dept d CROSS APPLY (SELECT * FROM emp e WHERE "
               "e.deptno = d.deptno AND e.sal > 2900) v ORDER BY v.ename"
            << "RESEARCH,FORD,ANALYST|RESEARCH,JONES,MANAGER|ACCOUNTING,KING,PRESIDENT|RESEARCH,"
               "SCOTT,ANALYST";
        // ON 1 = 1 joins every row of the view. LEFT OUTER keeps SALES and OPERATIONS, whose views
        // have no one earning 3000 or more.
        QTest::newRow("left join lateral")
            << "SELECT d.dname, v.ename FROM dept d LEFT OUTER JOIN LATERAL (SELECT ename FROM "
               "emp e WHERE e.deptno = d.deptno AND e.sal >= 3000) v ON 1 = 1 ORDER BY d.deptno, "
               "v.ename"
            << "ACCOUNTING,KING|RESEARCH,FORD|RESEARCH,SCOTT|SALES,(null)|OPERATIONS,(null)";
        // The second view reads a.mx from the first. An aggregate without GROUP BY always yields
        // one row, so OPERATIONS stays under CROSS APPLY with nulls.
        QTest::newRow("one view reads another")
            << "SELECT d.dname, a.mx, b.who FROM dept d CROSS APPLY (SELECT MAX(sal) mx FROM emp "
               "e WHERE e.deptno = d.deptno) a CROSS APPLY (SELECT MIN(ename) who FROM emp e "
               "WHERE e.deptno = d.deptno AND e.sal = a.mx) b ORDER BY d.deptno"
            << "ACCOUNTING,5000,KING|RESEARCH,3000,FORD|SALES,2850,BLAKE|OPERATIONS,(null),(null)";
        // The grouping and the filter apply to the joined rows: 4 salesmen, 3 managers, 2 analysts
        // and 1 president, counting no clerks.
        QTest::newRow("grouped and compared outside")
            << "SELECT v.job, COUNT(*) FROM dept d CROSS JOIN LATERAL (SELECT job FROM emp e "
               "WHERE e.deptno = d.deptno) v WHERE v.job <> 'CLERK' GROUP BY v.job ORDER BY "
               "COUNT(*) DESC, v.job"
            << "SALESMAN,4|MANAGER,3|ANALYST,2|PRESIDENT,1";
        // DATE values and non-ASCII text keep their form when read through the view.
        QTest::newRow("dates and non-ASCII text pass through")
            << "SELECT v.h, v.n FROM dual CROSS APPLY (SELECT hiredate h, 'Zoë ' || ename n FROM "
               "emp WHERE empno = 7839) v"
            << "1981-11-17 00:00:00,Zoë KING";
    }
    // Same comparison as answers(), over the lateral rows.
    void lateralViews() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(cells(sql), expected);
    }

    // The headings of the stars are the plain column names. The expression is headed by its text
    // in capitals with the blanks removed: V.SAL*2.
    void lateralHeadings() {
        const auto rows = session->query(
            "SELECT d.*, v.*, v.sal * 2 FROM dept d CROSS APPLY (SELECT ename, sal FROM emp e "
            "WHERE e.deptno = d.deptno) v",
            0);
        // Six headings: dept's three, the view's two and the expression.
        QCOMPARE(rows->fieldCount(), 6);
        const char *names[] = {"DEPTNO", "DNAME", "LOC", "ENAME", "SAL", "V.SAL*2"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(rows->fieldName(i), std::string(names[i]));
    }

    // SELECT * over USING and NATURAL joins: the join columns first, once, then each table's
    // other columns in join order; an ON join keeps every column of both.
    void joinStarColumns_data() {
        // Each row gives the query, its headings joined by commas, and its cells.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("headings");
        QTest::addColumn<QString>("expected");
        QTest::newRow("using") << "SELECT * FROM emp e JOIN dept d USING (deptno) WHERE ename = "
                                  "'KING'"
                               << "DEPTNO,EMPNO,ENAME,JOB,MGR,HIREDATE,SAL,COMM,DNAME,LOC"
                               << "10,7839,KING,PRESIDENT,(null),1981-11-17 00:00:00,5000,(null),"
                                  "ACCOUNTING,NEW YORK";
        QTest::newRow("natural") << "SELECT * FROM dept NATURAL JOIN emp WHERE ename = 'KING'"
                                 << "DEPTNO,DNAME,LOC,EMPNO,ENAME,JOB,MGR,HIREDATE,SAL,COMM"
                                 << "10,ACCOUNTING,NEW YORK,7839,KING,PRESIDENT,(null),1981-11-17 "
                                    "00:00:00,5000,(null)";
        // DISTINCT merges the duplicate null rows. Under the USING join deptno is named without a
        // qualifier, and department 40 has no employees and so no salary or grade.
        QTest::newRow("outer, then an ON join")
            << "SELECT DISTINCT * FROM dept LEFT OUTER JOIN emp USING (deptno) LEFT JOIN "
               "salgrade ON sal BETWEEN losal AND hisal WHERE deptno = 40"
            << "DEPTNO,DNAME,LOC,EMPNO,ENAME,JOB,MGR,HIREDATE,SAL,COMM,GRADE,LOSAL,HISAL"
            << "40,OPERATIONS,BOSTON,(null),(null),(null),(null),(null),(null),(null),(null),"
               "(null),(null)";
        // An ON join keeps both DEPTNO columns, dept's first and emp's last.
        QTest::newRow("on alone")
            << "SELECT * FROM dept d JOIN emp e ON e.deptno = d.deptno WHERE ename = 'KING'"
            << "DEPTNO,DNAME,LOC,EMPNO,ENAME,JOB,MGR,HIREDATE,SAL,COMM,DEPTNO"
            << "10,ACCOUNTING,NEW YORK,7839,KING,PRESIDENT,(null),1981-11-17 00:00:00,5000,"
               "(null),10";
        QTest::newRow("an ON condition in parentheses")
            << "SELECT * FROM emp JOIN dept USING (deptno) JOIN salgrade ON (sal BETWEEN losal "
               "AND hisal) WHERE ename = 'KING'"
            << "DEPTNO,EMPNO,ENAME,JOB,MGR,HIREDATE,SAL,COMM,DNAME,LOC,GRADE,LOSAL,HISAL"
            << "10,7839,KING,PRESIDENT,(null),1981-11-17 00:00:00,5000,(null),ACCOUNTING,NEW "
               "YORK,5,3001,9999";
        // The parenthesised inline view joined by USING gives deptno once, followed by emp's other
        // columns.
        QTest::newRow("a group after a table")
            << "SELECT * FROM (SELECT deptno FROM dept) d JOIN emp USING (deptno) WHERE ename = "
               "'KING'"
            << "DEPTNO,EMPNO,ENAME,JOB,MGR,HIREDATE,SAL,COMM"
            << "10,7839,KING,PRESIDENT,(null),1981-11-17 00:00:00,5000,(null)";
        // Inside the view the star also yields one deptno, so the outer query can name it without
        // ambiguity.
        QTest::newRow("in an inline view")
            << "SELECT deptno, dname, COUNT(*) FROM (SELECT * FROM emp JOIN dept USING "
               "(deptno)) GROUP BY deptno, dname ORDER BY deptno"
            << "DEPTNO,DNAME,COUNT(*)"
            << "10,ACCOUNTING,3|20,RESEARCH,5|30,SALES,6";
    }
    // The headings are read from the query's result and the cells through cells(), so the
    // statement runs twice.
    void joinStarColumns() {
        QFETCH(QString, sql);
        QFETCH(QString, headings);
        QFETCH(QString, expected);
        const auto rows = session->query(sql.toStdString(), 0);
        QStringList names;
        for (int i = 0; i < rows->fieldCount(); ++i)
            names << QString::fromStdString(rows->fieldName(i));
        QCOMPARE(names.join(','), headings);
        QCOMPARE(cells(sql), expected);
    }

    // The pivot column names join the value or its alias to the aggregate alias S: CLERK_S and
    // A_S.
    void headings() {
        const auto pivot = session->query("SELECT * FROM (SELECT deptno, job, sal FROM emp) PIVOT "
                                          "(SUM(sal) AS s FOR job IN ('CLERK', 'ANALYST' AS a))",
                                          0);
        QCOMPARE(pivot->fieldName(1), std::string("CLERK_S"));
        QCOMPARE(pivot->fieldName(2), std::string("A_S"));
        const auto lists =
            session->query("SELECT LISTAGG(ename, ',') WITHIN GROUP (ORDER BY ename), "
                           "LISTAGG(job) WITHIN GROUP (ORDER BY job) jobs FROM emp",
                           0);
        // Without an alias, the heading is the expression's text in capitals with every blank
        // removed.
        QCOMPARE(lists->fieldName(0), std::string("LISTAGG(ENAME,',')WITHINGROUP(ORDERBYENAME)"));
        QCOMPARE(lists->fieldName(1), std::string("JOBS"));
        // With an alias, the heading is the alias in capitals, whatever the expression.
        const auto rows =
            session->query("SELECT NULL y, CASE WHEN 1 = 1 THEN 1 END c, 7/2 half FROM dual", 0);
        QCOMPARE(rows->fieldName(0), std::string("Y"));
        QCOMPARE(rows->fieldName(1), std::string("C"));
        QCOMPARE(rows->fieldName(2), std::string("HALF"));
    }

    // message is matched as a part of the description, so a row may give only the error's code or
    // a fragment of its text.
    void errors_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("division by zero") << "SELECT 1/0 FROM dual"
                                          << "ORA-01476: divisor is equal to zero";
        QTest::newRow("column division by zero")
            << "SELECT sal / (comm - comm) FROM emp WHERE comm IS NOT NULL"
            << "ORA-01476: divisor is equal to zero";
        // The position must be 1 or more; 0 is refused rather than taken as 1, as SUBSTR does.
        QTest::newRow("regexp position zero") << "SELECT REGEXP_SUBSTR('abc', 'b', 0) FROM dual"
                                              << "ORA-01428: argument '0' is out of range";
        QTest::newRow("remainder by zero") << "SELECT REMAINDER(1, 0) FROM dual"
                                           << "ORA-01476: divisor is equal to zero";
        QTest::newRow("a global temporary table")
            << "CREATE GLOBAL TEMPORARY TABLE gt (x NUMBER) ON COMMIT DELETE ROWS"
            << "CREATE GLOBAL TEMPORARY TABLE is not offered by the embedded engine";
        QTest::newRow("a private temporary table")
            << "CREATE PRIVATE TEMPORARY TABLE ora$ptt_x (x NUMBER)"
            << "CREATE PRIVATE TEMPORARY TABLE is not offered by the embedded engine";
        // One value compared with a two-column subquery means too many values; the next row turns
        // this around.
        QTest::newRow("a subquery of two columns against one value")
            << "SELECT ename FROM emp WHERE deptno IN (SELECT deptno, dname FROM dept)"
            << "ORA-00913: too many values";
        QTest::newRow("a pair against a subquery of one column")
            << "SELECT ename FROM emp WHERE (deptno, job) IN (SELECT deptno FROM dept)"
            << "ORA-00947: not enough values";
        // An aggregate of aggregates needs groups to nest within.
        QTest::newRow("nested aggregate without groups") << "SELECT MAX(MIN(sal)) FROM emp"
                                                         << "ORA-00978: nested group function "
                                                            "without GROUP BY";
        // When aggregates are nested, the outer one leaves a single row, which cannot carry a
        // per-group column or a plain aggregate beside it.
        QTest::newRow("nested aggregate beside a column")
            << "SELECT deptno, MAX(MIN(sal)) FROM emp GROUP BY deptno"
            << "ORA-00937: not a single-group group function";
        QTest::newRow("nested aggregate beside a plain one")
            << "SELECT MAX(MIN(sal)), COUNT(*) FROM emp GROUP BY deptno"
            << "ORA-00937: not a single-group group function";
        QTest::newRow("sample") << "SELECT * FROM emp SAMPLE (50)"
                                << "SAMPLE is not offered by the embedded engine";
        QTest::newRow("flashback") << "SELECT * FROM emp AS OF TIMESTAMP SYSDATE - 1"
                                   << "A flashback query (AS OF) is not offered";
        QTest::newRow("collection as rows") << "SELECT * FROM dual, TABLE(sys.odcinumberlist(1, 2))"
                                            << "TABLE(collection) is not offered";
        QTest::newRow("function whose argument SQLite would blame")
            << "SELECT XMLELEMENT(\"a\", ename) FROM emp"
            << "XMLELEMENT is not offered";
        QTest::newRow("function with Oracle's own syntax")
            << "SELECT JSON_OBJECT('a' VALUE 1) FROM dual"
            << "JSON_OBJECT is not offered";
        QTest::newRow("row pattern matching")
            << "SELECT * FROM emp MATCH_RECOGNIZE (ORDER BY sal PATTERN (a) DEFINE a AS 1 = 1)"
            << "MATCH_RECOGNIZE is not offered";
        QTest::newRow("supplied package") << "SELECT DBMS_RANDOM.VALUE FROM dual"
                                          << "The DBMS_RANDOM package is not offered";
        QTest::newRow("PL/SQL in WITH")
            << "WITH FUNCTION f(x NUMBER) RETURN NUMBER IS BEGIN RETURN x * 2"
            << "A PL/SQL function declared in a WITH clause is not offered";
        QTest::newRow("a partitioned table")
            << "CREATE TABLE part (id NUMBER, d DATE) PARTITION BY RANGE (d) (PARTITION p1 "
               "VALUES LESS THAN (DATE '2020-01-01'), PARTITION p2 VALUES LESS THAN (MAXVALUE))"
            << "Partitioning is not offered by the embedded engine";
        QTest::newRow("a partition named in FROM")
            << "SELECT * FROM emp PARTITION (p1)"
            << "Partitioning is not offered by the embedded engine";
        QTest::newRow("an interval column")
            << "CREATE TABLE iv (d INTERVAL DAY(3) TO SECOND(2), y INTERVAL YEAR TO MONTH)"
            << "Columns of an INTERVAL type are not offered by the embedded engine";
        QTest::newRow("a cast to an interval")
            << "SELECT CAST('1 02:00:00' AS INTERVAL DAY TO SECOND) FROM dual"
            << "CAST to an INTERVAL type (TO_DSINTERVAL";
        QTest::newRow("an Oracle function not offered")
            << "SELECT ORA_HASH(ename) FROM emp"
            << "ORA_HASH is not offered by the embedded engine; an Oracle database runs it.";
        QTest::newRow("returning into")
            << "UPDATE emp SET sal = sal WHERE empno = 7839 RETURNING sal INTO :s"
            << "RETURNING … INTO puts values into PL/SQL variables, which need an Oracle "
               "database: the embedded engine cannot run it.";
        QTest::newRow("pivot xml")
            << "SELECT * FROM (SELECT deptno, sal FROM emp) PIVOT XML (SUM(sal) FOR deptno IN "
               "(ANY))"
            << "PIVOT XML is not offered by the embedded engine; an Oracle database runs it.";
        QTest::newRow("pivot of two aggregates unnamed")
            << "SELECT * FROM emp PIVOT (SUM(sal), MAX(sal) FOR deptno IN (10))"
            << "ORA-00918: column ambiguously defined";
        QTest::newRow("grouping of what is not grouped")
            << "SELECT GROUPING(job), SUM(sal) FROM emp GROUP BY ROLLUP (deptno)"
            << "ORA-30481: GROUPING function only supported with GROUP BY CUBE or ROLLUP";
        QTest::newRow("listagg past 4000 bytes")
            << "SELECT LISTAGG(RPAD('x', 1000, 'x'), ',') WITHIN GROUP (ORDER BY empno) FROM emp"
            << "ORA-01489: result of string concatenation is too long";
        QTest::newRow("listagg without its order")
            << "SELECT LISTAGG(ename, ',') WITHIN GROUP (ename) FROM emp"
            << "ORA-30491: missing ORDER BY clause";
        QTest::newRow("no table") << "SELECT * FROM nowhere"
                                  << "ORA-00942: table or view does not exist";
        QTest::newRow("no column") << "SELECT nope FROM emp"
                                   << "ORA-00904: \"NOPE\": invalid identifier";
        QTest::newRow("unique") << "INSERT INTO dept VALUES (10, 'X', 'Y')"
                                << "ORA-00001: unique constraint violated";
        QTest::newRow("parent key") << "INSERT INTO emp (empno, deptno) VALUES (1, 99)"
                                    << "ORA-02291: integrity constraint violated - parent key "
                                       "not found";
        QTest::newRow("child record") << "DELETE FROM dept WHERE deptno = 10"
                                      << "ORA-02292: integrity constraint violated - child "
                                         "record found";
        QTest::newRow("name used") << "CREATE TABLE emp (x NUMBER)"
                                   << "ORA-00955: name is already used by an existing object";
        QTest::newRow("text as a number") << "SELECT 'x' + 1 FROM dual"
                                          << "ORA-01722: invalid number";
        QTest::newRow("date + date") << "SELECT hiredate + hiredate FROM emp"
                                     << "ORA-00975: date + date not allowed";
        // The ROWNUM and PERCENT rows match only the phrase "is not offered", so the rest of their
        // message may change freely.
        QTest::newRow("rownum with order by")
            << "SELECT ename FROM emp WHERE ROWNUM <= 3 ORDER BY sal"
            << "is not offered";
        QTest::newRow("rownum with count") << "SELECT COUNT(*) FROM emp WHERE ROWNUM <= 3"
                                           << "is not offered";
        QTest::newRow("rownum as a grouped column")
            << "SELECT ROWNUM, COUNT(*) FROM emp GROUP BY ROWNUM"
            << "is not offered";
        QTest::newRow("fetch percent") << "SELECT ename FROM emp FETCH FIRST 10 PERCENT ROWS ONLY"
                                       << "is not offered";
        QTest::newRow("not a single-group function") << "SELECT deptno, COUNT(*) FROM emp"
                                                     << "ORA-00937: not a single-group group "
                                                        "function";
        QTest::newRow("not a group by expression")
            << "SELECT deptno, job, COUNT(*) FROM emp GROUP BY deptno"
            << "ORA-00979: not a GROUP BY expression";
        QTest::newRow("no such day") << "SELECT TO_DATE('2020-02-30', 'YYYY-MM-DD') FROM dual"
                                     << "ORA-01839: date not valid for month specified";
        QTest::newRow("no such month") << "SELECT TO_DATE('2020-13-01', 'YYYY-MM-DD') FROM dual"
                                       << "ORA-01843: not a valid month";
        QTest::newRow("to_number of text") << "SELECT TO_NUMBER('abc') FROM dual"
                                           << "ORA-01722: invalid number";
        QTest::newRow("hour of a date") << "SELECT EXTRACT(HOUR FROM hiredate) FROM emp"
                                        << "ORA-30076: invalid extract field for extract source";
        QTest::newRow("hex that is none") << "SELECT HEXTORAW('0G') FROM dual"
                                          << "ORA-01465: invalid hex number";
        // An outer-join condition with (+) cannot be combined by OR.
        QTest::newRow("(+) with OR") << "SELECT 1 FROM dept d, emp e WHERE d.deptno = "
                                        "e.deptno(+) OR d.deptno = 10"
                                     << "ORA-01719";
        // The Oracle (+) cannot be used in a query that also uses ANSI join syntax.
        QTest::newRow("(+) with ANSI join")
            << "SELECT 1 FROM dept d JOIN emp e ON 1 = 1 WHERE d.deptno = e.deptno(+)"
            << "ORA-25156";
        // Two tables cannot each be outer-joined to the other.
        QTest::newRow("tables outer-joined to each other")
            << "SELECT 1 FROM dept d, emp e WHERE d.deptno(+) = e.deptno AND e.deptno(+) = "
               "d.deptno"
            << "ORA-01416";
        // Writes that do not fit the column's type.
        QTest::newRow("text too long")
            << "INSERT INTO emp (empno, ename) VALUES (5, 'ABCDEFGHIJK')"
            << "ORA-12899: value too large for column \"SCOTT\".\"EMP\".\"ENAME\" (actual: 11, "
               "maximum: 10)";
        QTest::newRow("update too long") << "UPDATE dept SET dname = 'A VERY LONG NAME'"
                                         << "ORA-12899: value too large for column "
                                            "\"SCOTT\".\"DEPT\".\"DNAME\" (actual: 16, "
                                            "maximum: 14)";
        // 123456 has more integer digits than the sal column's precision allows.
        QTest::newRow("number too large") << "UPDATE emp SET sal = 123456 WHERE ename = 'KING'"
                                          << "ORA-01438: value larger than specified precision";
        QTest::newRow("text into a number") << "INSERT INTO emp (empno, sal) VALUES (7, 'abc')"
                                            << "ORA-01722: invalid number";
        QTest::newRow("text into a date") << "INSERT INTO emp (empno, hiredate) VALUES (6, 'soon')"
                                          << "ORA-01861: literal does not match format string";
        QTest::newRow("number into a date") << "INSERT INTO emp (empno, hiredate) VALUES (8, 5)"
                                            << "ORA-00932: inconsistent datatypes: expected DATE "
                                               "got NUMBER";
        // Syntax errors by where the statement stops making sense.
        const struct {
            const char *name, *sql, *message;
        } syntax[] = {
            {"empty select list", "SELECT FROM emp", "ORA-00936: missing expression"},
            {"dangling comma", "SELECT ename, FROM emp", "ORA-00936: missing expression"},
            {"dangling operator", "SELECT sal + FROM emp", "ORA-00936: missing expression"},
            {"empty where", "SELECT * FROM emp WHERE", "ORA-00936: missing expression"},
            {"two aliases", "SELECT ename sal job FROM emp",
             "ORA-00923: FROM keyword not found where expected"},
            {"text after the command", "SELECT * FROM emp WHERE sal > 1000 garbage",
             "ORA-00933: SQL command not properly ended"},
            {"second alias of a table", "SELECT * FROM emp e x",
             "ORA-00933: SQL command not properly ended"},
            {"unclosed parenthesis", "SELECT * FROM emp WHERE (sal > 1000",
             "ORA-00907: missing right parenthesis"},
            {"unknown command", "SELEC 1", "ORA-00900: invalid SQL statement"}};
        // The structured binding splits each entry into the tag, the SQL and the message.
        for (const auto &[name, sql, message] : syntax)
            QTest::newRow(name) << sql << message;
        // Results of one CASE or COALESCE are of one type family, whatever the rows hold.
        QTest::newRow("coalesce number and text")
            << "SELECT COALESCE(comm, 'none') FROM emp"
            << "ORA-00932: inconsistent datatypes: expected NUMBER got CHAR";
        // The first result, 'none', decides the type family, so the number in ELSE is the one
        // reported as the mismatch.
        QTest::newRow("case text and number")
            << "SELECT CASE WHEN e.comm IS NULL THEN 'none' ELSE e.comm END FROM emp e"
            << "ORA-00932: inconsistent datatypes: expected CHAR got NUMBER";
        // Here the first result is a DATE, so the 0 in ELSE is reported.
        QTest::newRow("case date and number")
            << "SELECT CASE deptno WHEN 10 THEN hiredate ELSE 0 END FROM emp"
            << "ORA-00932: inconsistent datatypes: expected DATE got NUMBER";
        // Department 10 has three rows, and comparing a row with the subquery requires at most
        // one.
        QTest::newRow("row compared with rows")
            << "SELECT ename FROM emp WHERE (deptno, job) = (SELECT deptno, job FROM emp WHERE "
               "deptno = 10)"
            << "ORA-01427: single-row subquery returns more than one row";
        QTest::newRow("row set from rows")
            << "UPDATE emp SET (sal, comm) = (SELECT sal, comm FROM emp WHERE deptno = 10) WHERE "
               "empno = 7369"
            << "ORA-01427";
        // EXISTS is a condition, not a value, outside CASE or WHERE.
        QTest::newRow("exists as a value")
            << "SELECT ename, EXISTS (SELECT 1 FROM emp x WHERE x.mgr = e.empno) FROM emp e"
            << "ORA-00936: missing expression";
        // Both functions refuse arguments outside their domain instead of returning null or
        // infinity.
        QTest::newRow("logarithm of zero") << "SELECT LN(0) FROM dual"
                                           << "ORA-01428: argument is out of range";
        QTest::newRow("arc sine past one") << "SELECT ASIN(2) FROM dual"
                                           << "ORA-01428: argument is out of range";
        // An unknown USERENV parameter raises an error, while an unknown context such as MYCTX
        // gives null.
        QTest::newRow("userenv parameter") << "SELECT SYS_CONTEXT('USERENV', 'NOPE') FROM dual"
                                           << "ORA-02003: invalid USERENV parameter";
        // Bytes the engine does not keep as Oracle does are not shown or digested.
        QTest::newRow("dump of a timestamp") << "SELECT DUMP(SYSTIMESTAMP) FROM dual"
                                             << "is not offered by the embedded engine";
        // The number and timestamp rows refuse to expose bytes, while STANDARD_HASH of text works
        // above.
        QTest::newRow("hash of a number") << "SELECT STANDARD_HASH(sal) FROM emp"
                                          << "is not offered by the embedded engine";
        QTest::newRow("hash method") << "SELECT STANDARD_HASH('abc', 'SHA3') FROM dual"
                                     << "STANDARD_HASH takes the methods";
        // A lateral view's columns are its own; a name both sides have needs its qualifier.
        QTest::newRow("lateral column unknown")
            << "SELECT v.nosuch FROM dept d CROSS APPLY (SELECT ename FROM emp e WHERE e.deptno = "
               "d.deptno) v"
            << "ORA-00904: \"V\".\"NOSUCH\": invalid identifier";
        // Both dept and the view have deptno, so the unqualified name is ambiguous.
        QTest::newRow("lateral column ambiguous")
            << "SELECT deptno FROM dept d CROSS APPLY (SELECT deptno FROM emp e WHERE e.deptno = "
               "d.deptno) v"
            << "ORA-00918: column ambiguously defined";
        // SQLite's own syntax, refused as Oracle refuses it.
        const struct {
            // Each entry is SQLite syntax paired with the Oracle error its text must contain.
            const char *name, *sql, *message;
        } sqliteSyntax[] = {
            {"select without from", "SELECT 1", "ORA-00923"},
            {"percent as modulo", "SELECT 7 % 3 FROM dual", "ORA-00911: invalid character"},
            {"limit", "SELECT ename FROM emp LIMIT 2", "ORA-00933"},
            {"with recursive", "WITH RECURSIVE c(n) AS (SELECT 1 FROM dual) SELECT n FROM c",
             "ORA-00905"},
            {"double equals", "SELECT ename FROM emp WHERE empno == 7839", "ORA-00936"},
            {"backquoted name", "SELECT `ename` FROM emp", "ORA-00911"},
            {"bracketed name", "SELECT [ename] FROM emp", "ORA-00911"},
            {"insert or replace", "INSERT OR REPLACE INTO dept VALUES (50, 'X', 'Y')",
             "ORA-00925: missing INTO keyword"},
            {"replace into", "REPLACE INTO dept VALUES (60, 'X', 'Y')", "ORA-00900"},
            {"upsert", "INSERT INTO dept VALUES (10, 'X', 'Y') ON CONFLICT DO NOTHING",
             "ORA-00933"},
            {"several rows of values", "INSERT INTO dept VALUES (70, 'A', 'B'), (71, 'C', 'D')",
             "ORA-00933"},
            {"if not exists", "CREATE TABLE IF NOT EXISTS zz (a NUMBER)", "ORA-00922"},
            {"if exists", "DROP TABLE IF EXISTS dept", "ORA-00933"},
            {"autoincrement", "CREATE TABLE yy (a INTEGER PRIMARY KEY AUTOINCREMENT)", "ORA-00907"},
            {"without rowid", "CREATE TABLE xx (a NUMBER PRIMARY KEY) WITHOUT ROWID", "ORA-00922"},
            {"glob", "SELECT ename FROM emp WHERE ename GLOB 'K*'", "ORA-00920"},
            {"isnull", "SELECT ename FROM emp WHERE comm ISNULL", "ORA-00920"},
            {"is a value", "SELECT ename FROM emp WHERE ename IS 'KING'", "ORA-00908"},
            {"is not distinct from", "SELECT ename FROM emp WHERE ename IS NOT DISTINCT FROM 'X'",
             "ORA-00908"},
            {"json arrow", "SELECT '{\"a\":1}' -> '$.a' FROM dual", "ORA-00936"},
            {"named window", "SELECT SUM(sal) OVER w FROM emp WINDOW w AS (PARTITION BY deptno)",
             "ORA-00906"},
            {"grouped without aggregates", "SELECT ename FROM emp GROUP BY deptno",
             "ORA-00979: not a GROUP BY expression"},
            {"double quotes are a name", "SELECT ename FROM emp WHERE ename = \"KING\"",
             "ORA-00904"},
            {"temporary table", "CREATE TEMP TABLE tt (a NUMBER)", "ORA-00901"},
            {"bare analyze", "ANALYZE", "ORA-01490"},
            {"reindex", "REINDEX", "ORA-00900"},
            {"explain query plan", "EXPLAIN QUERY PLAN SELECT * FROM emp", "ORA-00905"},
            {"release", "RELEASE sp1", "ORA-00900"},
            {"default values", "INSERT INTO bonus DEFAULT VALUES", "ORA-00926"},
            {"update or ignore", "UPDATE OR IGNORE dept SET loc = 'X'", "ORA-00971"},
            {"update from", "UPDATE dept SET loc = e.ename FROM emp e WHERE e.deptno = dept.deptno",
             "ORA-00933"},
            {"indexed by", "SELECT ename FROM emp INDEXED BY pk_emp", "ORA-00933"},
            {"sqlite's rowid name", "SELECT _rowid_ FROM emp", "ORA-00911"},
            {"empty in list", "SELECT 1 FROM dual WHERE 1 IN ()", "ORA-00936"},
            {"true is a name", "SELECT true FROM dual", "ORA-00904: \"TRUE\""},
            {"current_time is a name", "SELECT CURRENT_TIME FROM dual", "ORA-00904"},
            {"condition as a value", "SELECT sal > 1000 FROM emp", "ORA-00923"},
            {"is null as a value", "SELECT comm IS NULL FROM emp", "ORA-00923"}};
        // The same structured binding adds each entry as an errors row.
        for (const auto &[name, sql, message] : sqliteSyntax)
            QTest::newRow(name) << sql << message;
        // SQLite's own functions are names Oracle does not know.
        for (const char *call : {"json_extract('{\"a\":1}', '$.a')", "printf('%d', 5)",
                                 "datetime('now')", "strftime('%Y', 'now')", "hex('a')", "char(65)",
                                 "random()", "substring('abc', 1, 2)", "date('now')"}) {
            // The name is the text before the first parenthesis in capitals, so random() becomes
            // RANDOM, and the expected message is ORA-00904: "RANDOM": invalid identifier.
            const QString sql = QString("SELECT %1 FROM dual").arg(call);
            const QString name = QString(call).section('(', 0, 0).toUpper();
            QTest::newRow(qPrintable("sqlite's " + name))
                << sql << "ORA-00904: \"" + name + "\": invalid identifier";
        }
        // A SQLite table-valued function in FROM is reported as an unknown identifier as well.
        QTest::newRow("sqlite's json_each in FROM") << "SELECT * FROM json_each('[1,2]')"
                                                    << "ORA-00904: \"JSON_EACH\"";
        // A LATERAL subquery with nothing after FROM is reported as an invalid table name.
        QTest::newRow("lateral over no table") << "SELECT * FROM dept d, LATERAL (SELECT * FROM)"
                                               << "ORA-00903: invalid table name";
        // A table alias after AS is a syntax error in Oracle, and so for an APPLY view too.
        QTest::newRow("lateral alias after AS")
            << "SELECT v.a FROM dept d OUTER APPLY (SELECT 1 a FROM dual) AS v"
            << "ORA-00933: SQL command not properly ended";
        QTest::newRow("apply outside FROM") << "CROSS APPLY (SELECT 1 FROM dual)"
                                            << "ORA-00900: invalid SQL statement";
        QTest::newRow("raw through a lateral view")
            << "SELECT v.r FROM dual CROSS APPLY (SELECT HEXTORAW('0A1B') r FROM dual) v"
            << "RAW and BLOB values in a LATERAL or APPLY inline view";
        QTest::newRow("apply of a collection")
            << "SELECT * FROM dept d CROSS APPLY TABLE(sys.odcinumberlist(1, 2))"
            << "CROSS APPLY of a table or a collection is not offered";
        // Without the CYCLE clause, the sequence 1, 2, 3, 1 that the cycle-marked row follows is
        // an error.
        QTest::newRow("recursive cycle")
            << "WITH n (x) AS (SELECT 1 FROM dual UNION ALL SELECT MOD(x, 3) + 1 FROM n) SELECT x "
               "FROM n"
            << "ORA-32044: cycle detected while executing recursive WITH query";
        // A recursive WITH requires its column list; this one has none.
        QTest::newRow("recursive without columns")
            << "WITH r AS (SELECT 1 x FROM dual UNION ALL SELECT x + 1 FROM r WHERE x < 3) "
               "SELECT x FROM r"
            << "ORA-32039";
        // Grants, anonymous blocks and stored procedures are refused with a message, not run.
        QTest::newRow("grant") << "GRANT SELECT ON emp TO public"
                               << "are not offered by the embedded engine";
        QTest::newRow("anonymous block") << "BEGIN NULL; END;"
                                         << "need an Oracle database";
        QTest::newRow("declare") << "DECLARE x NUMBER; BEGIN x := 1; END;"
                                 << "need an Oracle database";
        QTest::newRow("procedure") << "CREATE OR REPLACE PROCEDURE p IS BEGIN NULL; END;"
                                   << "need an Oracle database";
    }
    // The statement first runs as a query. Only if that returns is the same text given to execute,
    // so a refusal from either path counts, and QFAIL is reached only if both accept it. Every
    // refusal must also carry kErrStatementRejected as its number.
    void errors() {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        try {
            cells(sql);
            session->execute(sql.toStdString());
            QFAIL("no error");
        } catch (const bm::AppError &e) {
            QVERIFY2(QString::fromStdString(e.description()).contains(message),
                     e.description().c_str());
            QCOMPARE(e.number(), bm::kErrStatementRejected);
        }
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(tst_oracle_answers)
#include "tst_oracle_answers.moc"
