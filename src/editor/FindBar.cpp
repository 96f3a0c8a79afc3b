/*
 * Builds the find bar's fields, option boxes and buttons, lays them out in three rows, and wires
 * them to the search functions, which act on the document of the SqlEditor it is given. Typing in
 * the find field, toggling an option, or any change to the document while the bar is visible marks
 * every match in the editor again and shows their count. Find Next and Find Previous move the
 * editor's cursor to the match found. Replace replaces the selection only when it is exactly a
 * match, while Replace All edits the document as one undoable step. An event filter on the fields
 * and controls catches Escape and F3 wherever the keyboard is in the bar.
 */
#include "FindBar.h"

#include "SqlEditor.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FindBar::FindBar(SqlEditor *editor, QWidget *parent) : QWidget(parent), editor_(editor) {
    setObjectName("FindBar");
    setAccessibleName("Find");
    // Each field is filtered by the bar itself, so Escape and F3 reach eventFilter before the line
    // edit handles them.
    const auto field = [this](const char *name, const char *accessible, const char *hint) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setAccessibleName(accessible);
        edit->setPlaceholderText(hint);
        edit->installEventFilter(this);
        return edit;
    };
    const auto button = [this](const char *name, const char *text, const char *tip) {
        auto *push = new QPushButton(text, this);
        push->setObjectName(name);
        push->setToolTip(tip);
        // No button becomes the default, so Return in a field triggers only that field's
        // returnPressed connection: Find Next in the find field, Replace in the replace field.
        push->setAutoDefault(false);
        return push;
    };
    const auto check = [this](const char *name, const char *text) {
        auto *box = new QCheckBox(text, this);
        box->setObjectName(name);
        return box;
    };
    txtFind = field("txtFind", "Find what", "Find");
    txtReplace = field("txtReplace", "Replace with", "Replace with");
    chkMatchCase = check("chkMatchCase", "Match &case");
    chkWholeWord = check("chkWholeWord", "&Whole word");
    chkRegularExpression = check("chkRegularExpression", "Regular e&xpression");
    cmdFindNext = button("cmdFindNext", "Find &Next", "Find the next match (F3)");
    cmdFindPrevious =
        button("cmdFindPrevious", "Find &Previous", "Find the previous match (Shift+F3)");
    cmdReplace = button("cmdReplace", "&Replace", "Replace this match and find the next");
    cmdReplaceAll = button("cmdReplaceAll", "Replace &All", "Replace every match");
    cmdClose = button("cmdCloseFind", "Close", "Close the find bar (Esc)");
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblFindStatus");
    lblStatus->setAccessibleName("Find status");

    // Three short rows rather than one long one: a tiled window is narrow.
    auto *findRow = new QHBoxLayout;
    // The find field is never narrower than sixteen 'n' characters of the bar's font.
    txtFind->setMinimumWidth(fontMetrics().horizontalAdvance(QString(16, QChar('n'))));
    findRow->addWidget(txtFind, 1);
    findRow->addWidget(cmdFindNext);
    findRow->addWidget(cmdFindPrevious);
    findRow->addWidget(cmdClose);
    auto *optionRow = new QHBoxLayout;
    optionRow->addWidget(chkMatchCase);
    optionRow->addWidget(chkWholeWord);
    optionRow->addWidget(chkRegularExpression);
    optionRow->addWidget(lblStatus, 1);
    // The replace field and its buttons live in one widget, so open can show or hide the whole row
    // with a single call.
    replaceRow_ = new QWidget(this);
    auto *replaceRow = new QHBoxLayout(replaceRow_);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    txtReplace->setParent(replaceRow_);
    cmdReplace->setParent(replaceRow_);
    cmdReplaceAll->setParent(replaceRow_);
    replaceRow->addWidget(txtReplace, 1);
    replaceRow->addWidget(cmdReplace);
    replaceRow->addWidget(cmdReplaceAll);
    replaceRow->addStretch(1);
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    rows->addLayout(findRow);
    rows->addLayout(optionRow);
    rows->addWidget(replaceRow_);

    // Escape and F3 work wherever the keyboard is in the bar.
    for (QWidget *control : std::initializer_list<QWidget *>{
             chkMatchCase, chkWholeWord, chkRegularExpression, cmdFindNext, cmdFindPrevious,
             cmdReplace, cmdReplaceAll, cmdClose})
        control->installEventFilter(this);
    connect(cmdFindNext, &QPushButton::clicked, this, &FindBar::findNext);
    connect(cmdFindPrevious, &QPushButton::clicked, this, &FindBar::findPrevious);
    connect(cmdReplace, &QPushButton::clicked, this, &FindBar::replaceOne);
    connect(cmdReplaceAll, &QPushButton::clicked, this, &FindBar::replaceEvery);
    connect(cmdClose, &QPushButton::clicked, this, &FindBar::close);
    connect(txtFind, &QLineEdit::returnPressed, this, &FindBar::findNext);
    connect(txtReplace, &QLineEdit::returnPressed, this, &FindBar::replaceOne);
    connect(txtFind, &QLineEdit::textChanged, this, &FindBar::markMatches);
    for (QCheckBox *box : {chkMatchCase, chkWholeWord, chkRegularExpression})
        connect(box, &QCheckBox::toggled, this, &FindBar::markMatches);
    // While the bar is hidden, an edit costs no search; open marks the matches afresh anyway.
    connect(editor_->document(), &QTextDocument::contentsChanged, this, [this] {
        if (isVisible())
            markMatches();
    });
    // The bar starts hidden; open is the way to show it.
    hide();
}

