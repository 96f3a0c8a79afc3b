#pragma once

// The SQL editor of a query window: plain text in a monospaced font, line numbers in a margin,
// the current line marked, keyword colouring by SqlHighlighter, and Qt's own undo and redo.
// What the user types is kept exactly as typed.

#include "Completion.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <utility>

class QCompleter;
class QStringListModel;
class SqlHighlighter;

class SqlEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SqlEditor(QWidget *parent = nullptr);

    SqlHighlighter *highlighter() const { return highlighter_; }
    // Empties the editor as one step that Undo takes back.
    void clearText();

    // The margin's width for the current number of lines.
    int lineNumberWidth() const;
    void paintLineNumbers(QPaintEvent *event);
    // Sizes the line-number margin for the number of lines.
    void fitLineNumbers();

    // Marks these matches of a search (the find bar's), beside the current line.
    void setSearchMarks(const QList<QTextCursor> &matches);
    // Adds "-- " to the start of every line of the selection (the current line without one), or
    // takes it away when every line that holds text has it; one step for Undo.
    void toggleComment();
    // Indents (a tab) or unindents (a tab or up to four spaces) every line of the selection.
    void indentLines(bool unindent);
    // Puts the cursor at the start of the line (1 is the first); false when there is none.
    bool goToLine(int line);
    // The position of the bracket that matches the one at the cursor (just after or before
    // it), outside literals and comments; -1 when there is none.
    int matchingBracket() const;

    // Completion: the names it offers besides the keywords; Ctrl+Space, or a "." after a name,
    // shows what fits the word at the cursor.
    void setCompletionNames(CompletionNames names) { names_ = std::move(names); }
    void complete();
    // The names have changed (columns that were being fetched came): a completion that found
    // nothing at this place looks again.
    void refreshCompletion();
    QCompleter *completer() const { return completer_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void markCurrentLine();
    void showMarks();
    // The first and last lines of the selection (the cursor's line without one).
    std::pair<QTextBlock, QTextBlock> selectedLines() const;
    // The code brackets of a line: their positions in the document and whether each opens.
    QList<std::pair<int, bool>> bracketsOf(const QTextBlock &block) const;

    QList<QTextCursor> searchMarks_;
    CompletionNames names_;
    QCompleter *completer_;
    QStringListModel *completions_;
    CompletionContext shown_;
    int waitingAt_ = -1; // where a completion found nothing yet, -1: none waits
    void insertCompletion(const QString &name);

    QWidget *lineNumbers_;
    SqlHighlighter *highlighter_;
};
