// Values the embedded engine must never change, round or misstate: numbers exact in decimal,
// Oracle's answers for keys, casts, precedence and limits, and SQLite's own features kept out.
// Expected values come from Oracle's documented behaviour and from decimal arithmetic done here
// on digit strings, not from the engine.

#include "SampleSession.h"
#include "db/embedded/OracleNumber.h"
#include "sql/AppError.h"

#include <QRandomGenerator>
#include <QtTest>
#include <charconv>
#include <cmath>
#include <sqlite3.h>

using namespace bm::db;

namespace {

// A decimal as digit text: sign, digits without leading zeros, and the count of them after the
// point. The reference arithmetic below works on these by hand, as on paper.
struct Decimal {
    // The sign is kept apart from the digits, so a zero can still carry negative = true. text() is
    // what hides the minus sign for it.
    bool negative = false;
    std::string digits = "0"; // most significant first
    // This counts how many of the trailing digits lie after the point. For example, digits "1250"
    // with scale 3 stand for 1.250.
    int scale = 0;
};

// The text is taken as well formed: an optional leading '-', digits, and at most one '.'. Any
// leading zeros stay in the digits. For example, "-0.25" gives negative, digits "025" and scale 2,
// while ".5" gives digits "5" and scale 1.
Decimal decimal(const QString &text) {
    Decimal d;
    QString t = text;
    if (t.startsWith('-')) {
        d.negative = true;
        t.remove(0, 1);
    }
    const qsizetype point = t.indexOf('.');
    // The scale is the number of characters after the point. For "12.50" that is size 5 minus
    // point 2 minus 1, which is 2.
    d.scale = point < 0 ? 0 : int(t.size() - point - 1);
    t.remove('.');
    d.digits = t.toStdString();
    return d;
}

// This only ever lengthens the string. A string already n or more characters long comes back
// unchanged and is never cut.
std::string padLeft(std::string s, std::size_t n) {
    return s.size() >= n ? s : std::string(n - s.size(), '0') + s;
}

// The width is one more than the longer operand, so a final carry always has a slot. The result
// therefore has that fixed width and may start with a '0'. For example, "95" + "7" pads to "095" +
// "007" and gives "102".
std::string addDigits(const std::string &a, const std::string &b) {
    const std::size_t n = std::max(a.size(), b.size()) + 1;
    const std::string x = padLeft(a, n), y = padLeft(b, n);
    std::string out(n, '0');
    int carry = 0;
    // The loop runs from the least significant digit. The `i-- > 0` form lets the unsigned index
    // stop after position 0 without wrapping.
    for (std::size_t i = n; i-- > 0;) {
        const int s = (x[i] - '0') + (y[i] - '0') + carry;
        out[i] = char('0' + s % 10);
        carry = s / 10;
    }
    return out;
}

// a - b for a >= b.
std::string subtractDigits(const std::string &a, const std::string &b) {
    // This needs a to be at least as long as b, because padLeft never shortens. The result keeps
    // a's width, leading zeros included.
    const std::string y = padLeft(b, a.size());
    std::string out(a.size(), '0');
    int borrow = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
        int s = (a[i] - '0') - (y[i] - '0') - borrow;
        // A negative column digit borrows from the next one. Adding 10 before taking % 10 turns -3
        // into 7.
        borrow = s < 0;
        out[i] = char('0' + (s + 10) % 10);
    }
    return out;
}

