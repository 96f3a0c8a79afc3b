// The result grid: a recordset shown in place, with its header row, hidden row numbers and
// column widths.

#include "TestEnvironment.h"
#include "common/Twips.h"
#include "db/embedded/EmbeddedSession.h"
#include "query/QueryRunner.h"
#include "query/ResultExport.h"
#include "query/ResultGrid.h"
#include "query/ResultSort.h"
#include "query/frmQuery.h"
#include "settings/AppOptions.h"
#include "settings/NullDisplay.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Prints a workbook's sheet names and its first sheet's cells as JSON: for each row, each cell's
// reference with its type, value and number format.
const char *const kWorkbookReader = R"(
import json, sys, zipfile, xml.etree.ElementTree as ET
m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
z = zipfile.ZipFile(sys.argv[1])
sheets = [s.get('name') for s in ET.fromstring(z.read('xl/workbook.xml')).iter(m + 'sheet')]
styles = ET.fromstring(z.read('xl/styles.xml'))
codes = {n.get('numFmtId'): n.get('formatCode') for n in styles.iter(m + 'numFmt')}
xfs = [x.get('numFmtId') for x in styles.find(m + 'cellXfs')]
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    shared = [''.join(t.text or '' for t in si.iter(m + 't'))
              for si in ET.fromstring(z.read('xl/sharedStrings.xml')).iter(m + 'si')]
rows = []
for r in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter(m + 'row'):
    row = {}
    for c in r.iter(m + 'c'):
        t = c.get('t', 'n')
        if t == 'inlineStr':
            v = ''.join(x.text or '' for x in c.iter(m + 't'))
        elif t == 's':
            v = shared[int(c.find(m + 'v').text)]
        else:
            v = c.find(m + 'v').text
        row[c.get('r')] = [t, v, codes.get(xfs[int(c.get('s', '0'))], '')]
    rows.append(row)
print(json.dumps({'sheets': sheets, 'rows': rows}))
)";

class tst_result_grid : public QObject {
    Q_OBJECT
    TestEnvironment env;
    // One embedded session shared by every test function, opened in initTestCase; the tables made
    // there stay for all the tests that follow.
    std::unique_ptr<bm::db::EmbeddedSession> session;

    // Runs the SQL on the shared session and hands back the recordset, which
    // Load_Recordset_Into_Grid then takes.
    std::unique_ptr<bm::db::Recordset> query(const char *sql) { return session->query(sql, 0); }

private slots:
    // Runs once before all tests, not before each, so the table T it builds is shared by every
    // test function.
    void initTestCase() {
        AppOptions = {"Grid", 1, 0, "", 0, 1};
        // The database file goes in the test environment's folder, and "mode=rwc" opens it for
        // reading and writing, creating it when it is missing.
        session = std::make_unique<bm::db::EmbeddedSession>(
            "file:" + env.file("grid.db").toStdString() + "?mode=rwc", "SCOTT");
        session->execute("CREATE TABLE T (N INTEGER, NAME TEXT, NOTE TEXT)");
        // A recursive CTE makes 250 rows. NAME is NULL for every tenth N (10, 20, ...) and
        // otherwise is padded with two spaces on each side. NOTE is "x" except for N = 77 and 78,
        // which hold the two longest notes.
        session->execute("INSERT INTO T WITH c (n) AS (SELECT 1 FROM dual UNION ALL SELECT n + 1 "
                         "FROM c WHERE n < 250) SELECT n, CASE WHEN MOD(n, 10) = 0 THEN NULL ELSE "
                         "'  name ' || n || '  ' END, CASE n WHEN 77 THEN 'the longest note "
                         "of all' WHEN 78 THEN 'as long note as other' ELSE 'x' END FROM c");
    }

