/*
 * Runs the Edit menu and toolbar commands against whichever control of the given query window
 * holds the keyboard focus. focusedControl accepts the focus widget only when it lies inside that
 * window, and onFocused picks one of three callbacks by the control's type. The text callbacks are
 * generic lambdas, so one body serves both plain and rich text edits. A null window, or focus
 * elsewhere, makes each command do nothing. The find, go-to-line, clear and comment commands skip
 * the focus test and go straight to the window's find bar or SQL editor.
 */
#include "EditCommands.h"
#include "common/Prompt.h"
#include "editor/FindBar.h"
#include "editor/SqlEditor.h"
#include "query/ResultGrid.h"
#include "query/frmQuery.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace {

// The control of the active query window that has the focus, or nullptr.
QWidget *focusedControl(frmQuery *query) {
    QWidget *focused = QApplication::focusWidget();
    // isAncestorOf keeps out focus held by other windows or panels; a null result makes every
    // qobject_cast in onFocused fail, so no callback runs.
    return query && focused && query->isAncestorOf(focused) ? focused : nullptr;
}

// Runs the action that fits the focused control's kind.
template <class Text, class Line, class Grid>
void onFocused(frmQuery *query, Text &&text, Line &&line, Grid &&grid) {
    QWidget *focused = focusedControl(query);
    // The text callback is instantiated once for QPlainTextEdit and once for QTextEdit; a focused
    // control of any other kind is ignored.
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
        text(plain);
    else if (auto *rich = qobject_cast<QTextEdit *>(focused))
        text(rich);
    else if (auto *edit = qobject_cast<QLineEdit *>(focused))
        line(edit);
    else if (auto *table = qobject_cast<ResultGrid *>(focused))
        grid(table);
}

template <class Edit> QString selectedText(Edit *edit) {
    // Reads the cursor's selection as plain text, so formatting in a rich pane is dropped and an
    // empty selection gives an empty string.
    return edit->textCursor().selection().toPlainText();
}

} // namespace

namespace EditCommands {

void copy(frmQuery *query) {
    onFocused(
        query, [](auto *edit) { QGuiApplication::clipboard()->setText(selectedText(edit)); },
        [](QLineEdit *edit) { QGuiApplication::clipboard()->setText(edit->selectedText()); },
        [](ResultGrid *grid) { grid->copySelection(); });
}

void cut(frmQuery *query) {
    onFocused(
        query,
        [](auto *edit) {
            QGuiApplication::clipboard()->setText(selectedText(edit));
            // The clipboard is set before this test, so Cut on a read-only pane behaves as Copy.
            if (!edit->isReadOnly())
                edit->textCursor().removeSelectedText();
        },
        [](QLineEdit *edit) {
            QGuiApplication::clipboard()->setText(edit->selectedText());
            if (!edit->isReadOnly())
                edit->del();
        },
        [](ResultGrid *grid) { grid->copySelection(); }); // the grid's cells cannot be removed
}

void paste(frmQuery *query) {
    onFocused(
        query, [](auto *edit) { edit->paste(); }, [](QLineEdit *edit) { edit->paste(); },
        [](ResultGrid *) {});
}

void selectAll(frmQuery *query) {
    onFocused(
        query, [](auto *edit) { edit->selectAll(); }, [](QLineEdit *edit) { edit->selectAll(); },
        [](ResultGrid *grid) { grid->selectEveryCell(); });
}

void undo(frmQuery *query) {
    onFocused(
        query,
        [](auto *edit) {
            // Asks the document rather than the widget, since that is where the undo stack of both
            // text edit kinds lives.
            if (edit->document()->isUndoAvailable())
                edit->undo();
        },
        [](QLineEdit *edit) {
            if (edit->isUndoAvailable())
                edit->undo();
        },
        [](ResultGrid *) {});
}

void clearWindow(frmQuery *query) {
    if (query)
        query->Clear_Window();
}

void find(frmQuery *query, bool withReplace) {
    if (query)
        query->findBar()->open(withReplace);
}

void findAgain(frmQuery *query, bool backward) {
    if (!query)
        return;
    FindBar *bar = query->findBar();
    // With no search text there is nothing to repeat, so the bar opens without its replace row for
    // the user to type some.
    if (bar->txtFind->text().isEmpty()) {
        bar->open(false);
        return;
    }
    if (backward)
        bar->findPrevious();
    else
        bar->findNext();
}

void goToLine(frmQuery *query, bm::Prompt &prompt) {
    if (!query)
        return;
    SqlEditor *editor = query->txtSQL;
    QInputDialog dialog(query);
    dialog.setObjectName("dlgGoToLine");
    dialog.setWindowTitle("Go to Line");
    dialog.setInputMode(QInputDialog::IntInput);
    // The range runs from 1 to blockCount; for example, a 40-line script allows 1 to 40.
    dialog.setLabelText(QString("Line number (1 to %1):").arg(editor->blockCount()));
    dialog.setIntRange(1, editor->blockCount());
    // blockNumber counts from zero, so a cursor in the third line gives 2 + 1 = 3 as the starting
    // value.
    dialog.setIntValue(editor->textCursor().blockNumber() + 1);
    // The prompt shows the dialog; any result but Accepted leaves the cursor where it was.
    if (prompt.showDialog(dialog) != QDialog::Accepted)
        return;
    editor->goToLine(dialog.intValue());
    // Focus goes back to the editor so typing continues at the new line.
    editor->setFocus();
}

void toggleComment(frmQuery *query) {
    if (query)
        query->txtSQL->toggleComment();
}

} // namespace EditCommands