// Both strings are padded to equal width, so comparing the characters lexicographically orders
// them by value. For example, "099" vs "100" gives -1 even though the unpadded "99" is shorter.
int compareDigits(const std::string &a, const std::string &b) {
    const std::size_t n = std::max(a.size(), b.size());
    const std::string x = padLeft(a, n), y = padLeft(b, n);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Trailing zeros are appended to raise the scale without changing the value. Callers pass a scale
// no smaller than d.scale. For example, 1.5 (digits "15", scale 1) aligned to 3 becomes "1500".
Decimal aligned(Decimal d, int scale) {
    d.digits.append(std::size_t(scale - d.scale), '0');
    d.scale = scale;
    return d;
}

// Both operands are first brought to the larger scale. Equal signs then add magnitudes. Otherwise
// the smaller magnitude is taken from the larger, and the larger one's sign is kept. For example,
// 1.5 + -2.25 aligns to 150 and 225, computes 225 - 150 = "075" with b's sign, and gives -0.75.
Decimal add(Decimal a, Decimal b) {
    const int scale = std::max(a.scale, b.scale);
    a = aligned(a, scale);
    b = aligned(b, scale);
    Decimal r;
    r.scale = scale;
    if (a.negative == b.negative) {
        r.digits = addDigits(a.digits, b.digits);
        r.negative = a.negative;
    } else if (compareDigits(a.digits, b.digits) >= 0) {
        // The minuend is padded to at least the subtrahend's width, which is the length
        // precondition of subtractDigits.
        r.digits = subtractDigits(padLeft(a.digits, b.digits.size()), b.digits);
        r.negative = a.negative;
    } else {
        r.digits = subtractDigits(padLeft(b.digits, a.digits.size()), a.digits);
        r.negative = b.negative;
    }
    return r;
}

// This is long multiplication. The product of digits i and j is summed into slot i+j+1 of an array
// as long as both operands together, and carries are resolved afterwards.
Decimal multiply(const Decimal &a, const Decimal &b) {
    std::vector<int> out(a.digits.size() + b.digits.size(), 0);
    for (std::size_t i = a.digits.size(); i-- > 0;)
        for (std::size_t j = b.digits.size(); j-- > 0;)
            out[i + j + 1] += (a.digits[i] - '0') * (b.digits[j] - '0');
    // A single right-to-left pass pushes each slot's overflow into its left neighbour. Slot 0
    // needs no carry out, because a product of an n-digit and an m-digit number fits in n+m
    // digits.
    for (std::size_t k = out.size(); k-- > 1;) {
        out[k - 1] += out[k] / 10;
        out[k] %= 10;
    }
    Decimal r;
    r.digits.clear();
    for (int d : out)
        r.digits += char('0' + d);
    // Scales add and signs combine as in paper multiplication. For example, 1.2 × 0.5 gives digits
    // "12" × "05" = "0060" at scale 2, which is 0.60.
    r.scale = a.scale + b.scale;
    r.negative = a.negative != b.negative;
    return r;
}

// Rounds to a number of places after the point, halves away from zero.
Decimal roundedTo(Decimal d, int places) {
    if (d.scale <= places)
        return d;
    const std::size_t drop = std::size_t(d.scale - places);
    // The digits are padded so at least one digit stays in front of the dropped ones. For example,
    // 0.005 (digits "005", scale 3) rounded to 2 places becomes "0005", and the kept part is
    // "000".
    d.digits = padLeft(d.digits, drop + 1);
    // Only the first dropped digit decides the rounding. Because the sign is held separately,
    // rounding the magnitude up rounds away from zero for negatives too.
    const bool up = d.digits[d.digits.size() - drop] >= '5';
    d.digits.resize(d.digits.size() - drop);
    // addDigits widens by one digit, so a carry such as 9.99 → 10.0 has room. For example, 1.005
    // keeps "100" and rounds up to "0101" at scale 2, which is 1.01.
    if (up)
        d.digits = addDigits(d.digits, "1");
    d.scale = places;
    return d;
}

// The text the grid shows: no leading or trailing zeros, "0." before a fraction, no "-0".
QString text(Decimal d) {
    // The digits are padded so at least one digit sits before the point. The string is then split
    // into whole and fraction parts at scale digits from the right.
    std::string digits = padLeft(d.digits, std::size_t(d.scale) + 1);
    std::string whole = digits.substr(0, digits.size() - std::size_t(d.scale));
    std::string fraction = digits.substr(digits.size() - std::size_t(d.scale));
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // If the whole part is all zeros, find_first_not_of gives npos. The min with size()-1 then
    // keeps a single "0", so digits "0101" at scale 2 print as "1.01" and not ".01".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    // A zero result prints without a sign even when the negative flag is set. This is how "-0.0"
    // is shown as "0".
    const bool zero = whole == "0" && fraction.empty();
    return QString::fromStdString((d.negative && !zero ? "-" : "") + whole +
                                  (fraction.empty() ? "" : "." + fraction));
}

// The sign, the point, and leading and trailing zeros are all stripped before counting. For
// example, "-0.00120" counts 2, and "18000000000000000000" also counts 2. Trailing zeros of whole
// numbers are dropped as well.
int significantDigits(const QString &number) {
    QString digits = number;
    digits.remove('-').remove('.');
    while (digits.startsWith('0'))
        digits.remove(0, 1);
    while (digits.endsWith('0'))
        digits.chop(1);
    return int(digits.size());
}

// A random decimal with up to wholeDigits before the point and fractionDigits after it.
QString randomDecimal(QRandomGenerator &random, int wholeDigits, int fractionDigits) {
    // The sign is random, so a negative zero such as "-0" can be produced.
    QString out = random.bounded(2) ? "-" : "";
    // The whole part has 1 to wholeDigits digits. When there is more than one, the first is drawn
    // from 1–9 so the text never starts with a zero.
    const int w = int(random.bounded(wholeDigits)) + 1;
    for (int i = 0; i < w; ++i)
        out += QChar('0' + (i == 0 && w > 1 ? 1 + random.bounded(9) : random.bounded(10)));
    // The fraction has 0 to fractionDigits digits. With zero digits no point is written. A
    // fraction may end in '0', which the reference text() drops.
    const int f = int(random.bounded(fractionDigits + 1));
    if (f > 0) {
        out += '.';
        for (int i = 0; i < f; ++i)
            out += QChar('0' + random.bounded(10));
    }
    return out;
}

} // namespace

// Each test function, and each data row, runs against a freshly built sample database. Tables
// created in one row never reach the next one.
class tst_exact_numbers : public QObject {
    Q_OBJECT
    TestEnvironment env;
    // This is rebuilt by init before every test and reset by cleanup after it.
    // virtualTableLeavesOtherTablesWritable also replaces it partway through.
    std::unique_ptr<EmbeddedSession> session;