    void twoHundredFiftyRows() {
        frmQuery window;
        window.Load_Recordset_Into_Grid(query("SELECT * FROM T ORDER BY N"), window.grdResults);
        ResultGrid *grid = window.grdResults;
        // 251 rows means the heading row plus 250 data rows; 4 columns means a leading row-number
        // column plus the three fields.
        QCOMPARE(grid->Rows(), 251);
        QCOMPARE(grid->Cols(), 4);
        // The model has no heading row: model row 0 is grid row 1, while the column numbers are
        // the same in both.
        QCOMPARE(grid->model()->rowCount(), 250);
        QCOMPARE(grid->TextMatrix(0, 0), QString());
        QCOMPARE(grid->TextMatrix(0, 1), QString("N"));
        QCOMPARE(grid->TextMatrix(0, 2), QString("NAME"));
        QCOMPARE(grid->TextMatrix(1, 0), QString("1"));
        QCOMPARE(grid->TextMatrix(250, 0), QString("250"));
        QCOMPARE(grid->TextMatrix(1, 2), QString("  name 1  ")); // untrimmed
        // N = 10 gives a NULL name, which reads as empty text.
        QCOMPARE(grid->TextMatrix(10, 2), QString());            // null
        QCOMPARE(grid->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("NAME"));
        QCOMPARE(grid->model()->data(grid->model()->index(0, 2)).toString(), QString("  name 1  "));
    }

    void columnWidths() {
        frmQuery window;
        window.Load_Recordset_Into_Grid(query("SELECT * FROM T ORDER BY N"), window.grdResults);
        const QFontMetrics metrics(window.font());
        // Each width is the widest text's advance in the window font plus 400 twips of padding.
        const int extra = bm::twipsToPixels(400);
        ResultGrid *grid = window.grdResults;
        // Column 0 holds the row numbers, hidden with a width of 0.
        QCOMPARE(grid->ColWidth(0), 0);
        QVERIFY(grid->isColumnHidden(0));
        QCOMPARE(grid->ColWidth(1), metrics.horizontalAdvance("250") + extra);
        QCOMPARE(grid->ColWidth(2), metrics.horizontalAdvance("  name 249  ") + extra);
        // "the longest note of all" has 23 characters and beats the 21 of "as long note as other".
        QCOMPARE(grid->ColWidth(3), metrics.horizontalAdvance("the longest note of all") + extra);
        // A header longer than every value sizes its column.
        window.Load_Recordset_Into_Grid(query("SELECT 1 AS A_VERY_LONG_HEADING FROM T"),
                                        window.grdResults);
        QCOMPARE(grid->ColWidth(1), metrics.horizontalAdvance("A_VERY_LONG_HEADING") + extra);
    }

    void noRowsLeavesTheHeader() {
        frmQuery window;
        // No row matches, but the heading row and all four columns are still built from the
        // fields.
        window.Load_Recordset_Into_Grid(query("SELECT * FROM T WHERE N > 1000"), window.grdResults);
        QCOMPARE(window.grdResults->Rows(), 1);
        QCOMPARE(window.grdResults->Cols(), 4);
        QCOMPARE(window.grdResults->TextMatrix(0, 3), QString("NOTE"));
    }

    void noRecordsetLeavesTheGrid() {
        frmQuery window;
        window.Load_Recordset_Into_Grid(query("SELECT * FROM T"), window.grdEP);
        QCOMPARE(window.grdEP->Rows(), 251);
        // With no recordset the grid keeps what it held, still 251 rows.
        window.Load_Recordset_Into_Grid(nullptr, window.grdEP);
        QCOMPARE(window.grdEP->Rows(), 251);
    }

    void resetEmptiesToOneCell() {
        frmQuery window;
        window.Load_Recordset_Into_Grid(query("SELECT * FROM T"), window.grdResults);
        // Reset shrinks the grid to a single empty cell, not just an empty body.
        window.Reset();
        QCOMPARE(window.grdResults->Rows(), 1);
        QCOMPARE(window.grdResults->Cols(), 1);
        QCOMPARE(window.grdResults->TextMatrix(0, 0), QString());
        // Row 0 is the heading row, so with one column its text becomes the model's horizontal
        // heading for column 0.
        window.grdEP->grid()->setTextMatrix(0, 0, "Not available.");
        QCOMPARE(window.grdEP->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("Not available."));
    }

