/*
 * Colours SQL in a QTextDocument line by line, storing in each block's userState the lexer state
 * the line leaves open plus a flag for a trailing ORDER or GROUP, with -1 meaning not yet
 * coloured. contentsChange widens a pending range held by two cursors, resume_ (where to go on)
 * and forcedTo_ (how far lines must be redone). work then colours lines within a time budget, and
 * a zero-interval single-shot timer carries the rest over between events. It stops early once a
 * line past the forced range ends in the same state as before. Formats are set directly on each
 * block's layout, and finish drains all pending work at once.
 */
#include "editor/SqlHighlighter.h"

#include "sql/SqlTokenizer.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <atomic>
#include <limits>
#include <strings.h>

using bm::sql::Lexeme;
using bm::sql::Lexer;
using bm::sql::TokenKind;

// The light-background colours; shownColour finds them by value to pick their dark-background
// variants.
const QColor SqlHighlighter::kBlue(0, 0, 255);
const QColor SqlHighlighter::kGreen(0, 174, 0);
const QColor SqlHighlighter::kGrey(128, 128, 128);
const QColor SqlHighlighter::kRed(255, 0, 0);
const QColor SqlHighlighter::kComment(96, 128, 96);
const QColor SqlHighlighter::kLiteral(128, 64, 0);

namespace {

// A change is coloured at once up to this much time; the rest follows between events.
constexpr qint64 kAtOnceNs = 15'000'000;
// The budget of each later slice, run from the timer.
constexpr qint64 kSliceNs = 10'000'000;

// The block state: the lexer state a line leaves open (16 bits), and whether it ends in ORDER
// or GROUP.
constexpr int kStateMask = 0xffff;
// A bit above the 16-bit lexer state, so a packed state stays non-negative and cannot be confused
// with -1, "not yet coloured".
constexpr int kOrderPending = 0x10000;

// colour points at one of the class constants, so shownColour can swap it on a dark background.
struct Keyword {
    const char *word;
    const QColor *colour;
};

// The keyword table. ORDER BY and GROUP BY are found as pairs of words.
const Keyword kKeywords[] = {
    {"SELECT", &SqlHighlighter::kBlue},   {"FROM", &SqlHighlighter::kBlue},
    {"WHERE", &SqlHighlighter::kBlue},    {"INSERT", &SqlHighlighter::kBlue},
    {"UPDATE", &SqlHighlighter::kBlue},   {"INTO", &SqlHighlighter::kBlue},
    {"DELETE", &SqlHighlighter::kBlue},   {"HAVING", &SqlHighlighter::kBlue},
    {"ASC", &SqlHighlighter::kBlue},      {"DESC", &SqlHighlighter::kBlue},
    {"CREATE", &SqlHighlighter::kGreen},  {"DROP", &SqlHighlighter::kGreen},
    {"REPLACE", &SqlHighlighter::kGreen}, {"AND", &SqlHighlighter::kGrey},
    {"OR", &SqlHighlighter::kGrey},       {"NOT", &SqlHighlighter::kGrey},
    {"TABLE", &SqlHighlighter::kRed},     {"VIEW", &SqlHighlighter::kRed},
    {"COLUMN", &SqlHighlighter::kRed},    {"INDEX", &SqlHighlighter::kRed},
    {"PACKAGE", &SqlHighlighter::kRed},   {"SYNONYM", &SqlHighlighter::kRed},
    {"TRIGGER", &SqlHighlighter::kRed},
};

// Case-insensitive, and the lengths must be equal, so "select" matches SELECT but "SELECTED" does
// not.
bool sameWord(std::string_view text, const char *word) {
    return text.size() == std::strlen(word) && strncasecmp(text.data(), word, text.size()) == 0;
}

// A linear search that takes the first match; ORDER, GROUP and BY are not in the table and get
// nullptr here.
const QColor *keywordColour(std::string_view word) {
    for (const Keyword &k : kKeywords)
        if (sameWord(word, k.word))
            return k.colour;
    return nullptr;
}

// Shared by every highlighter. Formats already set keep their colours until their lines are
// coloured again.
std::atomic<bool> darkBackground{false};

// On a dark background each colour of the table is shown as a lighter one of the same hue.
QColor shownColour(const QColor &colour) {
    // Colours outside the table, or any colour on a light background, come back unchanged.
    if (!darkBackground)
        return colour;
    static const std::pair<const QColor *, QColor> kDark[] = {
        {&SqlHighlighter::kBlue, QColor(120, 170, 255)},
        {&SqlHighlighter::kGreen, QColor(100, 220, 100)},
        {&SqlHighlighter::kGrey, QColor(170, 170, 170)},
        {&SqlHighlighter::kRed, QColor(255, 120, 120)},
        {&SqlHighlighter::kComment, QColor(140, 185, 140)},
        {&SqlHighlighter::kLiteral, QColor(230, 170, 100)}};
    for (const auto &[light, dark] : kDark)
        if (*light == colour)
            return dark;
    return colour;
}

QTextCharFormat coloured(const QColor &colour) {
    QTextCharFormat format;
    format.setForeground(shownColour(colour));
    return format;
}

// A Word token whose text is BY in any letter case.
bool isBy(std::string_view text, const Lexeme &l) {
    return l.kind == TokenKind::Word && sameWord(text.substr(l.offset, l.length), "BY");
}

// True when the first token of the line that is not white space is the word BY.
bool startsWithBy(const QString &line) {
    // The line is lexed from the lexer's fresh state, not from the state the line before it
    // leaves; an empty or all-blank line gives false.
    const QByteArray bytes = line.toUtf8();
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    Lexer lexer(text);
    for (Lexeme l; lexer.next(l);)
        if (l.kind != TokenKind::Space)
            return isBy(text, l);
    return false;
}

} // namespace

