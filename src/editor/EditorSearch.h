#pragma once

// Finding and replacing text in a document: plain text or a regular expression, with or without
// letter case, whole words only. Used by the editor's find bar.

#include <QString>
#include <QTextCursor>

class QTextDocument;

struct SearchOptions {
    bool matchCase = false;
    bool wholeWord = false;
    bool regularExpression = false;
};

struct SearchResult {
    QTextCursor match; // null when there is none
    bool wrapped = false;
};

// The next match after the cursor's selection (before it, backward), going round the document's
// end once. An empty or invalid pattern finds nothing.
SearchResult findMatch(QTextDocument *document, const QString &pattern, SearchOptions options,
                       const QTextCursor &from, bool backward);
// Every match in the document, in order (at most limit).
QList<QTextCursor> allMatches(QTextDocument *document, const QString &pattern,
                              SearchOptions options, int limit = 10000);
// Replaces every match, as one step that Undo takes back; returns how many were replaced. With a
// regular expression, \1 … \9 in the replacement stand for the match's groups.
int replaceAll(QTextDocument *document, const QString &pattern, const QString &replacement,
               SearchOptions options);
// The replacement text for the match the cursor selects.
QString replacementFor(const QTextCursor &match, const QString &pattern, const QString &replacement,
                       SearchOptions options);
// The pattern is a regular expression that cannot be used: why, else empty.
QString patternProblem(const QString &pattern, SearchOptions options);
