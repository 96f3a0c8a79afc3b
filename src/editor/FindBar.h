#pragma once

// The find bar under the SQL editor: find with match case, whole word and regular expression;
// Find Next (F3) and Find Previous (Shift+F3) going round the text with a note; every match
// marked in the editor; with its replace row, Replace and Replace All (one undoable step, the
// count said). Escape closes it and gives the editor back the keyboard.

#include "EditorSearch.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SqlEditor;

class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(SqlEditor *editor, QWidget *parent = nullptr);

    // Shows the bar (with its replace row when asked), the find field holding the editor's
    // selection when it is on one line, and focused.
    void open(bool withReplace);
    void close();
    // Moves to the next or previous match; false when there is none.
    bool findNext();
    bool findPrevious();
    // Replaces the selected match and moves to the next one.
    void replaceOne();
    int replaceEvery();

    SearchOptions options() const;

    QLineEdit *txtFind;
    QLineEdit *txtReplace;
    QCheckBox *chkMatchCase;
    QCheckBox *chkWholeWord;
    QCheckBox *chkRegularExpression;
    QPushButton *cmdFindNext;
    QPushButton *cmdFindPrevious;
    QPushButton *cmdReplace;
    QPushButton *cmdReplaceAll;
    QPushButton *cmdClose;
    // What the last step found: "3 of 12", "Went round to the top.", "Not found.".
    QLabel *lblStatus;

signals:
    // Shown or hidden: the window lays out its editor again.
    void visibilityChanged(bool visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool find(bool backward);
    void markMatches();
    void setStatus(const QString &text);

    SqlEditor *editor_;
    QWidget *replaceRow_;
};