// Also accepts -1, "not yet coloured", which counts as state 0.
int SqlHighlighter::lexerStateOf(int blockState) {
    return std::max(0, blockState) & kStateMask;
}

// Only sets the flag; it recolours nothing by itself.
void SqlHighlighter::setDarkBackground(bool dark) {
    darkBackground = dark;
}

bool SqlHighlighter::darkBackgroundSet() {
    return darkBackground;
}

// The document owns the highlighter. The zero-interval single-shot timer runs one slice after the
// pending events, and rehighlight colours the whole text from the start.
SqlHighlighter::SqlHighlighter(QTextDocument *document)
    : QObject(document), document_(document), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, [this] { work(kSliceNs); });
    // A document reports its changes only once it has a layout; make sure it has one.
    document_->documentLayout();
    connect(document_, &QTextDocument::contentsChange, this, &SqlHighlighter::contentsChange);
    rehighlight();
}

// Lexes one line from startState and returns the state it ends in and whether its last non-blank
// token is ORDER or GROUP; formats are filled only when colouring is on.
SqlHighlighter::LineResult
SqlHighlighter::highlightLine(const QString &line, int startState, bool byFromPrevious,
                              const QString &nextLine, bool colouring,
                              QVector<QTextLayout::FormatRange> &formats) {
    formats.clear();
    const QByteArray bytes = line.toUtf8();
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Lexer offsets are in bytes; the formats are in characters of the line.
    std::vector<int> at;
    // Byte and character counts differ only when the line holds non-ASCII text. For "é=1", bytes
    // é(2)=1 map to at = {0,1,1,2,3}, so the '=' at byte 2 paints character 1.
    if (bytes.size() != line.size()) {
        at.resize(text.size() + 1);
        int unit = 0;
        for (std::size_t b = 0; b < text.size(); ++b) {
            at[b] = unit;
            const auto c = static_cast<unsigned char>(text[b]);
            // Continuation bytes map to the character after their own; a lead byte of 0xF0 or more
            // starts a four-byte sequence, which needs a surrogate pair.
            if ((c & 0xC0) != 0x80)
                unit += c >= 0xF0 ? 2 : 1; // beyond the BMP a character takes two units
        }
        // The end offset maps to the line's length, so a token that reaches the end of the line
        // keeps its full span.
        at[text.size()] = static_cast<int>(line.size());
    }
    const auto position = [&](std::size_t offset) {
        return at.empty() ? static_cast<int>(offset) : at[offset];
    };
    const auto paint = [&](std::size_t offset, std::size_t length, const QColor &colour) {
        const int start = position(offset);
        formats.append({start, position(offset + length) - start, coloured(colour)});
    };

    std::vector<Lexeme> tokens;
    Lexer lexer = Lexer::resume(text, startState & kStateMask);
    for (Lexeme l; lexer.next(l);)
        tokens.push_back(l);
    LineResult result;
    result.endState = lexer.savedState();

    bool first = true; // no token but white space before this one on the line
    // The index of a BY already coloured together with ORDER or GROUP on this line, so the lone-BY
    // rule skips it.
    std::size_t pairedBy = std::numeric_limits<std::size_t>::max();
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        const Lexeme &l = tokens[t];
        if (l.kind == TokenKind::Space)
            continue;
        const bool atStart = first;
        first = false;
        // Cleared by every non-blank token, so only an ORDER or GROUP that is the line's last
        // token leaves it set; a trailing comment clears it too.
        result.endsWithOrderOrGroup = false;
        if (!colouring)
            continue;
        switch (l.kind) {
        case TokenKind::Comment:
            paint(l.offset, l.length, kComment);
            break;
        case TokenKind::String:
            paint(l.offset, l.length, kLiteral);
            break;
        // Only the characters <, > and = are coloured: both characters of "<>", but only the '='
        // of "!=".
        case TokenKind::Operator:
            for (std::size_t k = 0; k < l.length; ++k) {
                const char c = text[l.offset + k];
                if (c == '<' || c == '>' || c == '=')
                    paint(l.offset + k, 1, kGrey);
            }
            break;
        case TokenKind::Word: {
            const std::string_view word = text.substr(l.offset, l.length);
            // "ORDER BY" on one line colours both words; "ORDER x" colours neither; a line-ending
            // ORDER is blue only if the next line opens with BY.
            if (sameWord(word, "ORDER") || sameWord(word, "GROUP")) {
                std::size_t next = t + 1;
                while (next < tokens.size() && tokens[next].kind == TokenKind::Space)
                    ++next;
                if (next < tokens.size()) {
                    if (isBy(text, tokens[next])) {
                        paint(l.offset, l.length, kBlue);
                        paint(tokens[next].offset, tokens[next].length, kBlue);
                        pairedBy = next;
                    }
                } else {
                    // The pair may go on to the next line: "any white space" between them.
                    result.endsWithOrderOrGroup = true;
                    if (startsWithBy(nextLine))
                        paint(l.offset, l.length, kBlue);
                }
            } else if (isBy(text, l)) {
                // A BY on its own is blue only as the first token of a line that follows one
                // ending in ORDER or GROUP, as in "ORDER" then "  by x".
                if (t != pairedBy && atStart && byFromPrevious)
                    paint(l.offset, l.length, kBlue);
            } else if (const QColor *colour = keywordColour(word)) {
                paint(l.offset, l.length, *colour);
            }
            break;
        }
        default:
            break;
        }
    }
    // The colouring loop skips to the next token before its switch when colouring is off, so the
    // last non-blank token is looked up here instead.
    if (!colouring) {
        // Still known without colouring, so that switching it on needs no second pass.
        std::size_t last = tokens.size();
        while (last > 0 && tokens[last - 1].kind == TokenKind::Space)
            --last;
        if (last > 0 && tokens[last - 1].kind == TokenKind::Word) {
            const std::string_view word =
                text.substr(tokens[last - 1].offset, tokens[last - 1].length);
            result.endsWithOrderOrGroup = sameWord(word, "ORDER") || sameWord(word, "GROUP");
        }
    }
    return result;
}

