// Dates and numbers written and read along Oracle's format models (TO_CHAR, TO_DATE,
// TO_NUMBER, TRUNC and ROUND of dates), and intervals as Oracle writes and computes them. The
// expected text comes from Oracle's documented format elements and interval literals, in the
// American territory the engine takes; not from the engine.

#include "SampleSession.h"
#include "sql/AppError.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>
#include <cstdlib>
#include <ctime>

using namespace bm::db;

// Runs Oracle-style format and interval SQL through one embedded session and compares the cells'
// text with the exact answers listed in the data functions.
class tst_oracle_formats : public QObject {
    Q_OBJECT
    TestEnvironment env;
    // Made in initTestCase and released in cleanupTestCase, so every test shares one session and
    // the sample tables it holds.
    std::unique_ptr<EmbeddedSession> session;

    // The expected strings join a row's columns with commas, so a value that holds a comma can't
    // be told from two columns; timeZones depends on this when it splits.
    QString cells(const QString &sql) { return answerCells(*session, sql); }

private slots:
    // Runs once before any test, and the session is made only after the zone is set.
    void initTestCase() {
        // A zone away from UTC, so that the time zone's offset shows.
        qputenv("TZ", "America/New_York");
        // Makes the C runtime's local-time functions reread TZ now; setting the variable alone
        // does not.
        tzset();
        // The data holds the emp row for KING that several rows of answers_data read.
        session = freshSampleSession(env, "formats.db");
    }
    // Destroys the session after the last test.
    void cleanupTestCase() { session.reset(); }

    // Each row is one query and the full text of its cells; answers runs them one by one.
    void answers_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // 17 November 1981 was a Tuesday; 1 January 1981 a Thursday.
        const QString king = " FROM emp WHERE ename = 'KING'";
        // D counts from Sunday as 1, so Tuesday is 3. W counts 7-day blocks from the 1st:
        // (17-1)/7+1 = 3. WW counts them from 1 January: day 321 gives (321-1)/7+1 = 46.
        QTest::newRow("day and week numbers")
            << "SELECT TO_CHAR(hiredate, 'D DDD IW IYYY J W WW Q')" + king
            << "3 321 47 1981 2444926 3 46 4";
        // ISO weeks: 1 January 2021 (a Friday) is in 2020's week 53; 31 December 2018 (a
        // Monday) begins 2019's week 1.
        QTest::newRow("iso year boundaries")
            << "SELECT TO_CHAR(DATE '2021-01-01', 'IYYY-IW'), TO_CHAR(DATE '2018-12-31', "
               "'IYYY-IW IY I') FROM dual"
            << "2020-53,2019-01 19 9";
        // TH adds the ordinal suffix, SP spells the number and SPTH spells the ordinal.
        QTest::newRow("ordinals and spelled")
            << "SELECT TO_CHAR(hiredate, 'DDTH DDSP DDSPTH')" + king
            << "17TH SEVENTEEN SEVENTEENTH";
        // The case of the element's letters sets the case of the output. 'DDth' keeps the leading
        // zero and takes its suffix from 3, giving 03rd. fm drops the zero and the padding Month
        // would get, and the quoted of is copied as it stands.
        QTest::newRow("spelled case and hyphen")
            << "SELECT TO_CHAR(DATE '2020-03-21', 'Ddspth'), TO_CHAR(DATE '2020-03-22', "
               "'ddsp'), TO_CHAR(DATE '2020-03-01', 'fmDdth \"of\" Month'), TO_CHAR(DATE "
               "'2020-03-03', 'DDth') FROM dual"
            << "Twenty-First,twenty-two,1st of March,03rd";
        // 12 and 13 take th though they end in 2 and 3, and twenty spelled as an ordinal becomes
        // TWENTIETH.
        QTest::newRow("twelfth, thirteenth, twentieth")
            << "SELECT TO_CHAR(DATE '2020-03-12', 'DDSPTH'), TO_CHAR(DATE '2020-03-13', 'DDTH'), "
               "TO_CHAR(DATE '2020-03-20', 'DDSPTH') FROM dual"
            << "TWELFTH,13TH,TWENTIETH";
        // A century starts in a year ending in 01, so 2000 is still century 20 and 2001 is 21.
        // SYYYY leaves a blank where a positive year's sign goes, hence the two spaces before
        // 2001.
        QTest::newRow("years and centuries")
            << "SELECT TO_CHAR(hiredate, 'Y,YYY YYY YY Y CC AD A.D.'), TO_CHAR(DATE "
               "'2000-06-01', 'CC'), TO_CHAR(DATE '2001-06-01', 'CC SYYYY')" +
                   king
            << "1,981 981 81 1 20 AD A.D.,20,21  2001";
        // RM pads every month to four characters, giving XI and two blanks; fm drops the padding
        // and lower-case rm writes lower case.
        QTest::newRow("roman month") << "SELECT TO_CHAR(hiredate, 'RM') || '|' || "
                                        "TO_CHAR(hiredate, 'fmrm')" +
                                            king
                                     << "XI  |xi";
        // SSSSS counts seconds since midnight: 13·3600 + 45·60 + 7 = 49507. The meridian indicator
        // copies the element's points and case.
        QTest::newRow("seconds of the day and meridian")
            << "SELECT TO_CHAR(TO_DATE('2020-01-02 13:45:07', 'YYYY-MM-DD HH24:MI:SS'), "
               "'SSSSS HH12 P.M. pm') FROM dual"
            << "49507 01 P.M. pm";
        // DS is the American short date, month first.
        QTest::newRow("short date") << "SELECT TO_CHAR(DATE '2020-03-05', 'DS') FROM dual"
                                    << "03/05/2020";
        // FFn writes n fraction digits, and FF alone writes nine.
        QTest::newRow("fractions of a second")
            << "SELECT TO_CHAR(TO_TIMESTAMP('2024-03-05 10:11:12.5', 'YYYY-MM-DD "
               "HH24:MI:SS.FF'), 'HH24:MI:SS.FF3 FF1 FF') FROM dual"
            << "10:11:12.500 5 500000000";