SearchOptions FindBar::options() const {
    return {chkMatchCase->isChecked(), chkWholeWord->isChecked(),
            chkRegularExpression->isChecked()};
}

void FindBar::open(bool withReplace) {
    const QString selected = editor_->textCursor().selectedText();
    // A selection spanning lines contains U+2029 in selectedText; it leaves the find field as it
    // was.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        txtFind->setText(selected);
    replaceRow_->setVisible(withReplace);
    show();
    // The window is told, so it can lay out the editor again around the bar.
    emit visibilityChanged(true);
    txtFind->setFocus();
    txtFind->selectAll();
    // Called directly, because setText emits textChanged only when the text differs and the marks
    // may be stale.
    markMatches();
}

void FindBar::close() {
    // The marks are cleared first, so none stay in the editor once the bar is gone.
    editor_->setSearchMarks({});
    hide();
    emit visibilityChanged(false);
    editor_->setFocus();
}

bool FindBar::findNext() {
    return find(false);
}

bool FindBar::findPrevious() {
    return find(true);
}

bool FindBar::find(bool backward) {
    // An invalid expression is reported here; findMatch itself would only return no match.
    if (const QString problem = patternProblem(txtFind->text(), options()); !problem.isEmpty()) {
        setStatus("Not a regular expression: " + problem);
        return false;
    }
    const SearchResult result =
        findMatch(editor_->document(), txtFind->text(), options(), editor_->textCursor(), backward);
    if (result.match.isNull()) {
        // An empty pattern clears the status instead of saying "Not found.".
        setStatus(txtFind->text().isEmpty() ? QString() : QStringLiteral("Not found."));
        return false;
    }
    editor_->setTextCursor(result.match);
    editor_->centerCursor();
    if (result.wrapped)
        setStatus(backward ? "Went round to the bottom." : "Went round to the top.");
    else
        setStatus({});
    return true;
}

void FindBar::replaceOne() {
    // The selection is replaced only when it is a match (the one found from its start); then
    // the next one is found.
    QTextCursor cursor = editor_->textCursor();
    if (cursor.hasSelection()) {
        // A cursor with no selection at the selection's start: findMatch searches forward from its
        // selectionEnd, which is that same start.
        QTextCursor start(editor_->document());
        start.setPosition(cursor.selectionStart());
        const QTextCursor match =
            findMatch(editor_->document(), txtFind->text(), options(), start, false).match;
        // The match must span the selection exactly; text selected by hand that is not a match, or
        // that only contains one, is left alone.
        if (!match.isNull() && match.selectionStart() == cursor.selectionStart() &&
            match.selectionEnd() == cursor.selectionEnd()) {
            cursor.insertText(
                replacementFor(match, txtFind->text(), txtReplace->text(), options()));
            editor_->setTextCursor(cursor);
        }
    }
    // Always runs, so the first press of Replace, with no match selected, only selects the first
    // match; after an insertion the cursor sits after the new text, so the replacement is not
    // searched again.
    findNext();
}

int FindBar::replaceEvery() {
    const int count =
        replaceAll(editor_->document(), txtFind->text(), txtReplace->text(), options());
    // Set after the edits, so it takes the place of the match count that the document's change may
    // have shown.
    setStatus(count == 1 ? QStringLiteral("1 replaced.") : QString("%1 replaced.").arg(count));
    return count;
}

void FindBar::markMatches() {
    if (const QString problem = patternProblem(txtFind->text(), options()); !problem.isEmpty()) {
        editor_->setSearchMarks({});
        setStatus("Not a regular expression: " + problem);
        return;
    }
    // allMatches' default cap applies, so at most 10,000 matches are marked and counted.
    const QList<QTextCursor> matches = allMatches(editor_->document(), txtFind->text(), options());
    editor_->setSearchMarks(matches);
    if (txtFind->text().isEmpty())
        setStatus({});
    else if (matches.isEmpty())
        setStatus("Not found.");
    else
        setStatus(matches.size() == 1 ? QStringLiteral("1 match")
                                      : QString("%1 matches").arg(matches.size()));
}

void FindBar::setStatus(const QString &text) {
    lblStatus->setText(text);
    // The accessible description carries the same text, so assistive tools can report the status
    // too.
    lblStatus->setAccessibleDescription(text);
}

// Installed on the two fields and on every check box and button, so these keys work wherever the
// bar's focus is; returning true keeps the key from that control.
bool FindBar::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->key() == Qt::Key_F3) {
            // Shift+F3 searches backward, F3 forward.
            find(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    // Every other event goes on to the control unchanged.
    return QWidget::eventFilter(watched, event);
}