void SqlHighlighter::setColouring(bool on) {
    if (on == colouring_)
        return;
    colouring_ = on;
    rehighlight();
}

// Marking every line -1 makes each one count as uncoloured; the change then spans the whole
// document.
void SqlHighlighter::rehighlight() {
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
        block.setUserState(-1);
    contentsChange(0, 0, document_->characterCount());
}

// Work is pending for as long as resume_ holds a cursor.
bool SqlHighlighter::busy() const {
    return !resume_.isNull();
}

// Runs with no time limit, so every pending line is coloured before this returns.
void SqlHighlighter::finish() {
    while (busy())
        work(std::numeric_limits<qint64>::max());
}

// Only the position and the count of added characters are used; removed text has already left the
// document.
void SqlHighlighter::contentsChange(int position, int, int added) {
    QTextBlock first = document_->findBlock(position);
    // The line before may end in ORDER or GROUP, whose colour depends on this one (or not be
    // coloured yet).
    if (first.previous().isValid() &&
        (first.previous().userState() < 0 || (first.previous().userState() & kOrderPending)))
        first = first.previous();
    // The document's final character position is the highest a cursor can take.
    const int last = std::min(position + added, document_->characterCount() - 1);
    if (resume_.isNull()) {
        resume_ = QTextCursor(document_);
        // Text inserted right at resume_ stays after it, so that text is still coloured.
        resume_.setKeepPositionOnInsert(true);
        resume_.setPosition(first.position());
        forcedTo_ = QTextCursor(document_);
        forcedTo_.setPosition(std::max(0, last));
    } else {
        // With work already pending, the range only grows: it starts at the earlier line and is
        // forced to the later end.
        if (first.position() < resume_.position())
            resume_.setPosition(first.position());
        if (last > forcedTo_.position())
            forcedTo_.setPosition(last);
    }
    work(kAtOnceNs);
}

