#include "editor/SqlEditor.h"

#include "common/SelectTextOnFocus.h"
#include "editor/SqlHighlighter.h"

#include "sql/SqlTokenizer.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace {

// The editor's layout. When a line's colours change together with its text, the change reaches
// the layout as the whole line removed and added again; the plain layout adds the two lengths,
// takes the change to reach into the next line and repaints the whole view on every key press.
// A change that stays on one line is passed on as that line only, so only it is laid out and
// painted again.
class EditorLayout : public QPlainTextDocumentLayout {
public:
    explicit EditorLayout(QTextDocument *document)
        : QPlainTextDocumentLayout(document), lastLaidOut_(document) {
        // Once typing pauses, the line last laid out here is laid out the plain way, which
        // finds the widest line again if it was the widest and has shrunk: the room to scroll
        // fits the text again.
        widestCheck_.setSingleShot(true);
        widestCheck_.setInterval(200);
        QObject::connect(&widestCheck_, &QTimer::timeout, this, [this] {
            const QTextBlock block = lastLaidOut_.block();
            if (block.isValid())
                QPlainTextDocumentLayout::documentChanged(block.position(), 0, 1);
        });
    }

protected:
    void documentChanged(int from, int removed, int added) override {
        QTextDocument *doc = document();
        const int blocks = doc->blockCount();
        const bool sameLines = blocks == blockCount_;
        blockCount_ = blocks;
        // A change of colours alone (removed == added) keeps the plain path, which lays lines
        // out lazily: a whole script being coloured must not lay out every line at once.
        if (removed == added) {
            QPlainTextDocumentLayout::documentChanged(from, removed, added);
            return;
        }
        const QTextBlock block = doc->findBlock(from);
        heightChanged_ = false;
        if (sameLines && block.isValid() && layOutAlone(block, from + added))
            return;
        if (added > 0 && block == doc->findBlock(from + added - 1))
            QPlainTextDocumentLayout::documentChanged(from, 0, added);
        else
            QPlainTextDocumentLayout::documentChanged(from, removed, added);
        // A line laid out here that changed its height hides it from the plain layout, which
        // then sees no change of height: the lines below it move, so all is drawn again.
        if (heightChanged_)
            emit update();
    }

private:
    // Lays out the lines a change of text reaches, when it stays on one line or ends with the
    // one line break it put in place of the one it took out (the colours of a line changed
    // with its text reach here as the whole line, its break included). Taken only when each
    // line keeps its height and stays no wider than the widest line: the plain layout, when the
    // line changed was the widest, measures every line of the script again to find the new
    // widest, milliseconds a key press at 100,000 lines. Here the widest width is kept while
    // the user types, and looked for again once typing pauses.
    bool layOutAlone(const QTextBlock &block, int changeEnd) {
        const int lineEnd = block.position() + block.length();
        if (changeEnd > lineEnd)
            return false;
        // A break at the change's end may have been put in place of another: the next line is
        // then a new one, not laid out yet. One still laid out is the line it was (a line
        // recoloured with its text reaches here with its break), and is left as it is.
        const bool nextToo = changeEnd == lineEnd && block.next().isValid() &&
                             block.next().layout()->lineCount() != 1;
        if (!layOutLine(block) || (nextToo && !layOutLine(block.next())))
            return false; // the plain layout lays them out again
        emit updateBlock(block);
        if (nextToo)
            emit updateBlock(block.next());
        lastLaidOut_.setPosition(block.position());
        widestCheck_.start();
        return true;
    }