    void nonAsciiLongestByCharacters() {
        frmQuery window;
        // Each é is two bytes in UTF-8, so measuring bytes rather than characters would choose the
        // wrong value.
        window.Load_Recordset_Into_Grid(
            query("SELECT 'ééééé' AS V FROM dual UNION ALL SELECT 'abcdefg' FROM dual"),
            window.grdResults);
        const QFontMetrics metrics(window.font());
        // Ten bytes but five characters: the seven-character text is the longest.
        QCOMPARE(window.grdResults->ColWidth(1),
                 metrics.horizontalAdvance("abcdefg") + bm::twipsToPixels(400));
    }

    // A heading click sorts as Oracle's ORDER BY would: numbers by value, dates by date, text by
    // character code, NULLs last going up and first going down; a third click gives the order
    // the database returned; an arrow shows the order.
    void sortingByHeading() {
        // Made here rather than in initTestCase; the NULL row and the '' row give two NULLs in
        // column T.
        session->execute("CREATE TABLE MIXED (N NUMBER, T VARCHAR2(10), D DATE)");
        const char *rows[] = {"INSERT INTO MIXED VALUES (10, 'b', DATE '2020-01-02')",
                              "INSERT INTO MIXED VALUES (-2.5, 'B', DATE '1999-12-31')",
                              "INSERT INTO MIXED VALUES (NULL, NULL, NULL)",
                              "INSERT INTO MIXED VALUES (9.75, 'a', DATE '2020-01-01')",
                              "INSERT INTO MIXED VALUES (100, 'é', DATE '2021-06-30')",
                              "INSERT INTO MIXED VALUES (-10, '', DATE '1970-01-01')"};
        for (const char *row : rows)
            session->execute(row);
        frmQuery window;
        window.Load_Recordset_Into_Grid(query("SELECT * FROM MIXED"), window.grdResults);
        ResultGrid *grid = window.grdResults;
        // Collects a column's texts from grid row 1 down, marking NULL cells through isNull,
        // because their text would be empty.
        const auto column = [&](int col) {
            QStringList texts;
            for (int row = 1; row < grid->Rows(); ++row)
                texts << (grid->grid()->isNull(row, col) ? "NULL" : grid->TextMatrix(row, col));
            return texts;
        };
        const QStringList fetched = column(1);
        grid->headingClicked(1);
        QCOMPARE(column(1), QStringList({"-10", "-2.5", "9.75", "10", "100", "NULL"}));
        QVERIFY(grid->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        grid->headingClicked(1);
        QCOMPARE(column(1), QStringList({"NULL", "100", "10", "9.75", "-2.5", "-10"}));
        QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        grid->headingClicked(1);
        QCOMPARE(column(1), fetched);
        QVERIFY(!grid->horizontalHeader()->isSortIndicatorShown());
        // Text by character code: capitals before small letters, é after z. Oracle keeps ''
        // as NULL, so the empty text sorts with the NULLs.
        grid->headingClicked(2);
        QCOMPARE(column(2), QStringList({"B", "a", "b", "é", "NULL", "NULL"}));
        grid->headingClicked(3);
        QCOMPARE(column(3).first(), QString("1970-01-01 00:00:00"));
        // The NULL date sorts last going up, so index 4 holds the latest of the five dates.
        QCOMPARE(column(3).value(4), QString("2021-06-30 00:00:00"));
        // The other columns follow their rows.
        QCOMPARE(grid->TextMatrix(1, 1), QString("-10"));
    }

    // Numbers too long for the quick key sort by value with the rest.
    void sortingLongNumbers() {
        // Built by hand with one Numeric field, so the values reach the sort as stored, without a
        // query engine in between.
        bm::db::Recordset rows({{"N", bm::db::FieldType::Numeric}});
        for (const char *n : {"5", "1E+130", "-12345678901234567890123456789", "",
                              "0.000000000000000000001", "-7"}) {
            // An empty string in the list stands for a NULL cell.
            if (*n)
                rows.appendCell(0, n);
            else
                rows.appendNull(0);
            rows.endRow();
        }
        const auto texts = [&](SortDirection direction) {
            QStringList out;
            // Called with 6, the number of rows appended, and column 0; it returns row indexes in
            // sorted order.
            for (const std::uint32_t row : sortedRows(rows, 6, 0, direction)) {
                const auto cell = rows.cell(row, 0);
                // A NULL cell comes back empty and is shown as "NULL".
                out << (cell ? QString::fromUtf8(cell->data(), qsizetype(cell->size())) : "NULL");
            }
            return out;
        };
        // 1E+130 sorts above 5, and the 29-digit negative sorts below -7, so order is by value,
        // not by length or text.
        QCOMPARE(texts(SortDirection::Ascending),
                 QStringList({"-12345678901234567890123456789", "-7", "0.000000000000000000001",
                              "5", "1E+130", "NULL"}));
        QCOMPARE(texts(SortDirection::Descending),
                 QStringList({"NULL", "1E+130", "5", "0.000000000000000000001", "-7",
                              "-12345678901234567890123456789"}));
    }

    // Each row gives two number texts and the sign that compareNumberText(a, b) must return.
    void numbersCompareByValue_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // As text "100" would sort before "99"; by value it is larger.
        QTest::newRow("longer is larger") << "100"
                                          << "99" << 1;
        QTest::newRow("negatives reverse") << "-100"
                                           << "-99" << -1;
        // 0.5 is shorter than 0.45 but larger.
        QTest::newRow("fractions") << "0.5"
                                   << "0.45" << 1;
        // Trailing zeros and a minus sign on zero do not change the value, so both rows compare
        // equal.
        QTest::newRow("trailing zeros") << "1.50"
                                        << "1.5" << 0;
        QTest::newRow("minus zero") << "-0"
                                    << "0" << 0;
        // The two 38-digit numbers differ only in the last digit, which a double would lose.
        QTest::newRow("beyond a double's digits") << "12345678901234567890123456789012345678"
                                                  << "12345678901234567890123456789012345677" << 1;
        // A fraction written without its leading zero still compares by value: -0.25 is above
        // -0.3.
        QTest::newRow("Oracle's short fraction") << "-.25"
                                                 << "-0.3" << 1;
        QTest::newRow("with an exponent") << "1E+130"
                                          << "9.9E+129" << 1;
    }
    void numbersCompareByValue() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(compareNumberText(a.toStdString(), b.toStdString()), order);
        // Swapping the arguments must flip the sign, so the comparison is checked in both
        // directions.
        QCOMPARE(compareNumberText(b.toStdString(), a.toStdString()), -order);
    }

    // NULL shows as "(null)", muted, and reads as "null"; it copies as nothing, and an empty
    // text is never shown as NULL. Copy with Headings adds the heading line.
    void nullsAndCopying() {
        frmQuery window;
        window.Load_Recordset_Into_Grid(query("SELECT 1 AS A, NULL AS B, 'x' AS C FROM dual"),
                                        window.grdResults);
        ResultGrid *grid = window.grdResults;
        QAbstractItemModel *model = grid->model();
        // Model column 2 is B, the NULL: it shows the NULL text, reads "null" to assistive tools
        // and has its own foreground colour, which C lacks.
        QCOMPARE(model->data(model->index(0, 2)).toString(), QString("(null)"));
        QCOMPARE(model->data(model->index(0, 2), Qt::AccessibleTextRole).toString(),
                 QString("null"));
        QVERIFY(model->data(model->index(0, 2), Qt::ForegroundRole).isValid());
        QCOMPARE(model->data(model->index(0, 3)).toString(), QString("x"));
        QVERIFY(!model->data(model->index(0, 3), Qt::ForegroundRole).isValid());
        grid->selectEveryCell();
        // Cells are joined by tabs and rows end with a newline; the NULL copies as nothing between
        // two tabs.
        QCOMPARE(grid->selectionAsText(), QString("1\t\tx\n"));
        QCOMPARE(grid->selectionAsText(true), QString("A\tB\tC\n1\t\tx\n"));
        setNullDisplayText(QString()); // as View > Options sets it
        QCOMPARE(model->data(model->index(0, 2)).toString(), QString());
        setNullDisplayText("(null)");
    }

    // A 4000-character value does not make its column wider than about 60 characters; the
    // tooltip holds it whole.
    void longValuesAreCapped() {
        frmQuery window;
        window.Load_Recordset_Into_Grid(
            query("SELECT RPAD('x', 4000, 'y') AS V, 'short' AS S FROM dual"), window.grdResults);
        const QFontMetrics metrics(window.font());
        const int extra = bm::twipsToPixels(400);
        // The cap is the width of 60 'n' characters plus the usual 400 twips, while the short
        // column keeps its own width.
        QCOMPARE(window.grdResults->ColWidth(1),
                 metrics.horizontalAdvance(QString(60, QChar('n'))) + extra);
        QCOMPARE(window.grdResults->ColWidth(2), metrics.horizontalAdvance("short") + extra);
        // The tooltip carries the whole value, all 4000 characters, while the cell text is elided
        // on the right.
        QCOMPARE(window.grdResults->model()
                     ->data(window.grdResults->model()->index(0, 1), Qt::ToolTipRole)
                     .toString()
                     .size(),
                 4000);
        QCOMPARE(window.grdResults->textElideMode(), Qt::ElideRight);
    }

    // The pop-up menu's Copy as INSERT Statements: numbers bare, dates through TO_DATE, NULL,
    // quotes doubled, names that need it quoted.
    void copyAsInserts() {
        frmQuery window;
        // A result as an engine gives it, with a DATE column.
        auto rows = std::make_shared<bm::db::Recordset>(
            std::vector<bm::db::Field>{{"N", bm::db::FieldType::Numeric},
                                       {"Text", bm::db::FieldType::Text},
                                       {"E", bm::db::FieldType::Text},
                                       {"D", bm::db::FieldType::Date}});
        // One row: a number, a text with a quote, a NULL and a date.
        rows->appendCell(0, "7");
        rows->appendCell(1, "it's");
        rows->appendNull(2);
        rows->appendCell(3, "2020-02-29 00:00:00");
        rows->endRow();
        window.Load_Recordset_Into_Grid(rows, window.grdResults);
        window.grdResults->selectEveryCell();
        // The mixed-case name Text is quoted while the all-capital names stay bare; the quote in
        // it's is doubled, the NULL is written as NULL and the date goes through TO_DATE.
        QCOMPARE(window.grdResults->selectionAsInserts("T"),
                 QString("INSERT INTO T (N, \"Text\", E, D) VALUES (7, 'it''s', NULL, "
                         "TO_DATE('2020-02-29 00:00:00', 'YYYY-MM-DD HH24:MI:SS'));\n"));
        QStringList items;
        // Separators are skipped, so only the order of the menu's named actions is compared.
        for (QAction *action : window.grdResults->contextMenu()->actions())
            if (!action->isSeparator())
                items << action->text();
        QCOMPARE(items,
                 QStringList({"&Copy", "Copy with &Headings", "Copy as &INSERT Statements...",
                              "Select &All", "Sort &Ascending", "Sort &Descending",
                              "&Filter Rows...", "&Export Results..."}));
    }

    // Each export format, read back by a standard parser where there is one: Python's csv and
    // json modules.
    void exportFormats() {
        bm::db::Recordset rows({{"N", bm::db::FieldType::Numeric},
                                {"T", bm::db::FieldType::Text},
                                {"D", bm::db::FieldType::Date}});
        // A null pointer in any argument makes that cell NULL.
        const auto add = [&](const char *n, const char *t, const char *d) {
            n ? rows.appendCell(0, n) : rows.appendNull(0);
            t ? rows.appendCell(1, t) : rows.appendNull(1);
            d ? rows.appendCell(2, d) : rows.appendNull(2);
            rows.endRow();
        };
        // The rows carry the hard cases: a comma and quotes, a newline, a tab, a pipe and é, a
        // NULL, and a 29-digit number.
        add("1.5", "a, \"b\"", "2020-02-29 00:00:00");
        add(nullptr, "two\nlines\tand | bar é", nullptr);
        add("12345678901234567890123456789", nullptr, "1999-12-31 23:59:59");
        // Writes the rows in the format the name's extension picks and returns the path as UTF-8,
        // or an empty array if opening or exporting fails.
        const auto exported = [&](const QString &name, const QString &table = "T") {
            const QString path = env.file(name);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) ||
                !exportResult(rows, exportFormatOf(name), file, table))
                return QByteArray();
            file.close();
            return path.toUtf8();
        };
        QCOMPARE(exportFormatOf("x.JSON"), ExportFormat::Json);
        // An extension with no format of its own, such as .txt, gives CSV; the check on .JSON
        // shows case does not matter.
        QCOMPARE(exportFormatOf("x.txt"), ExportFormat::Csv);
        const QString python = QStandardPaths::findExecutable("python3");
        // Without python3 the rest of this function is skipped, since every read-back below needs
        // it.
        if (python.isEmpty())
            QSKIP("no python3 to read the files with");
        // Runs a Python program on the file, waits up to 20 seconds and parses what it printed as
        // JSON.
        const auto read = [&](const char *program, const QByteArray &path) {
            QProcess reader;
            reader.start(python, {"-c", program, QString::fromUtf8(path)});
            reader.waitForFinished(20000);
            return QJsonDocument::fromJson(reader.readAllStandardOutput());
        };
        const QJsonArray json =
            read("import json,sys; print(json.dumps(json.load(open(sys.argv[1], "
                 "encoding='utf-8'))))",
                 exported("r.json"))
                .array();
        QCOMPARE(json.size(), 3);
        QCOMPARE(json[0].toObject()["N"].toDouble(), 1.5); // a number, not a text
        QCOMPARE(json[0].toObject()["T"].toString(), QString("a, \"b\""));
        QVERIFY(json[1].toObject()["N"].isNull());
        QCOMPARE(json[1].toObject()["T"].toString(), QString("two\nlines\tand | bar é"));
        // The delimiter comes in as the second argument, so one reader serves both the CSV and the
        // TSV file.
        const char *csvReader =
            "import csv,json,sys; print(json.dumps(list(csv.reader(open("
            "sys.argv[1], newline='', encoding='utf-8'), delimiter=sys.argv[2]))))";
        for (const auto &[name, delimiter] :
             {std::pair<QString, QString>{"r.csv", ","}, {"r.tsv", "\t"}}) {
            QProcess reader;
            reader.start(python, {"-c", csvReader, QString::fromUtf8(exported(name)), delimiter});
            reader.waitForFinished(20000);
            const QJsonArray table =
                QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
            // Row 0 is the heading row, so a heading and three data rows give at least 4.
            QVERIFY2(table.size() >= 4, qPrintable(name));
            QCOMPARE(table[0].toArray()[1].toString(), QString("T"));
            // The embedded newline and tab survive because the field is quoted.
            QCOMPARE(table[2].toArray()[1].toString(), QString("two\nlines\tand | bar é"));
            QCOMPARE(table[3].toArray()[0].toString(), QString("12345678901234567890123456789"));
        }
        // The workbook, read as a spreadsheet program reads it: the zip's XML parts.
        const QString workbook = env.file("r.xlsx");
        // An empty reason means the export succeeded.
        QCOMPARE(exportResultToFile(rows, exportFormatOf(workbook), workbook), QString());
        // kWorkbookReader gives each row as an object keyed by cell reference, each cell holding
        // its type, value and number format.
        const QJsonObject book = read(kWorkbookReader, workbook.toUtf8()).object();
        QCOMPARE(book["sheets"].toArray(), QJsonArray({"Result 1"}));
        const QJsonArray cells = book["rows"].toArray();
        // A heading row plus three data rows.
        QCOMPARE(cells.size(), 4);
        const auto cell = [&](int row, const char *ref) {
            return cells[row].toObject()[ref].toArray();
        };
        // Headings are inline strings with no number format.
        QCOMPARE(cell(0, "C1"), QJsonArray({"inlineStr", "D", ""}));
        QCOMPARE(cell(1, "A2"), QJsonArray({"n", "1.5", ""}));
        QCOMPARE(cell(1, "B2")[1].toString(), QString("a, \"b\""));
        // Dates are day numbers from 1900 with a date format: 2020-02-29 is day 43890.
        QCOMPARE(cell(1, "C2"), QJsonArray({"n", "43890", "yyyy-mm-dd"}));
        // The NULL in the second data row is left out entirely rather than written as an empty
        // cell.
        QVERIFY(!cells[2].toObject().contains("A3")); // NULL: no cell
        QCOMPARE(cell(2, "B3")[1].toString(), QString("two\nlines\tand | bar é"));
        // 29 digits are more than a worksheet number holds: kept as text, every digit.
        QCOMPARE(cell(3, "A4"), QJsonArray({"inlineStr", "12345678901234567890123456789", ""}));
        QCOMPARE(cell(3, "C4")[2].toString(), QString("yyyy-mm-dd hh:mm:ss"));
        // 1999-12-31 is day 36525, and 23:59:59 is 86399 of the day's 86400 seconds, so the value
        // is 36525 plus that fraction.
        QVERIFY(qAbs(cell(3, "C4")[1].toString().toDouble() - (36525 + 86399 / 86400.0)) < 1e-9);

        // The table name it's is written in double quotes, with the single quote kept inside.
        QFile sql(QString::fromUtf8(exported("r.sql", "it's")));
        QVERIFY(sql.open(QIODevice::ReadOnly));
        // Statements are split on ";\n", so each one appears without its terminator.
        const QStringList statements = QString::fromUtf8(sql.readAll()).split(";\n");
        QCOMPARE(statements.value(0),
                 QString("INSERT INTO \"it's\" (N, T, D) VALUES (1.5, 'a, \"b\"', "
                         "TO_DATE('2020-02-29 00:00:00', 'YYYY-MM-DD HH24:MI:SS'))"));
        QVERIFY(statements.value(1).contains("(NULL, 'two"));
        QFile markdown(QString::fromUtf8(exported("r.md")));
        QVERIFY(markdown.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(markdown.readAll()).split('\n');
        QCOMPARE(lines.value(0), QString("| N | T | D |"));
        // The numeric column N is right-aligned with "---:", and the other columns are not.
        QCOMPARE(lines.value(1), QString("| ---: | --- | --- |"));
        // The NULLs are empty cells; the newline becomes <br> and the pipe is escaped as \|, while
        // the tab stays as it is.
        QCOMPARE(lines.value(3), QString("|  | two<br>lines\tand \\| bar é |  |"));
    }

    // A value longer than a worksheet cell holds fails the export with the reason, and the
    // file there before stays as it was, with no part file left beside it.
    void workbookRefusesWhatItCannotHold() {
        bm::db::Recordset rows({{"NOTE", bm::db::FieldType::Text}});
        // 40000 characters, more than the 32767 a worksheet cell holds.
        rows.appendCell(0, std::string(40000, 'x'));
        rows.endRow();
        QTemporaryDir folder;
        const QString path = folder.filePath("kept.xlsx");
        // A file already at the target path, whose content must survive the failed export.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        const QString reason = exportResultToFile(rows, ExportFormat::Xlsx, path);
        // The reason names both the limit and the column, NOTE, that broke it.
        QVERIFY2(reason.contains("32767") && reason.contains("NOTE"), qPrintable(reason));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier"));
        // The folder holds only the original file, so no partly written file is left behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"kept.xlsx"});
    }
};

// Supplies main() for this test class; the .moc include builds the code for the Q_OBJECT class
// declared in this file.
QTEST_MAIN(tst_result_grid)
#include "tst_result_grid.moc"