void SqlHighlighter::work(qint64 budgetNs) {
    if (resume_.isNull())
        return;
    QElapsedTimer clock;
    clock.start();
    QVector<QTextLayout::FormatRange> formats;
    QTextBlock block = document_->findBlock(resume_.position());
    while (block.isValid()) {
        const QTextBlock previous = block.previous();
        // A first line, or one whose previous line is still -1, starts from state 0 with no ORDER
        // or GROUP pending.
        const int before = previous.isValid() ? std::max(0, previous.userState()) : 0;
        const QTextBlock next = block.next();
        const LineResult line =
            highlightLine(block.text(), before & kStateMask, (before & kOrderPending) != 0,
                          next.isValid() ? next.text() : QString(), colouring_, formats);
        // Lexer state 3 with a trailing ORDER is stored as 0x10003.
        const int state = line.endState | (line.endsWithOrderOrGroup ? kOrderPending : 0);
        const int old = block.userState();
        // Formats are replaced, and the block marked dirty for layout and repaint, only when they
        // differ, so lines whose colours do not change are not redrawn.
        if (block.layout()->formats() != formats) {
            block.layout()->setFormats(formats);
            document_->markContentsDirty(block.position(), block.length());
        }
        block.setUserState(state);
        // Lines up to forcedTo_ are always done again, because their own text changed even when
        // their end state did not.
        const bool forced = block.position() <= forcedTo_.position();
        if (!forced && state == old)
            break; // the lines below see the same start as before
        block = next;
        // The budget is checked only after a whole line, and only when one remains, so each call
        // colours at least one line.
        if (block.isValid() && clock.nsecsElapsed() >= budgetNs) {
            resume_.setPosition(block.position());
            timer_->start();
            return;
        }
    }
    resume_ = QTextCursor();
    forcedTo_ = QTextCursor();
}
