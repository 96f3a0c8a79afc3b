// The editor lays out a line the user types on by itself: the geometry it gives must be the one
// Qt's own layout gives the same text, and a line grown past the widest must widen the room to
// scroll.

#include "editor/SqlEditor.h"
#include "editor/SqlHighlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

namespace {

struct LineShape {
    QRectF line;
    qreal natural = 0;
    QRectF block;
    bool operator==(const LineShape &) const = default;
};

LineShape shapeOf(QPlainTextEdit &editor, int blockNumber) {
    const QTextBlock block = editor.document()->findBlockByNumber(blockNumber);
    auto *layout = editor.document()->documentLayout();
    const QRectF box = layout->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineAt(0);
    return {line.rect(), line.naturalTextWidth(), box};
}

QList<LineShape> shapesOf(QPlainTextEdit &editor) {
    QList<LineShape> shapes;
    for (int n = 0; n < editor.document()->blockCount(); ++n)
        shapes << shapeOf(editor, n);
    return shapes;
}

// What Qt's own layout makes of the text now: every line's layout thrown away and made again.
QList<LineShape> laidOutAfresh(QPlainTextEdit &editor) {
    QTextDocument *doc = editor.document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        block.clearLayout();
    doc->markContentsDirty(0, doc->characterCount());
    return shapesOf(editor);
}

char *toString(const LineShape &s) {
    return qstrdup(QString("line %1,%2 %3x%4 natural %5 block %6x%7")
                       .arg(s.line.x())
                       .arg(s.line.y())
                       .arg(s.line.width())
                       .arg(s.line.height())
                       .arg(s.natural)
                       .arg(s.block.width())
                       .arg(s.block.height())
                       .toUtf8());
}

} // namespace

class tst_editor_layout : public QObject {
    Q_OBJECT
private slots:
    // Typing and deleting on the widest line, on a short one, with and without colours, and with
    // characters that draw wider or taller than plain letters.
    void typedLineLaidOutAsQtLaysItOut_data() {
        QTest::addColumn<bool>("colouring");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("deleted");
        QTest::newRow("widest line shrinks") << true << 1 << QString() << 3;
        QTest::newRow("widest line, letter and back") << true << 1 << QString("x") << 1;
        QTest::newRow("short line grows") << true << 2 << QString("abc") << 0;
        QTest::newRow("no colours, widest shrinks") << false << 1 << QString() << 5;
        QTest::newRow("tab and wide letters") << true << 0 << QString("\tЖ漢字") << 0;
        QTest::newRow("comment opened") << true << 2 << QString("/*") << 0;
    }
    void typedLineLaidOutAsQtLaysItOut() {
        QFETCH(bool, colouring);
        QFETCH(int, line);
        QFETCH(QString, typed);
        QFETCH(int, deleted);
        SqlEditor editor;
        editor.highlighter()->setColouring(colouring);
        editor.resize(500, 300);
        editor.show();
        editor.setPlainText("SELECT 1 FROM dual;\n"
                            "SELECT ename, sal, comm, deptno FROM emp WHERE sal > 1000;\n"
                            "-- short\n"
                            "x");
        editor.highlighter()->finish();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.viewport()->repaint(); // the lines laid out as the user sees them
        const QTextBlock block = editor.document()->findBlockByNumber(line);
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock);
        editor.setTextCursor(cursor);
        editor.setFocus();
        for (const QChar c : typed) { // as a keyboard sends it, letters beyond Latin-1 too
            QKeyEvent press(QEvent::KeyPress, c == '\t' ? Qt::Key_Tab : Qt::Key_unknown,
                            Qt::NoModifier, QString(c));
            QApplication::sendEvent(&editor, &press);
        }
        for (int i = 0; i < deleted; ++i)
            QTest::keyClick(&editor, Qt::Key_Backspace);
        // As the key presses left it, before any later colouring lays lines out again.
        const QList<LineShape> typedShapes = shapesOf(editor);
        QCOMPARE(typedShapes, laidOutAfresh(editor));
    }

    // Text put in place of a selection across a line break, with a break of its own at its end:
    // as many lines as before, but the next line's start changed too.
    void replacedAcrossALineBreak() {
        for (const bool colouring : {false, true}) {
            SqlEditor editor;
            editor.highlighter()->setColouring(colouring);
            editor.resize(400, 300);
            editor.show();
            editor.setPlainText("SELECT ename\nFROM emp\nWHERE sal > 1000");
            editor.highlighter()->finish();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            editor.viewport()->repaint();
            QTextCursor cursor(editor.document());
            cursor.setPosition(7); // "ename\nFROM" becomes "x\n"
            cursor.setPosition(17, QTextCursor::KeepAnchor);
            cursor.insertText("x\n");
            QCOMPARE(editor.toPlainText(), QString("SELECT x\n emp\nWHERE sal > 1000"));
            const QList<LineShape> shapes = shapesOf(editor);
            QCOMPARE(shapes, laidOutAfresh(editor));
        }
    }

    // A line typed past the widest gives the horizontal scroll bar room to reach its end.
    void lineGrownPastTheWidestWidensTheScrollRange() {
        SqlEditor editor;
        editor.resize(300, 200);
        editor.show();
        editor.setPlainText("SELECT 1 FROM dual;\nSELECT 2 FROM dual;");
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        const int before = editor.horizontalScrollBar()->maximum();
        QTextCursor cursor(editor.document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::EndOfBlock);
        editor.setTextCursor(cursor);
        QTest::keyClicks(&editor, QString(" -- a comment that runs well past the window's edge"));
        QTRY_VERIFY(editor.horizontalScrollBar()->maximum() > before);
        editor.horizontalScrollBar()->setValue(editor.horizontalScrollBar()->maximum());
        const QRect end = editor.cursorRect();
        QVERIFY2(end.right() <= editor.viewport()->width(),
                 "the end of the long line can be scrolled into view");
    }

    // The widest line cut short as the user types, the window drawn between key presses: once
    // typing pauses, the room to scroll fits the text again, as for the same text laid out
    // afresh.
    void widestLineShortenedGivesBackTheRoom() {
        SqlEditor editor;
        editor.resize(300, 200);
        editor.show();
        editor.setPlainText("SELECT 1 FROM dual;\n");
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.moveCursor(QTextCursor::End);
        const QString typed = "SELECT ename FROM emp -- a comment that runs past the edge";
        for (const QChar c : typed) {
            QTest::keyClick(&editor, c.toLatin1());
            QApplication::processEvents();
        }
        for (int i = 0; i < 37; ++i) {
            QTest::keyClick(&editor, Qt::Key_Backspace);
            QApplication::processEvents();
        }
        QCOMPARE(editor.toPlainText(), QString("SELECT 1 FROM dual;\nSELECT ename FROM emp"));
        SqlEditor fresh;
        fresh.resize(300, 200);
        fresh.show();
        fresh.setPlainText(editor.toPlainText());
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        QTRY_COMPARE(editor.horizontalScrollBar()->maximum(),
                     fresh.horizontalScrollBar()->maximum());
    }
};

QTEST_MAIN(tst_editor_layout)
#include "tst_editor_layout.moc"