        // TRUNC and ROUND of a date by each unit.
        const QString d = "DATE '1981-11-17'";
        // The date is a Tuesday. IW goes back to Monday the 16th, DAY to Sunday the 15th, WW to
        // the weekday of 1 January (a Thursday, the 12th) and W to the weekday of the month's 1st
        // (a Sunday, the 15th).
        QTest::newRow("trunc weeks")
            << "SELECT TRUNC(" + d + ", 'IW'), TRUNC(" + d + ", 'DAY'), TRUNC(" + d +
                   ", 'WW'), TRUNC(" + d + ", 'W') FROM dual"
            << "1981-11-16 00:00:00,1981-11-15 00:00:00,1981-11-12 00:00:00,"
               "1981-11-15 00:00:00";
        // CC truncates to a year ending in 01, and IYYY to the Monday that opens ISO year 1981.
        // The unit name is read regardless of case.
        QTest::newRow("trunc years")
            << "SELECT TRUNC(" + d + ", 'Q'), TRUNC(" + d + ", 'CC'), TRUNC(" + d +
                   ", 'IYYY'), TRUNC(" + d + ", 'year') FROM dual"
            << "1981-10-01 00:00:00,1901-01-01 00:00:00,1980-12-29 00:00:00,"
               "1981-01-01 00:00:00";
        // YEAR rounds up from 1 July. A quarter rounds up from the 16th of its second month, so 16
        // August goes to October and 15 August to July. DAY picks the nearer Sunday, and no unit
        // rounds to the day, with noon going up.
        QTest::newRow("round units")
            << "SELECT ROUND(" + d +
                   ", 'YEAR'), ROUND(DATE '2020-08-16', 'Q'), "
                   "ROUND(DATE '2020-08-15', 'Q'), ROUND(" +
                   d +
                   ", 'DAY'), "
                   "ROUND(TO_DATE('2020-01-01 12:00', 'YYYY-MM-DD HH24:MI')) FROM dual"
            << "1982-01-01 00:00:00,2020-10-01 00:00:00,2020-07-01 00:00:00,"
               "1981-11-15 00:00:00,2020-01-02 00:00:00";