    // A line that does not wrap laid out as the plain layout lays it out, at the width and
    // position its layout had; false when it now needs more width or height.
    bool layOutLine(const QTextBlock &block) {
        QTextDocument *doc = document();
        QTextLayout *layout = block.layout();
        const QTextOption option = doc->defaultTextOption();
        if (!block.isVisible() || layout->lineCount() > 1 ||
            option.wrapMode() != QTextOption::NoWrap ||
            (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators))
            return false;
        qreal lineWidth = 0;
        QPointF position;
        std::optional<qreal> height; // known while the line is still laid out
        if (layout->lineCount() == 1) {
            height = blockBoundingRect(block).height();
            lineWidth = layout->lineAt(0).width();
            position = layout->lineAt(0).position();
        } else {
            // New colours took its line away: every line has the same width, and its first
            // line starts at the top of the line, beside the margin.
            QTextLine other = laidOutLine(block.previous());
            if (!other.isValid())
                other = laidOutLine(block.next());
            if (!other.isValid())
                return false;
            lineWidth = other.width();
            position = QPointF(other.position().x(), 0);
        }
        layout->setTextOption(option);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        if (line.isValid()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth);
            line.setPosition(position);
        }
        const bool more = layout->createLine().isValid();
        layout->endLayout();
        QTextBlock(block).setLineCount(line.isValid() ? 1 : 0); // a handle to the same line
        if (height && blockBoundingRect(block).height() != *height)
            heightChanged_ = true;
        return line.isValid() && !more && !heightChanged_ &&
               line.naturalTextWidth() + 2 * doc->documentMargin() <= documentSize().width();
    }

    static QTextLine laidOutLine(const QTextBlock &block) {
        if (!block.isValid() || !block.isVisible() || block.layout()->lineCount() != 1)
            return {};
        return block.layout()->lineAt(0);
    }

    QTextCursor lastLaidOut_; // follows the line through later edits
    QTimer widestCheck_;
    int blockCount_ = -1;
    bool heightChanged_ = false; // a line laid out here changed its height
};

// The margin beside the text that shows the line numbers.
class LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(SqlEditor *editor) : QWidget(editor), editor_(editor) {
        setObjectName("lineNumbers");
        setAccessibleName("Line numbers");
    }
    QSize sizeHint() const override { return {editor_->lineNumberWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent *event) override { editor_->paintLineNumbers(event); }

private:
    SqlEditor *editor_;
};

} // namespace

SqlEditor::SqlEditor(QWidget *parent)
    : QPlainTextEdit(parent), lineNumbers_(new LineNumberArea(this)) {
    document()->setDocumentLayout(new EditorLayout(document()));
    highlighter_ = new SqlHighlighter(document());
    SqlHighlighter::setDarkBackground(palette().color(QPalette::Base).lightness() < 128);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setTabStopDistance(4 * fontMetrics().horizontalAdvance(' '));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &SqlEditor::fitLineNumbers);
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (dy)
            lineNumbers_->scroll(0, dy);
        else
            lineNumbers_->update(0, rect.y(), lineNumbers_->width(), rect.height());
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &SqlEditor::markCurrentLine);
    // Select all moves the cursor to the end without saying the cursor moved.
    connect(this, &QPlainTextEdit::selectionChanged, this, &SqlEditor::markCurrentLine);
    completions_ = new QStringListModel(this);
    completer_ = new QCompleter(completions_, this);
    completer_->setWidget(this);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->popup()->setObjectName("lstCompletion");
    completer_->popup()->setAccessibleName("Completions");
    connect(completer_, qOverload<const QString &>(&QCompleter::activated), this,
            &SqlEditor::insertCompletion);
    fitLineNumbers();
    markCurrentLine();
}

void SqlEditor::fitLineNumbers() {
    // The margin and the numbers' own widget are always the same width: the text starts
    // where the numbers end, however many lines there are.
    setViewportMargins(lineNumberWidth(), 0, 0, 0);
    const QRect area = contentsRect();
    lineNumbers_->setGeometry(area.left(), area.top(), lineNumberWidth(), area.height());
}

void SqlEditor::clearText() {
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

int SqlEditor::lineNumberWidth() const {
    int digits = 1;
    for (int lines = std::max(1, blockCount()); lines >= 10; lines /= 10)
        ++digits;
    return 6 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 2);
}

void SqlEditor::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    fitLineNumbers();
}

void SqlEditor::focusInEvent(QFocusEvent *event) {
    QPlainTextEdit::focusInEvent(event);
    Select_Text_On_Focus(window(), this, event->reason());
}

void SqlEditor::paintLineNumbers(QPaintEvent *event) {
    QPainter painter(lineNumbers_);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int height = fontMetrics().height();
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible())
            painter.drawText(0, top, lineNumbers_->width() - 3, height, Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        top += qRound(blockBoundingRect(block).height());
        block = block.next();
    }
}

void SqlEditor::markCurrentLine() {
    showMarks();
}

void SqlEditor::setSearchMarks(const QList<QTextCursor> &matches) {
    searchMarks_ = matches;
    showMarks();
}