    // The recordset is flattened with recordsetCells. The expected strings throughout show its
    // shape: cells joined by ',' and rows by '|'.
    QString cells(const QString &sql) {
        return recordsetCells(*session->query(sql.toStdString(), 0));
    }
    // The cells of the statement, or "error: " and the engine's message.
    QString answer(const QString &sql) {
        // Text beginning with SELECT goes through query. Anything else goes through execute, whose
        // number is compared as text, such as "1" for one row written or "0" after DDL.
        try {
            return sql.trimmed().startsWith("SELECT", Qt::CaseInsensitive)
                       ? cells(sql)
                       : QString::number(session->execute(sql.toStdString()));
        } catch (const bm::AppError &e) {
            // Only AppError is turned into text. Any other exception leaves the test function.
            return "error: " + QString::fromStdString(e.description());
        }
    }

private slots:
    // A new file is created for every test, so statements that change data cannot affect later
    // rows or tests.
    void init() { session = freshSampleSession(env, "exact.db"); }
    void cleanup() { session.reset(); }

    void numberText_data() {
        QTest::addColumn<QString>("input");
        // The shown text is the number's text as printed by OracleNumber::text().
        QTest::addColumn<QString>("shown"); // empty: no number
        QTest::newRow("exponent") << "1e1"
                                  << "10";
        QTest::newRow("point first") << ".5"
                                     << "0.5";
        QTest::newRow("negative fraction") << "-0.25"
                                           << "-0.25";
        QTest::newRow("blanks around") << "  12 "
                                       << "12";
        QTest::newRow("trailing zeros") << "1.500"
                                        << "1.5";
        QTest::newRow("negative zero") << "-0.0"
                                       << "0";
        QTest::newRow("small") << "2.5E-5"
                               << "0.000025";
        QTest::newRow("38 digits") << "12345678901234567890123456789012345678"
                                   << "12345678901234567890123456789012345678";
        // Past 64 characters the fixed form gives way to exponent form, so 1e100 prints as
        // "1E+100".
        QTest::newRow("past 64 characters") << "1e100"
                                            << "1E+100";
        QTest::newRow("small, past 64 characters") << "1.2345678901234567E-50"
                                                   << "1.2345678901234567E-50";
        // "0." plus 61 zeros plus "1" is exactly 64 characters, the longest value still shown in
        // fixed form.
        QTest::newRow("64 characters") << "1e-62"
                                       << "0." + QString(61, '0') + "1";
        QTest::newRow("two points") << "1.2.3"
                                    << "";
        QTest::newRow("no digits") << "e5"
                                   << "";
        QTest::newRow("bare exponent") << "1e"
                                       << "";
        QTest::newRow("two signs") << "--1"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("inner blank") << "1 2"
                                     << "";
    }
    void numberText() {
        QFETCH(QString, input);
        QFETCH(QString, shown);
        const auto n = OracleNumber::parse(input.toStdString());
        // A failed parse tests false, and its empty text stands for "no number". That is why the
        // no-number rows expect "".
        QCOMPARE(n ? QString::fromStdString(n->text()) : QString(), shown);
    }

    // A double stands for the shortest decimal that reads back as it: the digits the C++
    // library's shortest scientific form writes. (Its choice of form may take the fixed one,
    // which past 2^53 writes the binary value's every digit.)
    void doublesReadAsTheirShortestText() {
        // A fixed seed makes the 20000 values the same on every run.
        QRandomGenerator random(99);
        for (int round = 0; round < 20000; ++round) {
            const int places = int(random.bounded(9));
            // The base value is an integer in [-1e9, 1e9), divided by 10 to the power of 0–8
            // places.
            double value = double(random.bounded(2000000000)) - 1e9;
            value /= std::pow(10.0, places);
            // Every fourth round replaces the base with a value in [0, 1) times 10^(k-20) for k
            // from 0 to 39. This spreads magnitudes from about 1e-20 to 1e19.
            if (round % 4 == 0)
                value = random.generateDouble() * std::pow(10.0, int(random.bounded(40)) - 20);
            if (round % 8 == 1) // past 2^53, where the two forms part
                value *= 1e4;
            // The buffer is zero-filled, and to_chars is given one byte less than its size, so a
            // terminator always follows the text. That text is also the failure message.
            char buffer[64] = {};
            // to_chars with a format but no precision writes the shortest digits that read back as
            // the same double.
            const auto end = std::to_chars(buffer, buffer + sizeof buffer - 1, value,
                                           std::chars_format::scientific)
                                 .ptr;
            const auto expected = OracleNumber::parse(std::string_view(buffer, end - buffer));
            const auto got = OracleNumber::fromDouble(value);
            QVERIFY(expected && got);
            // OracleNumber's == compares the value built from the double with the value parsed
            // from that shortest text.
            QVERIFY2(*got == *expected, buffer);
        }
    }

