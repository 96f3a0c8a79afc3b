// The editor's tools: find and replace (plain, whole word, case, regular expressions, going
// round), commenting lines in and out, indenting, going to a line and matching brackets; and the
// find bar as the user drives it with the keyboard.

#include "editor/Completion.h"
#include "editor/EditorSearch.h"
#include "editor/FindBar.h"
#include "editor/SqlEditor.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QtTest>

namespace {

// The text with [ and ] around the selection of the cursor.
QString marked(const QString &text, const QTextCursor &cursor) {
    if (cursor.isNull())
        return "none";
    QString out = text;
    out.insert(cursor.selectionEnd(), ']');
    out.insert(cursor.selectionStart(), '[');
    return out;
}

QTextCursor selecting(SqlEditor &editor, int start, int end) {
    QTextCursor cursor(editor.document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    return cursor;
}

} // namespace

// Each data function fills a table that QtTest runs through the test slot of the same name, one
// row at a time, and QFETCH reads the columns in by name.
class tst_editor_tools : public QObject {
    Q_OBJECT
private slots:
    // from is the cursor position the search starts at, and wrapped says whether the match was
    // reached only by going round past the end of the text, or past its start when searching
    // backward.
    void finding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("options"); // 1 case, 2 whole word, 4 regular expression
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("wrapped");
        // Without the case bit the first match is "EMP" at 7, even though the lower-case "emp"
        // comes later.
        QTest::newRow("plain, any case")
            << "select EMP from emp"
            << "emp" << 0 << 0 << false << "select [EMP] from emp" << false;
        QTest::newRow("match case") << "select EMP from emp"
                                    << "emp" << 1 << 0 << false << "select EMP from [emp]" << false;
        // The whole-word bit skips the "emp" at the start of "empno" and takes the one at 18.
        QTest::newRow("whole word")
            << "select empno from emp"
            << "emp" << 2 << 0 << false << "select empno from [emp]" << false;
        // From 6 the "emp" at 0 lies behind the cursor, so the next one is the "emp" inside
        // "emp2", at 11; without the whole-word bit a part of a word counts.
        QTest::newRow("a part of a word without whole word")
            << "emp, dept, emp2"
            << "emp" << 0 << 6 << false << "emp, dept, [emp]2" << false;
        // From 9 nothing follows, so the search goes round and finds the "emp" at 5, and wrapped
        // is true.
        QTest::newRow("goes round to the start")
            << "dept emp dept"
            << "emp" << 0 << 9 << false << "dept [emp] dept" << true;
        // Backward from 8 the nearest "emp" before the cursor is the one at 2, so no going round
        // is needed.
        QTest::newRow("backward") << "a emp b emp c"
                                  << "emp" << 0 << 8 << true << "a [emp] b emp c" << false;
        // Backward from 1 there is no "emp" before the cursor, so the search goes round from the
        // end and takes the last "emp", at 8.
        QTest::newRow("backward round the start")
            << "a emp b emp c"
            << "emp" << 0 << 1 << true << "a emp b [emp] c" << true;
        QTest::newRow("regular expression")
            << "x := 10; y := 200;"
            << "[0-9]{3}" << 4 << 0 << false << "x := 10; y := [200];" << false;
        QTest::newRow("regular characters taken literally")
            << "a.b axb"
            << "x" << 0 << 0 << false << "a.b a[x]b" << false;
        // If "." were a wildcard it would already match the "x" at 1; without the
        // regular-expression bit it matches only the dot at 5.
        QTest::newRow("dot is plain without regular expressions")
            << "axb a.b"
            << "." << 0 << 0 << false << "axb a[.]b" << false;
        QTest::newRow("non-ASCII, any case")
            << "SELECT 'Café' FROM dual"
            << "CAFÉ" << 0 << 0 << false << "SELECT '[Café]' FROM dual" << false;
        QTest::newRow("nothing") << "select 1"
                                 << "emp" << 0 << 0 << false << "none" << false;
        // "x*" matches the empty string at every position, and an empty match is reported as no
        // match rather than a zero-length selection.
        QTest::newRow("an empty match is none") << "abc"
                                                << "x*" << 4 << 0 << false << "none" << false;
        // An unbalanced "(" is not a valid expression, and the result is simply no match, with
        // nothing thrown.
        QTest::newRow("a bad expression finds nothing")
            << "a(b"
            << "(" << 4 << 0 << false << "none" << false;
    }
    // The search runs on a bare QTextDocument with no editor, so only findMatch itself is tested;
    // the three option bits are unpacked into the options braces in the order case, whole word,
    // regular expression.
    void finding() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(int, options);
        QFETCH(int, from);
        QFETCH(bool, backward);
        QFETCH(QString, found);
        QFETCH(bool, wrapped);
        QTextDocument document(text);
        QTextCursor cursor(&document);
        cursor.setPosition(from);
        const SearchResult result = findMatch(
            &document, pattern, {(options & 1) != 0, (options & 2) != 0, (options & 4) != 0},
            cursor, backward);
        QCOMPARE(marked(text, result.match), found);
        QCOMPARE(result.wrapped, wrapped);
    }

    // count is the number replaceAll returns, and it must match the number of replacements
    // actually made.
    void replacing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("count");
        QTest::newRow("every one") << "emp e, emp f"
                                   << "emp"
                                   << "dept" << 0 << "dept e, dept f" << 2;
        // Text that has just been inserted is not searched again: three "a"s each become "aa",
        // giving six, and the loop ends instead of growing forever.
        QTest::newRow("longer, overlapping the next") << "aaa"
                                                      << "a"
                                                      << "aa" << 0 << "aaaaaa" << 3;
        QTest::newRow("whole words only") << "emp empno emp"
                                          << "emp"
                                          << "x" << 2 << "x empno x" << 2;
        // With the regular-expression bit set, \1 and \2 in the replacement stand for the captured
        // groups, so "a=1" becomes "1=a".
        QTest::newRow("groups") << "a=1, b=2"
                                << "(\\w)=(\\d)"
                                << "\\2=\\1" << 4 << "1=a, 2=b" << 2;
        QTest::newRow("none") << "select 1"
                              << "emp"
                              << "x" << 0 << "select 1" << 0;
    }
    // Besides the text and the count, a single undo must bring back the whole original text, so
    // all the replacements are grouped into one edit block.
    void replacing() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(int, options);
        QFETCH(QString, result);
        QFETCH(int, count);
        QTextDocument document(text);
        QCOMPARE(replaceAll(&document, pattern, replacement,
                            {(options & 1) != 0, (options & 2) != 0, (options & 4) != 0}),
                 count);
        QCOMPARE(document.toPlainText(), result);
        // One step for Undo.
        if (count > 0) {
            document.undo();
            QCOMPARE(document.toPlainText(), text);
        }
    }

    // start and end set the selection, with the anchor at start; when they are equal there is only
    // a caret.
    void commentingLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("result");
        // A bare caret at 2, inside the first line, comments out just that line.
        QTest::newRow("the current line")
            << "select 1\nfrom dual" << 2 << 2 << "-- select 1\nfrom dual";
        QTest::newRow("two lines")
            << "select 1\nfrom dual" << 0 << 12 << "-- select 1\n-- from dual";
        QTest::newRow("blank lines in the selection stay") << "a\n\nb" << 0 << 4 << "-- a\n\n-- b";
        // "--b", with no space after the dashes, also counts as commented, and both prefixes are
        // removed.
        QTest::newRow("all commented: taken away") << "-- a\n--b" << 0 << 8 << "a\nb";
        // When only some of the lines are commented, every line gets a new "-- ", even one that
        // already has it.
        QTest::newRow("some commented: all get one") << "-- a\nb" << 0 << 6 << "-- -- a\n-- b";
        // End 4 is the first position of the "c" line, so that line holds none of the selection
        // and is left as it is.
        QTest::newRow("a selection ending at a line's start leaves that line")
            << "a\nb\nc" << 0 << 4 << "-- a\n-- b\nc";
    }
    // Undo straight after the toggle must restore the original text, so the toggle is a single
    // undo step.
    void commentingLines() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, result);
        SqlEditor editor;
        editor.setPlainText(text);
        selecting(editor, start, end);
        editor.toggleComment();
        QCOMPARE(editor.toPlainText(), result);
        editor.undo();
        QCOMPARE(editor.toPlainText(), text);
    }

    // Tab on a selection of several lines puts a tab before each line; the first Backtab removes
    // those tabs, and the second removes the two leading spaces of "  from t" while the other
    // lines have nothing left to remove.
    void indenting() {
        SqlEditor editor;
        editor.setPlainText("select a,\nb\n  from t");
        editor.setFocus();
        selecting(editor, 0, editor.toPlainText().size());
        QTest::keyClick(&editor, Qt::Key_Tab);
        QCOMPARE(editor.toPlainText(), QString("\tselect a,\n\tb\n\t  from t"));
        QTest::keyClick(&editor, Qt::Key_Backtab);
        QTest::keyClick(&editor, Qt::Key_Backtab);
        QCOMPARE(editor.toPlainText(), QString("select a,\nb\nfrom t"));
        // Without a selection of lines Tab types a tab.
        selecting(editor, 0, 0);
        // With a plain caret at 0, a tab character is inserted at the caret instead of indenting
        // lines.
        QTest::keyClick(&editor, Qt::Key_Tab);
        QCOMPARE(editor.toPlainText(), QString("\tselect a,\nb\nfrom t"));
    }

    void goingToALine() {
        SqlEditor editor;
        editor.setPlainText("a\nb\nc");
        QVERIFY(editor.goToLine(3));
        QCOMPARE(editor.textCursor().blockNumber(), 2);
        QVERIFY(!editor.goToLine(4));
        QVERIFY(!editor.goToLine(0));
        QCOMPARE(editor.textCursor().blockNumber(), 2);
    }

    // The line marked is the cursor's however the cursor got there: select all (as a new query
    // window does) puts it on the last line without moving it otherwise.
    void currentLineMarkFollowsTheCursor() {
        SqlEditor editor;
        editor.setPlainText("select 1\nfrom dual\n");
        // The mark for the current line is taken to be the first extra selection, so the test
        // depends on it staying first in the list.
        const auto markedLine = [&] {
            return editor.extraSelections().first().cursor.blockNumber();
        };
        QCOMPARE(markedLine(), 0);
        // Because the text ends in "\n" there are three blocks, and select all leaves the cursor
        // in the empty third block, number 2.
        editor.selectAll();
        QCOMPARE(editor.textCursor().blockNumber(), 2);
        QCOMPARE(markedLine(), 2);
        QVERIFY(editor.goToLine(2));
        QCOMPARE(markedLine(), 1);
    }

    // cursor is the caret position and partner is the position of the bracket that matches it, or
    // -1 for none; in "f(a, (b))" the brackets sit at 1, 5, 7 and 8.
    void matchingBrackets_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("partner");
        // A caret at 1 stands before "(" at 1, whose partner is the ")" at 8.
        QTest::newRow("before an opening one") << "f(a, (b))" << 1 << 8;
        // A caret at 9 stands after ")" at 8, whose partner is the "(" at 1.
        QTest::newRow("after a closing one") << "f(a, (b))" << 9 << 1;
        QTest::newRow("inner pair") << "f(a, (b))" << 5 << 7;
        // The closing ")" is the last character, at 12, two lines below the "(" at 0.
        QTest::newRow("over lines") << "(a,\n (b),\n c)" << 0 << 12;
        // The ")" inside the literal at 2 is skipped, so the match is the ")" at 7.
        QTest::newRow("brackets in literals do not count") << "(')', x)" << 0 << 7;
        QTest::newRow("in a comment: none") << "-- (x)\n" << 3 << -1;
        // The "(" at 0 has no partner because the only ")" closes the "(" at 1.
        QTest::newRow("unmatched") << "((a)" << 0 << -1;
        QTest::newRow("no bracket") << "select" << 2 << -1;
    }
    void matchingBrackets() {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, partner);
        SqlEditor editor;
        editor.setPlainText(text);
        selecting(editor, cursor, cursor);
        QCOMPARE(editor.matchingBracket(), partner);
    }

    // table is the upper-case table whose columns are offered, or empty when the word being
    // completed is a keyword or a table name; the known tables are EMP and DEPT.
    void completionContexts_data() {
        QTest::addColumn<QString>("text"); // | marks the cursor
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("table");
        QTest::newRow("a keyword begun") << "SEL|"
                                         << "SEL"
                                         << "";
        QTest::newRow("nothing typed") << "SELECT * FROM |"
                                       << ""
                                       << "";
        QTest::newRow("a table's columns") << "SELECT emp.| FROM emp"
                                           << ""
                                           << "EMP";
        // The alias "e" is resolved through "FROM emp e" to EMP, and the prefix is the "en" typed
        // after the dot.
        QTest::newRow("an alias") << "SELECT e.en| FROM emp e"
                                  << "en"
                                  << "EMP";
        QTest::newRow("an alias after AS") << "SELECT d.| FROM emp e JOIN dept AS d"
                                           << ""
                                           << "DEPT";
        QTest::newRow("the second of two") << "SELECT d.| FROM emp e, dept d"
                                           << ""
                                           << "DEPT";
        // The schema qualifier "scott." is dropped, and the alias x resolves to the table EMP.
        QTest::newRow("a schema's table") << "SELECT x.| FROM scott.emp x"
                                          << ""
                                          << "EMP";
        // "zz" is neither an alias nor a known table, yet it is still upper-cased and asked for as
        // a table.
        QTest::newRow("an unknown name is asked for as it is") << "SELECT zz.|"
                                                               << ""
                                                               << "ZZ";
        QTest::newRow("non-ASCII letters belong to the word") << "SELECT Stra|"
                                                              << "Stra"
                                                              << "";
    }
    void completionContexts() {
        QFETCH(QString, text);
        QFETCH(QString, prefix);
        QFETCH(QString, table);
        // Removing the '|' shifts nothing before it, so its index is the cursor position in the
        // cleaned text: in "SELECT e.en| FROM emp e" it is 11, and prefixStart is 11 - 2 = 9.
        const int at = static_cast<int>(text.indexOf('|'));
        const CompletionContext context =
            completionContext(QString(text).remove('|'), at, {"EMP", "DEPT"});
        QCOMPARE(context.prefix, prefix);
        QCOMPARE(context.table, table);
        QCOMPARE(context.prefixStart, at - static_cast<int>(prefix.size()));
    }

    void completionCandidatesByPrefix() {
        // The first callback supplies the table names and the second the columns of a given table;
        // only EMP has columns here.
        const CompletionNames names{
            [] {
                return QStringList{"EMP", "DEPT", "EMP_DEPT_V"};
            },
            [](const QString &table) {
                return table == "EMP" ? QStringList{"EMPNO", "ENAME", "SAL"} : QStringList{};
            }};
        // With no table the prefix is matched without regard to case against table names and
        // keywords, so "em" gives EMP and EMP_DEPT_V but not DEPT.
        QCOMPARE(completionCandidates({"em", 0, ""}, names), QStringList({"EMP", "EMP_DEPT_V"}));
        QCOMPARE(completionCandidates({"sel", 0, ""}, names), QStringList{"SELECT"});
        // With a table, only its columns are offered: "e" matches EMPNO and ENAME but not SAL.
        QCOMPARE(completionCandidates({"e", 0, "EMP"}, names), QStringList({"EMPNO", "ENAME"}));
        // DEPT has no columns, and no keywords are offered in their place, so the list is empty.
        QCOMPARE(completionCandidates({"", 0, "DEPT"}, names), QStringList{});
    }

    // In the editor: Ctrl+Space and "." show the list; Enter takes the first choice, in the
    // case the user types in; names that come later are offered when they come.
    void completingInTheEditor() {
        // The window is shown and made active so that key clicks reach a focused editor and the
        // popup can show; a platform that never activates it skips the test.
        QWidget window;
        auto *editor = new SqlEditor(&window);
        window.resize(600, 400);
        editor->resize(600, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            QSKIP("the platform gives no active window");
        editor->setFocus();
        QStringList columns; // not known at first
        editor->setCompletionNames(
            {[] {
                 return QStringList{"EMP", "DEPT"};
             },
             [&](const QString &table) { return table == "EMP" ? columns : QStringList{}; }});
        // Typing at caret 0 puts the text before " FROM emp e", so the alias e is already defined
        // when the dot is typed.
        editor->setPlainText(" FROM emp e");
        selecting(*editor, 0, 0);
        QTest::keyClicks(editor, "select e");
        QVERIFY(!editor->completer()->popup()->isVisible());
        QTest::keyClick(editor, Qt::Key_Period); // the columns are not known yet: nothing
        QVERIFY(!editor->completer()->popup()->isVisible());
        columns = {"EMPNO", "ENAME"};
        editor->refreshCompletion(); // they have come
        QTRY_VERIFY(editor->completer()->popup()->isVisible());
        QCOMPARE(editor->completer()->completionModel()->rowCount(), 2);
        // Down moves the choice from EMPNO to the second row, ENAME, and Return inserts it after
        // "e.".
        QTest::keyClick(editor->completer()->popup(), Qt::Key_Down);
        QTest::keyClick(editor->completer()->popup(), Qt::Key_Return);
        QCOMPARE(editor->toPlainText(), QString("select e.ENAME FROM emp e"));
        // A begun word in lower case gets the name in lower case.
        selecting(*editor, 6, 6);
        QTest::keyClicks(editor, " dep");
        QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
        QTRY_VERIFY(editor->completer()->popup()->isVisible());
        QTest::keyClick(editor->completer()->popup(), Qt::Key_Return);
        QCOMPARE(editor->toPlainText(), QString("select dept e.ENAME FROM emp e"));
    }

    // The bar as the user drives it: typed text marks matches, Enter and F3 move through them,
    // Replace All is one undoable step, Escape gives the editor the keyboard back.
    void findBarByKeyboard() {
        // The editor and the bar are children of one window, so they are shown and activated
        // together and focus can pass between them.
        QWidget window;
        auto *editor = new SqlEditor(&window);
        auto *bar = new FindBar(editor, &window);
        window.resize(800, 400);
        editor->setGeometry(0, 0, 800, 300);
        bar->setGeometry(0, 300, 800, 100);
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            QSKIP("the platform gives no active window");
        editor->setPlainText("select emp.ename\nfrom emp\nwhere emp.deptno = 10");
        selecting(*editor, 7, 10); // "emp": taken into the find field
        // In "select emp.ename\nfrom emp\nwhere emp.deptno = 10" the three "emp" start at 7, 22
        // and 32.
        bar->open(true);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->txtFind->text(), QString("emp"));
        QVERIFY(bar->txtFind->hasFocus());
        QCOMPARE(bar->lblStatus->text(), QString("3 matches"));
        QCOMPARE(editor->extraSelections().size(), 1 + 3); // the line and the matches
        // Return searches forward from the selection at 7 and selects the next match, at 22.
        QTest::keyClick(bar->txtFind, Qt::Key_Return);
        QCOMPARE(editor->textCursor().selectionStart(), 22); // the second "emp"
        // The first F3 goes to 32; the second finds nothing after it and goes round to 7, which
        // sets the status text.
        QTest::keyClick(bar->txtFind, Qt::Key_F3);
        QTest::keyClick(bar->txtFind, Qt::Key_F3);
        QCOMPARE(editor->textCursor().selectionStart(), 7);
        QCOMPARE(bar->lblStatus->text(), QString("Went round to the top."));
        // Shift+F3 searches backward from 7, goes round past the start and takes the last match,
        // at 32.
        QTest::keyClick(bar->txtFind, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(editor->textCursor().selectionStart(), 32);
        bar->txtReplace->setText("e");
        // The "emp" at 32 is the one selected, so it is replaced, and the two at 7 and 22 are
        // still there.
        bar->replaceOne(); // the selected match, then the next
        QCOMPARE(editor->toPlainText(), QString("select emp.ename\nfrom emp\nwhere e.deptno = 10"));
        // replaceEvery replaces the two that remain, at 7 and 22, and returns that count, which
        // also goes into the status text.
        QCOMPARE(bar->replaceEvery(), 2);
        QCOMPARE(bar->lblStatus->text(), QString("2 replaced."));
        QCOMPARE(editor->toPlainText(), QString("select e.ename\nfrom e\nwhere e.deptno = 10"));
        // One undo reverts both replacements of replaceEvery but not the earlier replaceOne, so
        // the last line keeps "e.deptno".
        editor->undo();
        QCOMPARE(editor->toPlainText(), QString("select emp.ename\nfrom emp\nwhere e.deptno = 10"));
        bar->chkRegularExpression->setChecked(true);
        // With regular expressions on, setting the text alone re-runs the search, and the invalid
        // "(" shows up in the status without any key being pressed.
        bar->txtFind->setText("(");
        QVERIFY(bar->lblStatus->text().startsWith("Not a regular expression: "));
        // After Escape only the current-line mark is left among the extra selections, so the match
        // marks are cleared when the bar closes.
        QTest::keyClick(bar->txtFind, Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QVERIFY(editor->hasFocus());
        QCOMPARE(editor->extraSelections().size(), 1);
    }
};

QTEST_MAIN(tst_editor_tools)
#include "tst_editor_tools.moc"