void SqlEditor::showMarks() {
    QList<QTextEdit::ExtraSelection> marks;
    QTextEdit::ExtraSelection line;
    QColor colour = palette().color(QPalette::Highlight);
    colour.setAlpha(28);
    line.format.setBackground(colour);
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = textCursor();
    line.cursor.clearSelection();
    marks.append(line);
    // Search matches in a see-through yellow, readable on light and dark backgrounds.
    for (const QTextCursor &match : searchMarks_) {
        QTextEdit::ExtraSelection mark;
        mark.format.setBackground(QColor(255, 200, 0, 110));
        mark.cursor = match;
        marks.append(mark);
    }
    // The bracket at the cursor and its partner.
    const int partner = matchingBracket();
    if (partner >= 0) {
        const int at = textCursor().position();
        const QChar here = document()->characterAt(at);
        const int own = (here == '(' || here == ')') ? at : at - 1;
        for (const int position : {own, partner}) {
            QTextEdit::ExtraSelection bracket;
            QColor match = palette().color(QPalette::Highlight);
            match.setAlpha(90);
            bracket.format.setBackground(match);
            bracket.format.setFontWeight(QFont::Bold);
            bracket.cursor = QTextCursor(document());
            bracket.cursor.setPosition(position);
            bracket.cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
            marks.append(bracket);
        }
    }
    setExtraSelections(marks);
}

QList<std::pair<int, bool>> SqlEditor::bracketsOf(const QTextBlock &block) const {
    QList<std::pair<int, bool>> brackets;
    const QString text = block.text();
    if (!text.contains('(') && !text.contains(')'))
        return brackets;
    const QTextBlock previous = block.previous();
    const int state = previous.isValid() ? SqlHighlighter::lexerStateOf(previous.userState()) : 0;
    const QByteArray bytes = text.toUtf8();
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    bm::sql::Lexer lexer = bm::sql::Lexer::resume(view, state);
    for (bm::sql::Lexeme l; lexer.next(l);) {
        if (l.kind != bm::sql::TokenKind::Operator || l.length != 1)
            continue;
        const char c = view[l.offset];
        if (c != '(' && c != ')')
            continue;
        const int column =
            bytes.size() == text.size()
                ? static_cast<int>(l.offset)
                : static_cast<int>(QString::fromUtf8(bytes.left(qsizetype(l.offset))).size());
        brackets.append({block.position() + column, c == '('});
    }
    return brackets;
}

int SqlEditor::matchingBracket() const {
    const int at = textCursor().position();
    // The bracket just after the cursor, else the one just before it; only one in code.
    for (const int own : {at, at - 1}) {
        if (own < 0)
            continue;
        const QTextBlock block = document()->findBlock(own);
        const QList<std::pair<int, bool>> here = bracketsOf(block);
        const auto found =
            std::find_if(here.begin(), here.end(), [own](const auto &b) { return b.first == own; });
        if (found == here.end())
            continue;
        const bool opens = found->second;
        int depth = 0;
        QTextBlock scan = block;
        // A few thousand lines either way: further than any statement a reader matches by eye.
        for (int lines = 0; scan.isValid() && lines < 5000; ++lines) {
            QList<std::pair<int, bool>> brackets = bracketsOf(scan);
            if (!opens)
                std::reverse(brackets.begin(), brackets.end());
            for (const auto &[position, opening] : brackets) {
                if (opens ? position < own : position > own)
                    continue;
                depth += opening == opens ? 1 : -1;
                if (depth == 0)
                    return position;
            }
            scan = opens ? scan.next() : scan.previous();
        }
        return -1;
    }
    return -1;
}

std::pair<QTextBlock, QTextBlock> SqlEditor::selectedLines() const {
    const QTextCursor cursor = textCursor();
    const QTextBlock first = document()->findBlock(cursor.selectionStart());
    QTextBlock last = document()->findBlock(cursor.selectionEnd());
    // A selection that ends at the start of a line does not take that line.
    if (cursor.hasSelection() && last != first && cursor.selectionEnd() == last.position())
        last = last.previous();
    return {first, last};
}

void SqlEditor::toggleComment() {
    const auto [first, last] = selectedLines();
    bool allCommented = true;
    bool anyText = false;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (!b.text().trimmed().isEmpty()) {
            anyText = true;
            allCommented = allCommented && b.text().startsWith("--");
        }
        if (b == last)
            break;
    }
    const bool remove = anyText && allCommented;
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        QTextCursor line(b);
        if (remove) {
            if (b.text().startsWith("--")) {
                const int length = b.text().startsWith("-- ") ? 3 : 2;
                line.setPosition(b.position() + length, QTextCursor::KeepAnchor);
                line.removeSelectedText();
            }
        } else if (!anyText || !b.text().trimmed().isEmpty()) {
            line.insertText("-- ");
        }
        if (b == last)
            break;
    }
    edit.endEditBlock();
}