    // Oracle's NUMBER is decimal: sums and products of decimals are exact, and a result the
    // engine cannot carry is refused, never shown with other digits.
    void arithmeticIsExactOrRefused() {
        QRandomGenerator random(20261212);
        for (int round = 0; round < 400; ++round) {
            // With width 7 an operand has at most 13 digits, yet products still pass 15. With
            // width 10 the operands themselves do.
            const int width = round < 300 ? 7 : 10; // the last rounds reach past 15 digits
            const QString a = randomDecimal(random, width, 6);
            const QString b = randomDecimal(random, width, 6);
            // Subtraction is checked as a + (-b). Flipping b's sign flag gives the reference
            // difference without a separate routine.
            const Decimal minusB = [&] {
                Decimal d = decimal(b);
                d.negative = !d.negative;
                return d;
            }();
            const QStringList expected{text(add(decimal(a), decimal(b))),
                                       text(add(decimal(a), minusB)),
                                       text(multiply(decimal(a), decimal(b)))};
            const QStringList ops{"+", "-", "*"};
            for (int k = 0; k < 3; ++k) {
                // The parentheses keep a negative b attached to its own sign, so "1.5 - (-3)" is
                // sent and not "1.5 - -3".
                const QString sql = QString("SELECT %1 %2 (%3) FROM dual").arg(a, ops[k], b);
                const QString got = answer(sql);
                // A refusal is accepted only when the exact result needs more than 15 significant
                // digits, and only with a message containing "holds exactly". Any other answer
                // must match the reference digits exactly.
                if (got.startsWith("error: ")) {
                    QVERIFY2(significantDigits(expected[k]) > 15, qPrintable(sql + " " + got));
                    QVERIFY2(got.contains("holds exactly"), qPrintable(got));
                } else {
                    QVERIFY2(got == expected[k],
                             qPrintable(sql + " gave " + got + ", not " + expected[k]));
                }
            }
        }
    }

    // Values written to NUMBER(p, s) are rounded to s places, halves away from zero; a value
    // written back unchanged stays as it is.
    void numberColumnsKeepWhatIsWritten() {
        // A fixed seed makes all 60 tables and their values repeat on every run.
        QRandomGenerator random(4711);
        for (int round = 0; round < 60; ++round) {
            // Precision runs from 1 to 15. Scale runs from 0 to the smaller of the precision and
            // 6.
            const int precision = int(random.bounded(15)) + 1;
            const int scale = int(random.bounded(std::min(precision, 6) + 1));
            session->execute("CREATE TABLE n" + std::to_string(round) + " (v NUMBER(" +
                             std::to_string(precision) + "," + std::to_string(scale) + "))");
            const QString table = "n" + QString::number(round);
            for (int k = 0; k < 8; ++k) {
                const QString value =
                    randomDecimal(random, std::max(1, precision - scale + (k == 7)), scale + 2);
                const Decimal rounded = roundedTo(decimal(value), scale);
                const QString want = text(rounded);
                const QString wholePart = want.section('.', 0, 0).remove('-');
                // Fit is judged after rounding, because a carry can add a whole digit. For
                // example, with NUMBER(3,1) the value 99.96 rounds to 100.0, whose three whole
                // digits exceed 3 - 1 = 2. With precision equal to scale, only a zero whole part
                // fits.
                const bool fits = wholePart == "0" || wholePart.size() <= precision - scale;
                const QString insert = answer("INSERT INTO " + table + " VALUES (" + value + ")");
                if (!fits) {
                    // An overflowing value must be refused with ORA-01438, and nothing is read
                    // back for it.
                    QVERIFY2(insert.contains("ORA-01438"), qPrintable(value + ": " + insert));
                    continue;
                }
                QCOMPARE(insert, QString("1"));
                // Earlier values stay in the table, so the row just inserted is picked out as the
                // one with the largest rowid.
                const QString where = " WHERE rowid = (SELECT MAX(rowid) FROM " + table + ")";
                QCOMPARE(cells("SELECT v FROM " + table + where), want);
                // Each update writes the stored value back into the same row. The results are not
                // checked here, only the text read afterwards.
                answer("UPDATE " + table + " SET v = v" + where);
                answer("UPDATE " + table + " SET v = v" + where);
                QCOMPARE(cells("SELECT v FROM " + table + where), want);
            }
        }
    }

    // TIMESTAMP(n) keeps n fractional digits, rounded half up (a carry reaching the next
    // year), and shows exactly n of them, as Oracle does under 'YYYY-MM-DD HH24:MI:SS.FF'; the
    // value still equals the literal a user writes for it.
    void timestampColumnsKeepTheirDigits() {
        QCOMPARE(answer("CREATE TABLE stamps (a TIMESTAMP(3), b TIMESTAMP, c TIMESTAMP(0), "
                        "d TIMESTAMP(2))"),
                 QString("0"));
        QCOMPARE(answer("INSERT INTO stamps VALUES (TIMESTAMP '2024-01-02 03:04:05.123456', "
                        "TIMESTAMP '2024-01-02 03:04:05.5', TIMESTAMP '2024-01-02 03:04:05.7', "
                        "TIMESTAMP '2024-12-31 23:59:59.996')"),
                 QString("1"));
        // The first column shows .123456 cut to 3 digits. The second is plain TIMESTAMP, padded to
        // 6 digits. The third is TIMESTAMP(0), where .7 rounds up to second 06 with no fraction.
        // The fourth is TIMESTAMP(2), where .996 carries into the next year.
        const QString shown = "2024-01-02 03:04:05.123,2024-01-02 03:04:05.500000,"
                              "2024-01-02 03:04:06,2025-01-01 00:00:00.00";
        QCOMPARE(cells("SELECT * FROM stamps"), shown);
        // The table holds one row, so a count of 1 shows the update reached it.
        QCOMPARE(answer("UPDATE stamps SET a = a, b = b, c = c, d = d"), QString("1"));
        QCOMPARE(cells("SELECT * FROM stamps"), shown);
        // Literals with fewer digits than the stored text must still compare equal to the stored
        // values.
        QCOMPARE(cells("SELECT COUNT(*) FROM stamps WHERE a = TIMESTAMP '2024-01-02 03:04:05.123' "
                       "AND b = TIMESTAMP '2024-01-02 03:04:05.5'"),
                 QString("1"));
        // Text that is not a date must be refused, not stored.
        QVERIFY(answer("INSERT INTO stamps (a) VALUES ('soon')").contains("ORA-01861"));
        // TO_TIMESTAMP gives a TIMESTAMP(9), equal to the column's value all the same.
        QCOMPARE(cells("SELECT TO_TIMESTAMP('2024-01-02 03:04:05.50', 'YYYY-MM-DD HH24:MI:SS.FF'), "
                       "TO_TIMESTAMP('2024-01-02 03:04:05') FROM dual"),
                 QString("2024-01-02 03:04:05.500000000,2024-01-02 03:04:05.000000000"));
        QCOMPARE(cells("SELECT COUNT(*) FROM stamps WHERE b = TO_TIMESTAMP('2024-01-02 "
                       "03:04:05.50', 'YYYY-MM-DD HH24:MI:SS.FF')"),
                 QString("1"));
    }

