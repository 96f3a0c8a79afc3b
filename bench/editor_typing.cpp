// The SQL editor on big scripts: one key press in the middle of a script of 100 to 100,000 lines
// (it must not grow with the script), beside a bare QPlainTextEdit on the same script in the
// same run, and loading a 10 MB script until it shows.

#include "editor/SqlEditor.h"
#include "editor/SqlHighlighter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextBlock>
#include <cstdio>

namespace {

QString script(int lines) {
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QString("SELECT ename, sal FROM emp WHERE deptno = %1 AND job <> 'CLERK'; -- %1\n")
                    .arg(i);
    return text;
}

// The mean time of one key press (typing and deleting a letter) in the middle of the text.
double keyPress(QPlainTextEdit &editor, int lines) {
    editor.resize(800, 600);
    editor.show();
    editor.setPlainText(script(lines));
    if (auto *sql = qobject_cast<SqlEditor *>(&editor))
        sql->highlighter()->finish();
    QApplication::processEvents();
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(editor.document()->findBlockByNumber(lines / 2).position() + 10);
    editor.setTextCursor(cursor);
    editor.centerCursor();
    editor.setFocus();
    QApplication::processEvents();
    constexpr int kPresses = 200;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kPresses; ++i) {
        QTest::keyClick(&editor, i % 2 ? Qt::Key_Backspace : Qt::Key_X);
        QApplication::processEvents();
    }
    return clock.nsecsElapsed() / 1e6 / kPresses;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    for (int lines : {100, 1000, 10000, 100000}) {
        SqlEditor coloured;
        const double sql = keyPress(coloured, lines);
        SqlEditor plain;
        plain.highlighter()->setColouring(false);
        const double uncoloured = keyPress(plain, lines);
        QPlainTextEdit bare;
        const double reference = keyPress(bare, lines);
        // The editor does not wrap lines; a bare one set so shows what that costs alone.
        QPlainTextEdit bareNoWrap;
        bareNoWrap.setLineWrapMode(QPlainTextEdit::NoWrap);
        bareNoWrap.setFont(coloured.font());
        const double noWrap = keyPress(bareNoWrap, lines);
        std::printf("key press, %6d lines: editor %.3f ms (colouring off %.3f ms), bare "
                    "QPlainTextEdit %.3f ms (not wrapping, same font %.3f ms), ratio %.2f "
                    "(target < 1 ms, within 2x)\n",
                    lines, sql, uncoloured, reference, noWrap, sql / reference);
    }
    {
        // A comment opened at the top: every line below changes colour, in slices.
        SqlEditor editor;
        editor.resize(800, 600);
        editor.show();
        editor.setPlainText(script(10000));
        editor.highlighter()->finish();
        QElapsedTimer clock;
        clock.start();
        editor.moveCursor(QTextCursor::Start);
        editor.insertPlainText("/*");
        const double atOnce = clock.nsecsElapsed() / 1e6;
        editor.highlighter()->finish();
        std::printf("'/*' typed above 10,000 lines: %.1f ms at once, %.1f ms until all coloured\n",
                    atOnce, clock.nsecsElapsed() / 1e6);
    }
    {
        const QString big = script(140000); // about 10 MB
        SqlEditor editor;
        editor.resize(800, 600);
        editor.show();
        QElapsedTimer clock;
        clock.start();
        editor.setPlainText(big);
        QApplication::processEvents(); // the first paint
        const double shown = clock.nsecsElapsed() / 1e6;
        editor.highlighter()->finish();
        std::printf("load %.1f MB: shown after %.0f ms, all coloured after %.0f ms\n",
                    big.toUtf8().size() / 1e6, shown, clock.nsecsElapsed() / 1e6);
    }
    return 0;
}
