#pragma once

// What completion offers at a place in the editor's text: keywords and the schema's tables and
// views, or, after "name." the columns of that table or of the table the alias stands for
// ("e." after "FROM emp e"). Worked out from the text alone; the names come from a source that
// has them at hand (it never waits on the database).

#include <QString>
#include <QStringList>
#include <functional>

// Where the names come from: the tables and views known now, and a table's columns when they
// are known (else empty: the source may go and fetch them, and say so by namesChanged).
struct CompletionNames {
    std::function<QStringList()> tables;
    std::function<QStringList(const QString &table)> columns;
};

struct CompletionContext {
    QString prefix;      // the part of the word typed before the cursor
    int prefixStart = 0; // where it starts in the text
    QString table;       // after "name.": the table whose columns are offered, else empty
};

// The word being typed at position, and the table before its dot, if any.
CompletionContext completionContext(const QString &text, int position, const QStringList &tables);
// The candidates for the context, those starting with its prefix (any case), sorted.
QStringList completionCandidates(const CompletionContext &context, const CompletionNames &names);
// The keywords offered where no table is named.
const QStringList &completionKeywords();