    void answers_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected"); // cells, a row count, or "error: " and a part
        // Both values are written back twice. amount has 9 digits and qty has 9 whole digits.
        const QStringList pay{"CREATE TABLE pay (amount NUMBER(12,2), qty NUMBER(12))",
                              "INSERT INTO pay VALUES (5000000.15, 600000000)",
                              "UPDATE pay SET qty = qty, amount = amount",
                              "UPDATE pay SET qty = qty, amount = amount"};
        QTest::newRow("written back unchanged") << pay << "SELECT amount, qty FROM pay"
                                                << "5000000.15,600000000";
        QTest::newRow("ten digits and cents")
            << QStringList{"CREATE TABLE pay (amount NUMBER(12,2))",
                           "INSERT INTO pay VALUES (1234567890.15)"}
            << "SELECT amount FROM pay"
            << "1234567890.15";
        // 2^53 + 1 is the first whole number a double cannot hold, so an exact decimal must keep
        // its final 3.
        QTest::newRow("whole number past 2^53")
            << QStringList{"CREATE TABLE big (n NUMBER(20))",
                           "INSERT INTO big VALUES (9007199254740993)"}
            << "SELECT n FROM big"
            << "9007199254740993";
        // Halves round away from zero in both signs: 1.005 → 1.01, 2.5 → 3, and -1.005 → -1.01,
        // -2.5 → -3.
        QTest::newRow("rounding to the scale")
            << QStringList{"CREATE TABLE r (a NUMBER(6,2), b NUMBER(4))",
                           "INSERT INTO r VALUES (1.005, 2.5)",
                           "INSERT INTO r VALUES (-1.005, -2.5)"}
            << "SELECT a, b FROM r"
            << "1.01,3|-1.01,-3";
        // A literal of 20 significant digits is refused in the select list instead of being
        // rounded.
        QTest::newRow("literal past what is held")
            << QStringList{} << "SELECT 12345678901234567890 FROM dual"
            << "error: The number 12345678901234567890 has more significant digits";
        QTest::newRow("decimal sums")
            << QStringList{} << "SELECT 0.1 + 0.2, 0.1 * 3, 1.1 - 1 FROM dual"
            << "0.3,0.3,0.1";
        // Quotients that do not end are cut to 15 significant digits, rounded: 2/3 ends in 7.
        // Quotients that end, like 7/2 and 1/1024, stay exact.
        QTest::newRow("inexact quotients keep 15 digits")
            << QStringList{} << "SELECT 1/3, 2/3, -2/3, 7/2, 1/1024 FROM dual"
            << "0.333333333333333,0.666666666666667,-0.666666666666667,3.5,0.0009765625";
        // emp holds 14 rows, so SUM(0.1) is 1.4. AVG is 29025/14 to 15 significant digits: 4 whole
        // and 11 after the point.
        QTest::newRow("sum of tenths")
            << QStringList{} << "SELECT SUM(0.1), AVG(sal), SUM(sal) FROM emp"
            << "1.4,2073.21428571429,29025";
        // Fourteen times the largest 64-bit value needs more than 15 significant digits, so the
        // sum is refused.
        QTest::newRow("sum past 64 bits")
            << QStringList{} << "SELECT SUM(9223372036854775807) FROM emp"
            << "error: has more significant digits";
        // 18000000000000000000 is past the 64-bit range but has only 2 significant digits, so it
        // is held and shown whole.
        QTest::newRow("sum past 64 bits that is held")
            << QStringList{}
            << "SELECT SUM(x) FROM (SELECT 9000000000000000000 x FROM dual UNION ALL SELECT "
               "9000000000000000000 FROM dual)"
            << "18000000000000000000";
        QTest::newRow("power with a whole exponent is exact")
            << QStringList{}
            << "SELECT POWER(2, 62), POWER(-3, 3), POWER(1.5, 2), POWER(10, -2), POWER(0, 0) "
               "FROM dual"
            << "4611686018427387904,-27,2.25,0.01,1";
        // 2^64 has 20 significant digits, so it is refused. 2^62 has 19 and is shown exactly in
        // the previous row.
        QTest::newRow("power past what is held")
            << QStringList{} << "SELECT POWER(2, 64) FROM dual"
            << "error: 18446744073709551616 has more significant digits";
        QTest::newRow("ceil and floor of whole numbers past 2^53 and of fractions")
            << QStringList{}
            << "SELECT CEIL(123456789012345678), FLOOR(-123456789012345678), CEIL(2.5), "
               "FLOOR(-2.5), CEIL(-0.5), FLOOR(0.99999999999999), CEIL('1.2') FROM dual"
            << "123456789012345678,-123456789012345678,3,-3,0,0,2";
        // The first pair differs only in its 18th digit, and the second only in its 14th decimal
        // place. Exact comparison still picks the right one.
        QTest::newRow("greatest and least of numbers a double cannot tell apart")
            << QStringList{}
            << "SELECT GREATEST(123456789012345678, 123456789012345679), LEAST(0.1, "
               "0.10000000000001), GREATEST(1, '2') FROM dual"
            << "123456789012345679,0.1,2";
        // Oracle: EXP(45) = 34934271057485095348.03…; its first 15 digits, then zeros.
        QTest::newRow("binary results past 10^15 keep 15 digits")
            << QStringList{} << "SELECT EXP(45), EXP(45) * 1, 1.84467440737096e19 FROM dual"
            << "34934271057485100000,34934271057485100000,18446744073709600000";
        // MOD takes the sign of the dividend, and MOD(x, 0) gives x.
        QTest::newRow("mod") << QStringList{}
                             << "SELECT MOD(11, 4), MOD(-11, 4), MOD(10.5, 3), MOD(5, 0) FROM dual"
                             << "3,-3,1.5,5";
        // Place counts far past any digit leave the value unchanged. A huge negative count rounds
        // to 0.
        QTest::newRow("round and trunc past any digit")
            << QStringList{}
            << "SELECT ROUND(15.79, 1e72), ROUND(15.79, 400), TRUNC(15.79, 3000000000), "
               "ROUND(15.79, -3000000000), ROUND(15.79, -1), TRUNC(-15.79, 1) FROM dual"
            << "15.79,15.79,15.79,0,20,-15.7";
        QTest::newRow("round halves away from zero")
            << QStringList{}
            << "SELECT ROUND(2.5), ROUND(-2.5), ROUND(1.005, 2), TRUNC(-2.5) FROM dual"
            << "3,-3,1.01,-2";
        QTest::newRow("add_months past the calendar")
            << QStringList{} << "SELECT ADD_MONTHS(hiredate, 1e30) FROM emp"
            << "error: ORA-01841";
        QTest::newRow("date plus days past the calendar")
            << QStringList{} << "SELECT hiredate + 1e10 FROM emp"
            << "error: ORA-01841";
        // 1e1 is 10, so the first ten rows come back in sample order.
        QTest::newRow("rownum exponent bound")
            << QStringList{} << "SELECT ename FROM emp WHERE ROWNUM <= 1e1"
            << "SMITH|ALLEN|WARD|JONES|MARTIN|BLAKE|CLARK|"
               "SCOTT|KING|TURNER";
        QTest::newRow("rownum fractional bound")
            << QStringList{} << "SELECT ename FROM emp WHERE ROWNUM < 2.5"
            << "SMITH|ALLEN";
        // No row number is at most .5, so the result is empty, shown as "".
        QTest::newRow("rownum below one")
            << QStringList{} << "SELECT ename FROM emp WHERE ROWNUM <= .5"
            << "";
        // Here a bound of 23 digits is not refused and still lets all 14 rows through.
        QTest::newRow("rownum huge bound")
            << QStringList{}
            << "SELECT COUNT(*) FROM (SELECT ename FROM emp WHERE ROWNUM <= "
               "12345678901234567890123)"
            << "14";
        // The sequence start value is refused with the message quoted here.
        QTest::newRow("sequence start past what is held")
            << QStringList{} << "CREATE SEQUENCE s START WITH 99999999999999999999999"
            << "error: A sequence number of 99999999999999999999999";
        // DDL run after uncommitted DML in the same session still reports 0.
        QTest::newRow("ddl after dml") << QStringList{"INSERT INTO bonus SELECT ename, job, sal, "
                                                      "comm FROM emp WHERE deptno = 10"}
                                       << "CREATE TABLE t (a NUMBER)"
                                       << "0";
        QTest::newRow("primary key null")
            << QStringList{} << "INSERT INTO emp (ename) VALUES ('X')"
            << "error: ORA-01400: cannot insert NULL into (\"SCOTT\".\"EMP\".\"EMPNO\")";
        QTest::newRow("primary key updated to null")
            << QStringList{} << "UPDATE emp SET empno = NULL WHERE empno = 7369"
            << "error: ORA-01407";
        // Keys that are entirely null never clash. A key with one null and one value clashes with
        // an equal one. Four rows stay after setup.
        const QStringList unique{
            "CREATE TABLE u (a NUMBER, b NUMBER, CONSTRAINT u_ab UNIQUE (a, b))",
            "INSERT INTO u VALUES (1, NULL)", "INSERT INTO u VALUES (NULL, NULL)",
            "INSERT INTO u VALUES (NULL, NULL)", "INSERT INTO u VALUES (2, NULL)"};
        QTest::newRow("unique key with a null twice") << unique << "INSERT INTO u VALUES (1, NULL)"
                                                      << "error: ORA-00001";
        QTest::newRow("unique key updated onto another")
            << unique << "UPDATE u SET a = 1 WHERE a = 2"
            << "error: ORA-00001";
        QTest::newRow("unique key all null twice") << unique << "SELECT COUNT(*) FROM u"
                                                   << "4";
        QTest::newRow("cast rounds") << QStringList{}
                                     << "SELECT CAST(12.7 AS INTEGER), CAST(2.5 AS NUMBER(3)), "
                                        "CAST('-2.45' AS NUMBER(5,1)) FROM dual"
                                     << "13,3,-2.5";
        QTest::newRow("cast past the precision")
            << QStringList{} << "SELECT CAST(1234 AS NUMBER(3)) FROM dual"
            << "error: ORA-01438";
        // || binds like + and -, left to right: 2+3||4 is "5"||4 = "54", and 1||2+3 is "12"+3 =
        // 15. A number turned into text has no leading 0, so 0.5 gives ".5".
        QTest::newRow("concatenation at the precedence of addition")
            << QStringList{} << "SELECT 2 + 3 || 4, 1 || 2 + 3, 2 * 3 || 'x', 0.5 || '' FROM dual"
            << "54,15,6x,.5";
        // A null operand of || is skipped. Concatenating only nulls gives null, shown as "(null)".
        QTest::newRow("concatenation of nulls")
            << QStringList{} << "SELECT 'a' || NULL || 'b', NULL || NULL FROM dual"
            << "ab,(null)";
        QTest::newRow("AS before a table alias") << QStringList{} << "SELECT e.ename FROM emp AS e"
                                                 << "error: ORA-00933";
        // A name of 129 bytes is one more than the 128 allowed.
        QTest::newRow("name over 128 bytes")
            << QStringList{} << "SELECT " + QString(129, 'x') + " FROM dual"
            << "error: ORA-00972";
        // Each level adds a 1500-character segment, so the path passes 4000 bytes within a few
        // levels of the hierarchy.
        QTest::newRow("path past 4000 bytes")
            << QStringList{}
            << "SELECT SYS_CONNECT_BY_PATH(RPAD('x', 1500, 'y'), '/') FROM emp "
               "START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr"
            << "error: ORA-01489";
        QTest::newRow("ambiguous column") << QStringList{} << "SELECT deptno FROM emp, dept"
                                          << "error: ORA-00918";
        QTest::newRow("union column counts")
            << QStringList{} << "SELECT 1, 2 FROM dual UNION SELECT 1 FROM dual"
            << "error: ORA-01789";
        QTest::newRow("aggregate in where")
            << QStringList{} << "SELECT ename FROM emp WHERE SUM(sal) > 1"
            << "error: ORA-00934";
        QTest::newRow("window function in where")
            << QStringList{} << "SELECT ename FROM emp WHERE ROW_NUMBER() OVER (ORDER BY sal) = 1"
            << "error: ORA-30483";
        QTest::newRow("date against its text")
            << QStringList{} << "SELECT ename FROM emp WHERE hiredate = '1981-02-20'"
            << "ALLEN";
        // Text in the DD-MON-YY and DD-MON-YYYY forms both compare against dates here.
        QTest::newRow("date against default format text")
            << QStringList{}
            << "SELECT COUNT(*) FROM emp WHERE hiredate > '01-JAN-1982' OR '31-DEC-80' >= hiredate"
            << "4";
        QTest::newRow("date between texts")
            << QStringList{}
            << "SELECT COUNT(*) FROM emp e WHERE e.hiredate BETWEEN '1981-01-01' AND '31-DEC-81'"
            << "10";
        // The copy keeps the source column types. Both NUMBER columns report length 22 and both
        // DATE columns report 7.
        QTest::newRow("copy keeps the column types")
            << QStringList{"CREATE TABLE e2 AS SELECT empno, ename, hiredate, sal * 2 AS pay, "
                           "hiredate + 1 AS next_day FROM emp"}
            << "SELECT column_name || ' ' || data_type || ' ' || data_length FROM user_tab_columns "
               "WHERE table_name = 'E2' ORDER BY column_id"
            << "EMPNO NUMBER 22|ENAME VARCHAR2 10|HIREDATE DATE 7|PAY NUMBER 22|NEXT_DAY DATE 7";
        // ename in the copy keeps the sample table's VARCHAR2(10), so 17 characters are refused.
        QTest::newRow("copy refuses a long name")
            << QStringList{"CREATE TABLE e2 AS SELECT empno, ename FROM emp"}
            << "INSERT INTO e2 VALUES (1, 'ABCDEFGHIJKLMNOPQ')"
            << "error: ORA-12899";
        QTest::newRow("copy of an unnamed expression")
            << QStringList{} << "CREATE TABLE e3 AS SELECT sal * 2 FROM emp"
            << "error: ORA-00998";
        QTest::newRow("cast to char pads")
            << QStringList{} << "SELECT LENGTH(CAST('ab' AS CHAR(5))) FROM dual"
            << "5";
        QTest::newRow("cast to a short char")
            << QStringList{} << "SELECT CAST('abcdef' AS CHAR(3)) FROM dual"
            << "error: ORA-25137";
        QTest::newRow("case of numbers and text")
            << QStringList{} << "SELECT CASE WHEN comm IS NULL THEN 0 ELSE 'x' END FROM emp"
            << "error: ORA-00932";
        QTest::newRow("alias in where")
            << QStringList{} << "SELECT sal * 12 annual FROM emp WHERE annual > 30000"
            << "error: ORA-00904: \"ANNUAL\": invalid identifier";
        // WHERE sees the column sal and not the alias. Only KING earns more than 4000, and the
        // alias shows 5000 × 2.
        QTest::newRow("alias that is a column")
            << QStringList{} << "SELECT sal * 2 sal FROM emp WHERE sal > 4000"
            << "10000";
        QTest::newRow("text column against a number")
            << QStringList{} << "SELECT ename FROM emp WHERE ename = 5"
            << "error: ORA-01722";
        // Against a number, the text '007' is converted and equals 7.
        QTest::newRow("digits in a text column against a number")
            << QStringList{"CREATE TABLE n3 (code VARCHAR2(5))", "INSERT INTO n3 VALUES ('007')"}
            << "SELECT code FROM n3 WHERE code = 7"
            << "007";
        const QStringList chars{"CREATE TABLE c3 (c CHAR(3), v VARCHAR2(3))",
                                "INSERT INTO c3 VALUES ('a', 'a')"};
        // CHAR pads with blanks, so 'a', 'a ' and the stored 'a  ' all compare equal. VARCHAR2
        // keeps the stored text as written.
        QTest::newRow("char compares blank-padded")
            << chars << "SELECT COUNT(*) FROM c3 WHERE c = 'a' AND 'a ' = c"
            << "1";
        QTest::newRow("varchar2 does not") << chars << "SELECT COUNT(*) FROM c3 WHERE v = 'a '"
                                           << "0";
        QTest::newRow("subquery of several rows compared")
            << QStringList{}
            << "SELECT ename FROM emp WHERE sal = (SELECT sal FROM emp WHERE deptno = 10)"
            << "error: ORA-01427";
        QTest::newRow("subquery of one row compared")
            << QStringList{}
            << "SELECT ename FROM emp e WHERE sal > (SELECT AVG(sal) FROM emp x WHERE x.deptno = "
               "e.deptno) AND deptno = (SELECT deptno FROM dept WHERE loc = 'NEW YORK') "
               "ORDER BY ename"
            << "KING";
        QTest::newRow("nvl of a number and text")
            << QStringList{} << "SELECT NVL(comm, 'none') FROM emp"
            << "error: ORA-01722";
        QTest::newRow("nvl of text and a number")
            << QStringList{} << "SELECT NVL(job, 0) FROM emp WHERE empno = 7839"
            << "PRESIDENT";
        // The last rows check that SQLite-only syntax and functions are refused with Oracle
        // errors.
        QTest::newRow("virtual table") << QStringList{} << "CREATE VIRTUAL TABLE vt USING fts5(a)"
                                       << "error: ORA-00900";
        QTest::newRow("sqlite function") << QStringList{} << "SELECT sqlite_version() FROM dual"
                                         << "error: ORA-00904: \"SQLITE_VERSION\"";
        QTest::newRow("file function") << QStringList{} << "SELECT writefile('x', 'y') FROM dual"
                                       << "error: ORA-00904: \"WRITEFILE\"";
        QTest::newRow("pragma table") << QStringList{} << "SELECT * FROM pragma_table_info('EMP')"
                                      << "error: ORA-00942";
    }
    void answers() {
        QFETCH(QStringList, setup);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        // Setup goes straight to execute. Its errors are not caught here, so a failing setup ends
        // the row instead of producing an answer to compare.
        for (const QString &statement : setup)
            session->execute(statement.toStdString());
        const QString got = answer(sql);
        if (expected.startsWith("error: "))
            QVERIFY2(got.startsWith("error: ") && got.contains(expected.mid(7)), qPrintable(got));
        else
            QCOMPARE(got, expected);
    }

    // A file that another program gave a virtual table still takes writes to its other tables,
    // and the virtual table can be dropped.
    void virtualTableLeavesOtherTablesWritable() {
        // The session is dropped before the file is opened directly through SQLite.
        session.reset();
        const std::string path = env.file("exact.db").toStdString();
        sqlite3 *db = nullptr;
        // The virtual table is created through the plain SQLite API, not through the session.
        QCOMPARE(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        QCOMPARE(
            sqlite3_exec(db, "CREATE VIRTUAL TABLE vt USING fts5(a)", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
        // The session is opened again on the same file as user scott.
        session = std::make_unique<EmbeddedSession>(path, "scott");
        QCOMPARE(session->execute("INSERT INTO dept VALUES (50, 'X', 'Y')"), 1);
        QCOMPARE(session->execute("UPDATE emp SET sal = sal + 1 WHERE empno = 7369"), 1);
        // 7369 has sal 800 in the sample data, so one added unit shows as 801.
        QCOMPARE(cells("SELECT sal FROM emp WHERE empno = 7369"), QString("801"));
        // The drop's result is not checked. The count of VT in user_tables that follows confirms
        // it is gone.
        session->execute("DROP TABLE vt");
        QCOMPARE(cells("SELECT COUNT(*) FROM user_tables WHERE table_name = 'VT'"), QString("0"));
    }
};

// The test class is declared in this .cpp file with Q_OBJECT, so the moc output for it is included
// at the end.
QTEST_MAIN(tst_exact_numbers)
#include "tst_exact_numbers.moc"
