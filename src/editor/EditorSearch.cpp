/*
 * Builds one regular expression from the find bar's pattern and options and runs it over a
 * QTextDocument: findMatch takes one step and wraps round once, allMatches lists every match, and
 * replacementFor and replaceAll replace them. Plain text is escaped, so every search runs as a
 * regular expression. Each public search gives nothing for an empty pattern or for a user
 * expression that patternProblem rejects. findFrom is the one place a search happens, and it
 * treats a match of no characters as none.
 */
#include "EditorSearch.h"

#include <QRegularExpression>
#include <QTextDocument>

namespace {

QRegularExpression expressionFor(const QString &pattern, SearchOptions options) {
    QString text = options.regularExpression ? pattern : QRegularExpression::escape(pattern);
    // The non-capturing group keeps an alternation such as "a|b" inside both word boundaries and
    // leaves the user's group numbers unchanged.
    if (options.wholeWord)
        text = "\\b(?:" + text + ")\\b";
    return QRegularExpression(text, options.matchCase ? QRegularExpression::NoPatternOption
                                                      : QRegularExpression::CaseInsensitiveOption);
}

QTextCursor findFrom(QTextDocument *document, const QRegularExpression &expression, int position,
                     bool backward) {
    // The document sets the expression's letter case from these flags.
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (!(expression.patternOptions() & QRegularExpression::CaseInsensitiveOption))
        flags |= QTextDocument::FindCaseSensitively;
    QTextCursor found = document->find(expression, position, flags);
    // A match of no characters (x* say) would stand still: it is no match.
    if (!found.isNull() && !found.hasSelection())
        return {};
    return found;
}

} // namespace

QString patternProblem(const QString &pattern, SearchOptions options) {
    // Plain text never has a problem, since it is escaped before use.
    if (!options.regularExpression)
        return {};
    const QRegularExpression expression(pattern);
    return expression.isValid() ? QString() : expression.errorString();
}

SearchResult findMatch(QTextDocument *document, const QString &pattern, SearchOptions options,
                       const QTextCursor &from, bool backward) {
    if (pattern.isEmpty() || !patternProblem(pattern, options).isEmpty())
        return {};
    const QRegularExpression expression = expressionFor(pattern, options);
    // Forward from the selection's end and backward from its start, so the match already selected
    // is not found again.
    const int start = backward ? from.selectionStart() : from.selectionEnd();
    QTextCursor found = findFrom(document, expression, start, backward);
    if (!found.isNull())
        return {found, false};
    // Round the end once, from the other end of the document.
    found = findFrom(document, expression, backward ? document->characterCount() - 1 : 0, backward);
    return {found, !found.isNull()};
}

QList<QTextCursor> allMatches(QTextDocument *document, const QString &pattern,
                              SearchOptions options, int limit) {
    QList<QTextCursor> matches;
    if (pattern.isEmpty() || !patternProblem(pattern, options).isEmpty())
        return matches;
    const QRegularExpression expression = expressionFor(pattern, options);
    int position = 0;
    // Each search starts where the previous match ended, and empty matches are refused, so
    // position always advances and the loop ends.
    while (matches.size() < limit) {
        const QTextCursor found = findFrom(document, expression, position, false);
        if (found.isNull())
            break;
        matches.append(found);
        // Matches never overlap: "aa" in "aaaa" gives two, not three.
        position = found.selectionEnd();
    }
    return matches;
}

QString replacementFor(const QTextCursor &match, const QString &pattern, const QString &replacement,
                       SearchOptions options) {
    if (!options.regularExpression)
        return replacement;
    // The match again, on its own text, for its groups.
    const QRegularExpressionMatch groups =
        QRegularExpression("^(?:" + pattern + ")$", options.matchCase
                                                        ? QRegularExpression::NoPatternOption
                                                        : QRegularExpression::CaseInsensitiveOption)
            .match(match.selectedText());
    QString text;
    // Example: pattern "(\w+)@(\w+)" and replacement "\2 at \1" turn "ann@host" into "host at
    // ann".
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        if (c == '\\' && i + 1 < replacement.size()) {
            const QChar next = replacement[i + 1];
            // Only one digit is read, so "\1" through "\9" stand for groups; "\0", other escapes
            // and a trailing backslash are copied as they are.
            if (next.isDigit() && next != '0') {
                text += groups.captured(next.digitValue());
                ++i;
                continue;
            }
            // "\\" gives one backslash, so a literal backslash can come before a digit.
            if (next == '\\') {
                text += '\\';
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

int replaceAll(QTextDocument *document, const QString &pattern, const QString &replacement,
               SearchOptions options) {
    // INT_MAX lifts allMatches' default cap of 10,000, so every match is replaced.
    const QList<QTextCursor> matches = allMatches(document, pattern, options, INT_MAX);
    if (matches.isEmpty())
        return 0;
    // The texts first, then the edits from the last match to the first, by position: each
    // leaves the earlier matches where they are (a cursor would move with an insertion beside
    // it).
    QList<std::pair<std::pair<int, int>, QString>> edits;
    for (const QTextCursor &match : matches)
        edits.append({{match.selectionStart(), match.selectionEnd()},
                      replacementFor(match, pattern, replacement, options)});
    QTextCursor edit(document);
    // One edit block, so a single Undo takes back every replacement.
    edit.beginEditBlock();
    for (auto it = edits.crbegin(); it != edits.crend(); ++it) {
        edit.setPosition(it->first.first);
        edit.setPosition(it->first.second, QTextCursor::KeepAnchor);
        edit.insertText(it->second);
    }
    edit.endEditBlock();
    return static_cast<int>(matches.size());
}