        // TO_DATE with the elements that set a whole date or part of one.
        QTest::newRow("to_date julian and day of year")
            << "SELECT TO_DATE('2451545', 'J'), TO_DATE('2020-060', 'YYYY-DDD'), "
               "TO_DATE('2019-060', 'YYYY-DDD') FROM dual"
            << "2000-01-01 00:00:00,2020-02-29 00:00:00,2019-03-01 00:00:00";
        // The day name is read and must match the date. RR takes 81 to 1981, and P.M. moves 10:00
        // to 22:00.
        QTest::newRow("to_date names and meridian")
            << "SELECT TO_DATE('Tuesday 17-NOV-1981', 'Day DD-MON-YYYY'), "
               "TO_DATE('17-NOV-81 10:00 P.M.', 'DD-MON-RR HH:MI P.M.') FROM dual"
            << "1981-11-17 00:00:00,1981-11-17 22:00:00";
        // RRRR reads two digits as RR does, so with the current year in the first half of a
        // century 81 goes back to 1981 and 49 stays in this century. Four digits are kept as
        // given.
        QTest::newRow("to_date rrrr")
            << "SELECT TO_DATE('17-11-81', 'DD-MM-RRRR'), TO_DATE('17-11-2081', 'DD-MM-RRRR'), "
               "TO_DATE('17-11-49', 'DD-MM-RRRR') FROM dual"
            << "1981-11-17 00:00:00,2081-11-17 00:00:00,2049-11-17 00:00:00";
        // In TO_DATE, SSSSS sets the hour, minute and second at once: 49507 is 13:45:07.
        QTest::newRow("to_date seconds of the day")
            << "SELECT TO_CHAR(TO_DATE('1981-11-17 49507', 'YYYY-MM-DD SSSSS'), 'HH24:MI:SS') "
               "FROM dual"
            << "13:45:07";

