// Keyword colouring: which spans of a text get which colour, read back from the formats the
// highlighter gives each line, with colouring on and off.

#include "editor/SqlHighlighter.h"

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>
#include <cmath>

namespace {

// Colours are compared exactly with the highlighter's constants; any other colour falls back to
// its "#rrggbb" name, so an unexpected colour still shows up readably in a failed comparison.
QString colourName(const QColor &colour) {
    if (colour == SqlHighlighter::kBlue)
        return "blue";
    if (colour == SqlHighlighter::kGreen)
        return "green";
    if (colour == SqlHighlighter::kGrey)
        return "grey";
    if (colour == SqlHighlighter::kRed)
        return "red";
    if (colour == SqlHighlighter::kComment)
        return "comment";
    if (colour == SqlHighlighter::kLiteral)
        return "literal";
    return colour.name();
}

// Every coloured span of the document as "text:colour", in order.
QStringList spans(const QTextDocument &document) {
    // Spans come from each block's layout formats, read block by block, so a span covering two
    // lines appears as two entries, one per line, with its text cut out of that block by start and
    // length.
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            out << block.text().mid(range.start, range.length) + ":" +
                       colourName(range.format.foreground().color());
    return out;
}

// A document laid out as the editor lays out its text.
struct EditorDocument : QTextDocument {
    EditorDocument() { setDocumentLayout(new QPlainTextDocumentLayout(this)); }
};

// The highlighter is attached before the text is set so that it sees the whole text, and finish()
// is called before the formats are read, since colouring can still be pending after setPlainText
// (see the large-text test).
QStringList coloured(const QString &text, bool colouring = true) {
    EditorDocument document;
    SqlHighlighter highlighter(&document);
    highlighter.setColouring(colouring);
    document.setPlainText(text);
    highlighter.finish();
    return spans(document);
}

} // namespace