void SqlEditor::indentLines(bool unindent) {
    const auto [first, last] = selectedLines();
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        QTextCursor line(b);
        if (!unindent) {
            line.insertText("\t");
        } else {
            const QString text = b.text();
            int take = 0;
            if (text.startsWith('\t'))
                take = 1;
            else
                while (take < 4 && take < text.size() && text[take] == ' ')
                    ++take;
            line.setPosition(b.position() + take, QTextCursor::KeepAnchor);
            line.removeSelectedText();
        }
        if (b == last)
            break;
    }
    edit.endEditBlock();
}

bool SqlEditor::goToLine(int line) {
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (line < 1 || !block.isValid())
        return false;
    setTextCursor(QTextCursor(block));
    centerCursor();
    return true;
}

void SqlEditor::changeEvent(QEvent *event) {
    QPlainTextEdit::changeEvent(event);
    // The desktop's palette changed: the colours follow its background.
    if (event->type() == QEvent::PaletteChange) {
        const bool dark = palette().color(QPalette::Base).lightness() < 128;
        if (dark != SqlHighlighter::darkBackgroundSet()) {
            SqlHighlighter::setDarkBackground(dark);
            highlighter_->rehighlight();
        }
        showMarks();
    }
}

void SqlEditor::complete() {
    const QString text = toPlainText();
    const int at = textCursor().position();
    shown_ = completionContext(text, at, names_.tables ? names_.tables() : QStringList());
    const QStringList candidates = completionCandidates(shown_, names_);
    if (candidates.isEmpty()) {
        completer_->popup()->hide();
        waitingAt_ = at; // the names may still come
        return;
    }
    waitingAt_ = -1;
    completions_->setStringList(candidates);
    QRect place = cursorRect();
    place.setWidth(std::max(200, completer_->popup()->sizeHintForColumn(0) +
                                     completer_->popup()->verticalScrollBar()->sizeHint().width()));
    completer_->popup()->setCurrentIndex(completions_->index(0));
    completer_->complete(place);
}

void SqlEditor::refreshCompletion() {
    if (completer_->popup()->isVisible() ||
        (waitingAt_ >= 0 && waitingAt_ == textCursor().position() && hasFocus()))
        complete();
}

void SqlEditor::insertCompletion(const QString &name) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(shown_.prefixStart);
    cursor.setPosition(textCursor().position(), QTextCursor::KeepAnchor);
    // Typed in lower case: the name follows the typing; otherwise as the dictionary has it.
    const bool lower = !shown_.prefix.isEmpty() && shown_.prefix == shown_.prefix.toLower();
    cursor.insertText(lower ? name.toLower() : name);
    setTextCursor(cursor);
}

void SqlEditor::keyPressEvent(QKeyEvent *event) {
    if (completer_->popup()->isVisible()) {
        // The list takes the keys that choose from it.
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            if (completer_->popup()->currentIndex().isValid()) {
                insertCompletion(completer_->popup()->currentIndex().data().toString());
                completer_->popup()->hide();
                return;
            }
            break;
        case Qt::Key_Escape:
            completer_->popup()->hide();
            return;
        default:
            break;
        }
    }
    if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::ControlModifier)) {
        complete();
        return;
    }
    const QTextCursor cursor = textCursor();
    const bool lines = cursor.hasSelection() && document()->findBlock(cursor.selectionStart()) !=
                                                    document()->findBlock(cursor.selectionEnd());
    // Tab on a selection of lines indents them; Shift+Tab unindents the selection or the line.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier && lines) {
        indentLines(false);
        return;
    }
    if (event->key() == Qt::Key_Backtab) {
        indentLines(true);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    // A "." after a name offers its columns; while the list shows, it follows the typing.
    if (event->text() == "." && textCursor().position() > 1 &&
        (document()->characterAt(textCursor().position() - 2).isLetterOrNumber() ||
         document()->characterAt(textCursor().position() - 2) == '_'))
        complete();
    else if (completer_->popup()->isVisible() && !event->text().isEmpty())
        complete();
}