        // Numbers along a format model.
        QTest::newRow("currency and separators")
            << "SELECT '[' || TO_CHAR(1234.5, '$9,999.99') || ']', '[' || TO_CHAR(12, "
               "'$9,999') || ']', '[' || TO_CHAR(-1234.5, 'FM$9,999.99') || ']', '[' || "
               "TO_CHAR(1234.567, '9G999D99') || ']' FROM dual"
            << "[ $1,234.50],[    $12],[-$1,234.5],[ 1,234.57]";
        // Without FM, L fills a wide field padded on the left; FML drops the padding and keeps the
        // group separator.
        QTest::newRow("local currency field")
            << "SELECT '[' || TO_CHAR(1234, 'L9999') || ']', TO_CHAR(1234, 'FML9,999') FROM dual"
            << "[          $1234],$1,234";
        // MI and PR leave blanks where a positive number's sign would go. S puts + or - on the
        // side it stands. The 0 in 90.99 forces a zero before the point.
        QTest::newRow("signs")
            << "SELECT '[' || TO_CHAR(-12, '99MI') || '][' || TO_CHAR(12, '99MI') || '][' || "
               "TO_CHAR(-12, '99PR') || '][' || TO_CHAR(12, '99PR') || '][' || TO_CHAR(12, "
               "'S99') || '][' || TO_CHAR(-12, 'S99') || '][' || TO_CHAR(12, '99S') || '][' || "
               "TO_CHAR(-0.5, '90.99') || ']' FROM dual"
            << "[12-][12 ][<12>][ 12 ][+12][-12][12+][ -0.50]";
        // A negative value that rounds to zero keeps its minus sign, with or without FM.
        QTest::newRow("negative rounded to zero")
            << "SELECT '[' || TO_CHAR(-0.001, '0.00') || '][' || TO_CHAR(-0.001, 'FM990.00') || "
               "']' FROM dual"
            << "[-0.00][-0.00]";
        // A zero value still shows one digit under 9s, but 0.5 under 9.9 shows no leading zero. B
        // blanks a zero. FM keeps a trailing point. A number too wide for the model fills the
        // field plus its sign slot with #.
        QTest::newRow("zeros and blanks")
            << "SELECT '[' || TO_CHAR(0, '999') || '][' || TO_CHAR(0.5, '9.9') || '][' || "
               "TO_CHAR(0.5, '0.9') || '][' || TO_CHAR(0, 'B999') || '][' || TO_CHAR(1, "
               "'FM9.99') || '][' || TO_CHAR(12345, '999') || ']' FROM dual"
            << "[   0][  .5][ 0.5][    ][1.][####]";
        // 9.999 rounds to a mantissa of 10.00, which is written again as 1.00E+01. TME writes the
        // shortest scientific form.
        QTest::newRow("scientific")
            << "SELECT '[' || TO_CHAR(1234.5, '9.99EEEE') || '][' || TO_CHAR(0.000123, "
               "'9.9EEEE') || '][' || TO_CHAR(9.999, '9.99EEEE') || '][' || TO_CHAR(1234.5, "
               "'TME') || '][' || TO_CHAR(-5, '9EEEE') || ']' FROM dual"
            << "[ 1.23E+03][ 1.2E-04][ 1.00E+01][1.2345E+03][-5E+00]";
        // XX leaves a sign slot, so 255 is a blank and FF. 256 needs three digits, so XX gives #.
        // 10.5 rounds to 11, which is B.
        QTest::newRow("hexadecimal")
            << "SELECT '[' || TO_CHAR(255, 'XX') || '][' || TO_CHAR(255, 'xxxx') || '][' || "
               "TO_CHAR(255, '0XXX') || '][' || TO_CHAR(255, 'FMXXXX') || '][' || TO_CHAR(256, "
               "'XX') || '][' || TO_CHAR(10.5, 'X') || ']' FROM dual"
            << "[ FF][   ff][00FF][FF][###][ B]";
        // V multiplies by ten once for each 9 after it: 12.3·100 = 1230. RN is right-aligned in 15
        // characters, and 4000 is past the Roman range, so it fills all 15 with #.
        QTest::newRow("shift and roman")
            << "SELECT '[' || TO_CHAR(12.3, '99V99') || '][' || TO_CHAR(1994, 'RN') || '][' || "
               "TO_CHAR(14, 'FMrn') || '][' || TO_CHAR(4000, 'RN') || ']' FROM dual"
            << "[ 1230][        MCMXCIV][xiv][###############]";
        // A whole number past a double's 53 bits keeps every digit.
        QTest::newRow("exact digits")
            << "SELECT TO_CHAR(9007199254740993, '9999999999999999') FROM dual"
            << " 9007199254740993";
        // Interval literals as Oracle shows them: days and years to the leading precision (2
        // unless given), seconds with the fraction's precision (6 unless given).
        QTest::newRow("interval literals")
            << "SELECT INTERVAL '1' DAY, INTERVAL '1' YEAR, INTERVAL '14' MONTH, INTERVAL "
               "'123-2' YEAR(3) TO MONTH, INTERVAL '-5' DAY FROM dual"
            << "+01 00:00:00.000000,+01-00,+01-02,+123-02,-05 00:00:00.000000";
        // DAY(3) admits 400 days. SECOND(2,4) rounds 30.12345 to four fraction digits, giving
        // 30.1235.
        QTest::newRow("day to second literals")
            << "SELECT INTERVAL '4 5:12:10.222' DAY TO SECOND(3), INTERVAL '400 5' DAY(3) TO "
               "HOUR, INTERVAL '11:12:10.2222222' HOUR TO SECOND(7), INTERVAL '30.12345' "
               "SECOND(2,4), INTERVAL '5' HOUR FROM dual"
            << "+04 05:12:10.222,+400 05:00:00.000000,+00 11:12:10.2222222,"
               "+00 00:00:30.1235,+00 05:00:00.000000";
        // The interval may stand on either side of the plus. A year added to 31 January lands on a
        // date that exists, so the day then subtracted gives the 30th.
        QTest::newRow("date and interval")
            << "SELECT DATE '1981-11-17' + INTERVAL '1' DAY, DATE '1981-11-17' - INTERVAL '2-6' "
               "YEAR TO MONTH, INTERVAL '90' MINUTE + DATE '1981-11-17', DATE '2020-01-31' + "
               "INTERVAL '1' YEAR(1) - INTERVAL '1' DAY FROM dual"
            << "1981-11-18 00:00:00,1979-05-17 00:00:00,1981-11-17 01:30:00,"
               "2021-01-30 00:00:00";
        // The difference is a day-to-second interval written with nine digits of days and nine of
        // fraction, while the sum stays a timestamp.
        QTest::newRow("timestamps and intervals")
            << "SELECT TIMESTAMP '2024-01-02 03:04:05.5' - TIMESTAMP '2024-01-01 00:00:00.25', "
               "TIMESTAMP '2024-01-01 00:00:00.25' + INTERVAL '1.5' SECOND FROM dual"
            << "+000000001 03:04:05.250000000,2024-01-01 00:00:01.750000000";
        // A time with a zone is a timestamp though it has no fraction: moved, it keeps its zone;
        // two are compared in UTC.
        QTest::newRow("timestamps with a zone")
            << "SELECT TIMESTAMP '2020-01-01 10:00:00 -05:00' + INTERVAL '1' HOUR, TIMESTAMP "
               "'2020-01-01 10:00:00 -05:00' - TIMESTAMP '2020-01-01 10:00:00 +00:00' FROM dual"
            << "2020-01-01 11:00:00.000000 -05:00,+000000000 05:00:00.000000000";
        // 1.5 days is 1 day 12 hours, 1.5 years is 1 year 6 months, and 100 minutes is 1:40. The
        // unit name is read regardless of case.
        QTest::newRow("numbers to intervals")
            << "SELECT NUMTODSINTERVAL(1.5, 'DAY'), NUMTOYMINTERVAL(1.5, 'year'), "
               "NUMTODSINTERVAL(100, 'MINUTE') FROM dual"
            << "+000000001 12:00:00.000000000,+000000001-06,+000000000 01:40:00.000000000";
        // Both functions read the SQL form and the ISO 8601 duration form, including a leading
        // minus.
        QTest::newRow("text to intervals")
            << "SELECT TO_DSINTERVAL('1 02:03:04.5'), TO_DSINTERVAL('P1DT2H3M4.5S'), "
               "TO_YMINTERVAL('2-6'), TO_YMINTERVAL('-P2Y6M') FROM dual"
            << "+000000001 02:03:04.500000000,+000000001 02:03:04.500000000,+000000002-06,"
               "-000000002-06";
        // EXTRACT gives a field, not a total: a day plus an hour has HOUR 1, not 25. SECOND keeps
        // its fraction, and an hour divided by 4 has MINUTE 15.
        QTest::newRow("extract from intervals and timestamps")
            << "SELECT EXTRACT(HOUR FROM INTERVAL '4 5:12:10.222' DAY TO SECOND(3)), "
               "EXTRACT(SECOND FROM INTERVAL '4 5:12:10.222' DAY TO SECOND(3)), EXTRACT(MONTH FROM "
               "INTERVAL '2-6' YEAR TO MONTH), EXTRACT(MINUTE FROM TIMESTAMP '2024-01-02 "
               "03:04:05.5'), EXTRACT(DAY FROM INTERVAL '1' DAY * 3), EXTRACT(HOUR FROM INTERVAL "
               "'1' DAY + INTERVAL '1' HOUR), EXTRACT(MINUTE FROM INTERVAL '1' HOUR / 4) FROM dual"
            << "5,10.222,6,4,3,1,15";
        // Each model is read in reverse of TO_CHAR: V divides by 100, so 1230 gives 12.3, and MI
        // or PR marks a negative.
        QTest::newRow("to_number with models")
            << "SELECT TO_NUMBER('$1,234.50', '$9,999.99'), TO_NUMBER('12-', '99MI'), "
               "TO_NUMBER('<12>', '99PR'), TO_NUMBER('ff', 'XX'), TO_NUMBER('1.2E+03', "
               "'9.9EEEE'), TO_NUMBER('1230', '99V99'), TO_NUMBER('+7', 'S9') FROM dual"
            << "1234.5,-12,-12,255,1200,12.3,7";
    }
    // Compares the whole text, so padding and blanks count.
    void answers() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(cells(sql), expected);
    }

    // A date given only a time falls on the first day of the current month.
    void timeAloneFallsOnTheFirstOfThisMonth() {
        // The expected text is built from the test machine's date at the same moment.
        QCOMPARE(cells("SELECT TO_CHAR(TO_DATE('13:45', 'HH24:MI'), 'YYYY-MM-DD HH24:MI') FROM "
                       "dual"),
                 QDate::currentDate().toString("yyyy-MM-01") + " 13:45");
    }

    // SYSTIMESTAMP and CURRENT_TIMESTAMP carry the session's zone offset, to the microsecond;
    // LOCALTIMESTAMP has none; EXTRACT from a time with a zone answers in UTC.
    void timeZones() {
        // The local offset from UTC in minutes, for example -300.
        const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
        // Builds ±HH:MM from the minutes: -300 gives '-', 300/60 = 05 and 300%60 = 00, so -05:00.
        const QString zone = QString("%1%2:%3")
                                 .arg(offset < 0 ? '-' : '+')
                                 .arg(std::abs(offset) / 60, 2, 10, QChar('0'))
                                 .arg(std::abs(offset) % 60, 2, 10, QChar('0'));
        // Splitting on commas works because none of these five values holds a comma.
        const QStringList now =
            cells("SELECT SYSTIMESTAMP, CURRENT_TIMESTAMP, LOCALTIMESTAMP, TO_CHAR(SYSTIMESTAMP, "
                  "'TZH:TZM;TZR'), SYSTIMESTAMP - SYSTIMESTAMP FROM dual")
                .split(',');
        // Guards the indexing below.
        QCOMPARE(now.size(), 5);
        // The zone text is escaped because + has its own meaning in a regular expression.
        const QRegularExpression withZone("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{6} " +
                                          QRegularExpression::escape(zone) + "$");
        // A failure reports the cell that did not match.
        QVERIFY2(withZone.match(now[0]).hasMatch(), qPrintable(now[0]));
        QVERIFY2(withZone.match(now[1]).hasMatch(), qPrintable(now[1]));
        // LOCALTIMESTAMP has the same six fraction digits but no zone after them.
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{6}$")
                     .match(now[2])
                     .hasMatch(),
                 qPrintable(now[2]));
        // TZR gives the offset here, the same text as TZH:TZM.
        QCOMPARE(now[3], zone + ";" + zone);
        // A zero answer shows that both sides carry one value within the statement.
        QCOMPARE(now[4], QString("+000000000 00:00:00.000000000"));
        // The UTC hour is read before and after the query, so an hour boundary passing during it
        // still passes.
        const int before = QDateTime::currentDateTimeUtc().time().hour();
        // EXTRACT from a time with a zone answers in UTC, so it is compared with UTC hours, not
        // local ones.
        const int hour = cells("SELECT EXTRACT(HOUR FROM SYSTIMESTAMP) FROM dual").toInt();
        const int after = QDateTime::currentDateTimeUtc().time().hour();
        // Only either bracketing hour is accepted.
        QVERIFY2(hour == before || hour == after, qPrintable(QString::number(hour)));
        // An hour earlier keeps the zone.
        QVERIFY(cells("SELECT SYSTIMESTAMP - INTERVAL '1' HOUR FROM dual").endsWith(" " + zone));
    }

    // Models and interval texts made of the elements' own letters, marks and digits, in any
    // order: each is read or refused with an error, never past its end (the sanitizer build
    // runs this too). A fixed seed keeps a failure reproducible.
    void anyModelIsReadOrRefused() {
        // Any fixed seed yields the same 1500 rounds on every run.
        QRandomGenerator random(20261213);
        // The pool holds format letters, marks and digits so that random pieces often form real
        // elements.
        const QString letters = "9099,.GDVXxLBSMIPREEEEFMTHSPDDYYYYMONIWJQWCCAMPMFFTZHRRSSSS"
                                "-/:; \"+-0123456789.PTDHMS";
        // Gives a piece 1 to most characters long, since bounded(most) yields 0 to most-1.
        const auto piece = [&](int most) {
            QString text;
            // Letters repeat at random, and elements such as EEEE or SSSS can form by chance.
            for (int n = 1 + int(random.bounded(most)); n > 0; --n)
                text += letters[int(random.bounded(letters.size()))];
            return text.replace("'", "");
        };
        // Counts statements that answered without error.
        int answered = 0;
        // 1500 rounds of six statements make 9000 queries.
        for (int round = 0; round < 1500; ++round) {
            // The same model is used as a number model, a date model and a model for reading text.
            const QString model = piece(12), text = piece(16);
            // The last two statements read the text as intervals, and as a value added to a date.
            const QString statements[] = {
                "SELECT TO_CHAR(-1234.5678, '" + model + "') FROM dual",
                "SELECT TO_CHAR(TIMESTAMP '2024-02-29 13:04:05.123456', '" + model + "') FROM dual",
                "SELECT TO_NUMBER('" + text + "', '" + model + "') FROM dual",
                "SELECT TO_DATE('" + text + "', '" + model + "') FROM dual",
                "SELECT TO_DSINTERVAL('" + text + "'), TO_YMINTERVAL('" + text + "') FROM dual",
                "SELECT DATE '2024-01-31' + '" + text + "' FROM dual"};
            for (const QString &sql : statements) {
                // Any outcome but an AppError escapes and fails the test; an answer of any content
                // is accepted.
                try {
                    cells(sql);
                    ++answered;
                } catch (const bm::AppError &e) {
                    // A refusal must carry a message.
                    QVERIFY2(!e.description().empty(), qPrintable(sql));
                }
            }
        }
        // Without this, a build that refused every statement would pass.
        QVERIFY(answered > 0);
    }

    // message only needs to appear somewhere in the error's description, so a bare code such as
    // ORA-01839 also matches.
    void errors_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // Adding a month does not clamp the day: 31 January would become 31 February, so it is
        // refused.
        QTest::newRow("day past the month") << "SELECT DATE '2020-01-31' + INTERVAL '1' MONTH "
                                               "FROM dual"
                                            << "ORA-01839: date not valid for month specified";
        // 29 February a year on does not exist.
        QTest::newRow("leap day a year on") << "SELECT DATE '2020-02-29' + INTERVAL '1' YEAR "
                                               "FROM dual"
                                            << "ORA-01839";
        // Three digits of days exceed the default leading precision of 2.
        QTest::newRow("days past the precision")
            << "SELECT INTERVAL '100' DAY FROM dual"
            << "ORA-01873: the leading precision of the interval is too small";
        // Hours run 0 to 23, so 25 is refused.
        QTest::newRow("hour out of range") << "SELECT INTERVAL '1 25' DAY TO HOUR FROM dual"
                                           << "ORA-01850";
        // Text that is no number can't be an interval.
        QTest::newRow("not an interval") << "SELECT INTERVAL 'x' DAY FROM dual"
                                         << "ORA-01867: the interval is invalid";
        // An interval can't have a date subtracted from it.
        QTest::newRow("interval minus date")
            << "SELECT INTERVAL '1' DAY - DATE '2020-01-01' FROM dual"
            << "ORA-30081: invalid data type for datetime/interval arithmetic";
        // The two interval kinds can't be added to each other.
        QTest::newRow("day to second plus year to month")
            << "SELECT INTERVAL '1' DAY + INTERVAL '1' MONTH FROM dual"
            << "ORA-30081";
        // NUMTODSINTERVAL takes only day-to-second units.
        QTest::newRow("unit of a number interval") << "SELECT NUMTODSINTERVAL(1, 'YEAR') FROM dual"
                                                   << "ORA-01760: illegal argument for function";
        // Only numeric offsets are accepted as zones.
        QTest::newRow("zone by its region")
            << "SELECT TIMESTAMP '2020-01-01 10:00:00 US/Pacific' FROM dual"
            << "are not offered by the embedded engine";
        // SYSDATE is a DATE, which has no zone to write.
        QTest::newRow("zone of a date") << "SELECT TO_CHAR(SYSDATE, 'TZH') FROM dual"
                                        << "ORA-01821: date format not recognized";
        // Oracle's intervals have at most nine digits of days or years: longer text is none.
        QTest::newRow("iso interval past nine digits")
            << "SELECT TO_DSINTERVAL('P99999999999999999D') FROM dual"
            << "ORA-01867: the interval is invalid";
        // Text added to a date is read as an interval or else as a number; past nine digits of
        // days it is neither.
        QTest::newRow("text past nine digits is no interval")
            << "SELECT DATE '2024-01-31' + '+9999999999 00:00:00' FROM dual"
            << "ORA-01722: invalid number";
        // SS is a format element but not a unit TRUNC cuts to.
        QTest::newRow("unit not cut to") << "SELECT TRUNC(SYSDATE, 'SS') FROM dual"
                                         << "ORA-01899: bad precision specifier";
        // ZZ is not a format element at all, which gives a different error from SS.
        QTest::newRow("no such unit") << "SELECT ROUND(SYSDATE, 'ZZ') FROM dual"
                                      << "ORA-01821: date format not recognized";
        // Julian days start at 1.
        QTest::newRow("julian day zero") << "SELECT TO_DATE('0', 'J') FROM dual"
                                         << "ORA-01854";
        // 2019 has 365 days.
        QTest::newRow("day of year 366 in 2019") << "SELECT TO_DATE('2019-366', 'YYYY-DDD') "
                                                    "FROM dual"
                                                 << "ORA-01848";
        // A misspelled day name is refused.
        QTest::newRow("not a day name") << "SELECT TO_DATE('Tusday 17', 'Day DD') FROM dual"
                                        << "ORA-01846";
        // MI may stand only at the end of a model.
        QTest::newRow("misplaced MI") << "SELECT TO_CHAR(1, '9MI9') FROM dual"
                                      << "ORA-01481: invalid number format model";
        // X takes no 9s beside it.
        QTest::newRow("hex with other elements") << "SELECT TO_CHAR(1, '9X') FROM dual"
                                                 << "ORA-01481";
        // A model has at most one decimal point.
        QTest::newRow("two points") << "SELECT TO_CHAR(1, '9.9.9') FROM dual"
                                    << "ORA-01481";
        // Date elements are refused in a number model.
        QTest::newRow("date element on a number") << "SELECT TO_CHAR(5, 'YYYY') FROM dual"
                                                  << "ORA-01481";
        // Four digits don't fit the two that 99 allows.
        QTest::newRow("text past the model") << "SELECT TO_NUMBER('1234', '99') FROM dual"
                                             << "ORA-01722: invalid number";
        // A character outside the model is refused.
        QTest::newRow("text not a number") << "SELECT TO_NUMBER('12x', '999') FROM dual"
                                           << "ORA-01722: invalid number";
        // C is refused with this engine's own message.
        QTest::newRow("currency not offered") << "SELECT TO_CHAR(1, 'C999') FROM dual"
                                              << "not available in the embedded engine";
        // The spelled year is refused the same way.
        QTest::newRow("spelled year not offered") << "SELECT TO_CHAR(SYSDATE, 'YEAR') FROM dual"
                                                  << "not available in the embedded engine";
    }
    // Passes only when the query throws an AppError whose description contains the expected text.
    void errors() {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        // Any other exception type escapes and fails the test.
        try {
            cells(sql);
            // Reached only if the query answered.
            QFAIL("no error");
        } catch (const bm::AppError &e) {
            // On a mismatch, the actual description is reported.
            QVERIFY2(QString::fromStdString(e.description()).contains(message),
                     e.description().c_str());
        }
    }
};

// Builds the test runner's main from this class; the moc include below it supplies the Qt slot
// code.
QTEST_MAIN(tst_oracle_formats)
#include "tst_oracle_formats.moc"