class tst_highlighter : public QObject {
    Q_OBJECT
private slots:
    // Text that gets no colour, such as names, numbers and "*", produces no span, so each list
    // holds only the coloured pieces.
    void spansByText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("keywords, case kept")
            << "select * from emp where a = 1"
            << QStringList{"select:blue", "from:blue", "where:blue", "=:grey"};
        QTest::newRow("at the end of a line and of the text")
            << "SELECT\nFROM" << QStringList{"SELECT:blue", "FROM:blue"};
        // None of these words gets a span, including words that contain a keyword, such as
        // "SELECTED" and "ORDERS".
        QTest::newRow("whole words only")
            << "FOR CANNOT BRAND color ORDERS SELECTED" << QStringList{};
        QTest::newRow("the four colours")
            << "CREATE TABLE t AS SELECT a FROM b WHERE x AND NOT y"
            << QStringList{"CREATE:green", "TABLE:red", "SELECT:blue", "FROM:blue",
                           "WHERE:blue",   "AND:grey",  "NOT:grey"};
        // GROUP and ORDER are coloured together with the BY after them, whatever white space lies
        // between; "desc" keeps its lower case.
        QTest::newRow("order by with any white space")
            << "GROUP\t BY a ORDER  BY b desc"
            << QStringList{"GROUP:blue", "BY:blue", "ORDER:blue", "BY:blue", "desc:blue"};
        QTest::newRow("order by over two lines")
            << "ORDER\n  BY x" << QStringList{"ORDER:blue", "BY:blue"};
        // BY comes before ORDER here rather than after it, so neither word is coloured.
        QTest::newRow("by alone") << "BY ORDER x" << QStringList{};
        QTest::newRow("inside a literal")
            << "SELECT 'from a = b' FROM t"
            << QStringList{"SELECT:blue", "'from a = b':literal", "FROM:blue"};
        QTest::newRow("inside a comment")
            << "-- select from\nSELECT /* where */ 1"
            << QStringList{"-- select from:comment", "SELECT:blue", "/* where */:comment"};
        QTest::newRow("comment over lines")
            << "/* select\nfrom */ where"
            << QStringList{"/* select:comment", "from */:comment", "where:blue"};
        QTest::newRow("literal over lines")
            << "'a\nselect' from" << QStringList{"'a:literal", "select':literal", "from:blue"};
        // A name in double quotes gets no span, so the quoted "from" stays uncoloured.
        QTest::newRow("quoted name")
            << "SELECT \"from\" FROM t" << QStringList{"SELECT:blue", "FROM:blue"};
        // Each comparison character is a span of its own: ">=" gives ">" and "=", "<>" gives "<"
        // and ">", and "!=" colours only the "=".
        QTest::newRow("comparisons")
            << "a >= 1 AND b <> 2 OR c != 3"
            << QStringList{">:grey", "=:grey", "AND:grey", "<:grey", ">:grey", "OR:grey", "=:grey"};
        // The spans are placed by character index in the block, so after the literal 'é' the span
        // for "FROM" still covers exactly "FROM"; "Straße" gets none.
        QTest::newRow("letters beyond ASCII keep their places")
            << "SELECT 'é' Straße FROM t" << QStringList{"SELECT:blue", "'é':literal", "FROM:blue"};
        QTest::newRow("tilde, backslash, brace are text")
            << "~ \\ { } select" << QStringList{"select:blue"};
    }
    // Every row is run twice, and with colouring off the same text gives no span at all.
    void spansByText() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(coloured(text), expected);
        QCOMPARE(coloured(text, false), QStringList{});
    }

    // The text is never changed, and switching colouring takes effect at once.
    void switchingRecoloursWithoutTouchingTheText() {
        EditorDocument document;
        SqlHighlighter highlighter(&document);
        document.setPlainText("select 1 from dual");
        highlighter.finish();
        QCOMPARE(spans(document), QStringList({"select:blue", "from:blue"}));
        // Each switch is followed by finish() before the formats are read, and the text is
        // compared at the end to show that recolouring never edits the document.
        highlighter.setColouring(false);
        highlighter.finish();
        QCOMPARE(spans(document), QStringList{});
        highlighter.setColouring(true);
        highlighter.finish();
        QCOMPARE(spans(document), QStringList({"select:blue", "from:blue"}));
        QCOMPARE(document.toPlainText(), QString("select 1 from dual"));
    }

    // On a dark background every colour is a lighter one, readable there (a contrast of at
    // least 4.5 to 1 against black, as text needs); on a light one the table's own colours.
    void darkBackgroundGetsLighterColours() {
        // highlightLine is called on one line, outside any document; value(0) yields an empty
        // format when nothing is coloured, so a missing span gives an invalid colour instead of a
        // crash.
        const auto colourOf = [](const QString &line) {
            QVector<QTextLayout::FormatRange> formats;
            SqlHighlighter::highlightLine(line, 0, false, QString(), true, formats);
            return formats.value(0).format.foreground().color();
        };
        // The relative luminance of sRGB: for #202020 each channel is 32/255 = 0.125, which
        // becomes about 0.0144, so the contrast test needs a colour of luminance at least 4.5 ×
        // 0.0644 - 0.05, about 0.24.
        const auto luminance = [](const QColor &c) {
            const auto channel = [](double v) {
                v /= 255.0;
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) +
                   0.0722 * channel(c.blue());
        };
        const QStringList lines = {"select", "create", "and", "table", "-- c", "'x'"};
        QList<QColor> light;
        for (const QString &line : lines)
            light << colourOf(line);
        QCOMPARE(light.value(0), SqlHighlighter::kBlue);
        QCOMPARE(light.value(4), SqlHighlighter::kComment);
        // The dark setting is static and so applies to every highlighter; it is switched back at
        // the end so that later tests see the light colours again.
        SqlHighlighter::setDarkBackground(true);
        for (int i = 0; i < lines.size(); ++i) {
            const QColor dark = colourOf(lines[i]);
            QVERIFY2(dark != light[i], qPrintable(lines[i]));
            // Against a near-black background (#202020).
            const double contrast =
                (luminance(dark) + 0.05) / (luminance(QColor(32, 32, 32)) + 0.05);
            QVERIFY2(contrast >= 4.5, qPrintable(lines[i] + " " + QString::number(contrast)));
        }
        SqlHighlighter::setDarkBackground(false);
        QCOMPARE(colourOf("select"), SqlHighlighter::kBlue);
    }

    // A change recolours the lines below it only as far as the state it hands down changes.
    void editsCarryTheirStateDownward() {
        EditorDocument document;
        SqlHighlighter highlighter(&document);
        document.setPlainText("select\nfrom\nwhere");
        highlighter.finish();
        QTextCursor cursor(&document);
        cursor.insertText("/* ");
        highlighter.finish();
        QCOMPARE(spans(document),
                 QStringList({"/* select:comment", "from:comment", "where:comment"}));
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(" */ and");
        highlighter.finish();
        QCOMPARE(spans(document), QStringList({"/* select:comment", "from:comment",
                                               "where */:comment", "and:grey"}));
        cursor.setPosition(0);
        cursor.deleteChar();
        cursor.deleteChar();
        highlighter.finish();
        QCOMPARE(spans(document), QStringList({"select:blue", "from:blue", "where:blue",
                                               "*:" + QColor(Qt::black).name(), "and:grey"})
                                      .filter(QRegularExpression(":(blue|grey)$")));
    }

    // ORDER and BY on two lines: an edit on either line recolours the pair.
    void orderByOverTwoLinesFollowsEdits() {
        EditorDocument document;
        SqlHighlighter highlighter(&document);
        document.setPlainText("select x from t order\nby x");
        highlighter.finish();
        const auto keywords = [&] {
            return spans(document).filter(QRegularExpression("^(order|by):"));
        };
        QCOMPARE(keywords(), QStringList({"order:blue", "by:blue"}));
        // The cursor starts at block 1; one step right puts it after "b", and the "y" there is
        // replaced with "z".
        QTextCursor cursor(document.findBlockByNumber(1)); // "by" becomes "bz": no pair
        cursor.setPosition(cursor.position() + 1);
        cursor.deleteChar();
        cursor.insertText("z");
        highlighter.finish();
        QCOMPARE(keywords(), QStringList());
        // Inserting "by " at the block's start makes the line "by bz x", so ORDER on the line
        // above pairs with BY again.
        cursor.setPosition(cursor.block().position()); // "by bz" pairs again
        cursor.insertText("by ");
        highlighter.finish();
        QCOMPARE(keywords(), QStringList({"order:blue", "by:blue"}));
        // Position 20 is the last "r" of "order" on the first line; deleting it leaves "orde", and
        // inserting "r" at the same place restores it.
        cursor.setPosition(document.findBlockByNumber(0).position() + 20); // "orde": no pair
        cursor.deleteChar();
        highlighter.finish();
        QCOMPARE(keywords(), QStringList());
        cursor.insertText("r");
        highlighter.finish();
        QCOMPARE(keywords(), QStringList({"order:blue", "by:blue"}));
    }

    // A literal in alternative quoting goes on over lines as Oracle reads it: its quotes and
    // semicolons are text, and only its own delimiter with a quote closes it.
    void alternativeQuoteAcrossLines() {
        EditorDocument document;
        SqlHighlighter highlighter(&document);
        // The delimiter is "{", so the quote in "it's" and the "]" and "''" on the second line do
        // not end the literal; only "}'" on the third line closes it.
        document.setPlainText("select q'{it's;\nstill ] '' text\n}' from dual");
        highlighter.finish();
        QCOMPARE(spans(document),
                 QStringList({"select:blue", "q'{it's;:literal", "still ] '' text:literal",
                              "}':literal", "from:blue"}));
    }

    // A script too large to colour at once is coloured in slices between events.
    void largeTextIsColouredInSlices() {
        // Fifty thousand lines are enough to make colouring run in slices, so busy() is already
        // true right after setPlainText.
        EditorDocument document;
        SqlHighlighter highlighter(&document);
        QString script;
        for (int i = 0; i < 50000; ++i)
            script += "SELECT a FROM t WHERE b = 'x';\n";
        document.setPlainText(script);
        QVERIFY(highlighter.busy());
        // QTRY keeps the event loop turning, which is when the slices run, for up to 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!highlighter.busy(), 60000);
        const QTextBlock last = document.findBlockByNumber(49999);
        // The last line is coloured too, with five spans: SELECT, FROM, WHERE, "=" and the literal
        // 'x'.
        QCOMPARE(last.layout()->formats().size(), 5);
    }
};

QTEST_MAIN(tst_highlighter)
#include "tst_highlighter.moc"
