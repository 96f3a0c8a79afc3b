/*
 * Works out, from the editor's text alone, which word is being typed at a position and, after a
 * dot, which table's columns to offer; it then picks and sorts the names that fit.
 * completionContext walks back from the position over name characters to find the prefix. When a
 * dot stands before the prefix, the name before the dot goes to tableFor, which matches it to a
 * known table either directly or as an alias written after a table name. completionCandidates then
 * draws from that table's columns, or else from the keywords plus the tables, keeps those starting
 * with the prefix in any case, and sorts them.
 */
#include "Completion.h"

#include <QRegularExpression>

namespace {

// '$' and '#' count as name characters, so the walk back in completionContext takes a name such as
// "emp#1" as one word.
bool isNameCharacter(QChar c) {
    return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#';
}

// The table an alias (or a table's own name) stands for in the text: "FROM emp e", "JOIN dept
// AS d", "emp" itself.
QString tableFor(const QString &text, const QString &name, const QStringList &tables) {
    // A name that is itself a table wins before any alias is looked for, and the list's own
    // spelling is returned.
    for (const QString &table : tables)
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return table;
    // The words of the text, and whether only blanks stand between each and the next.
    static const QRegularExpression word(
        R"([A-Za-z_][A-Za-z0-9_$#]*(?:\.[A-Za-z_][A-Za-z0-9_$#]*)?)");
    // start and end are offsets into text, end being one past the word, as capturedEnd gives it;
    // one dotted part is allowed, so "scott.emp" is a single word.
    struct Word {
        QString text;
        qsizetype start, end;
    };
    QList<Word> words;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        words.append({match.captured(), match.capturedStart(), match.capturedEnd()});
    }
    const auto blanksBetween = [&](const Word &a, const Word &b) {
        return text.mid(a.end, b.start - a.end).trimmed().isEmpty();
    };
    // Each word followed only by blanks is tried as a table with the next word as its alias; an
    // "AS" in between is stepped over when blanks follow it too: in "FROM emp AS e", with i on
    // "emp", alias moves from "AS" to "e".
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        qsizetype alias = i + 1;
        if (!blanksBetween(words[i], words[alias]))
            continue;
        if (words[alias].text.compare("AS", Qt::CaseInsensitive) == 0 && alias + 1 < words.size() &&
            blanksBetween(words[alias], words[alias + 1]))
            ++alias;
        if (words[alias].text.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Only the part after the last dot is compared, so "scott.emp e" resolves "e" to the table
        // "emp".
        const QString named = words[i].text.section('.', -1);
        for (const QString &table : tables)
            if (table.compare(named, Qt::CaseInsensitive) == 0)
                return table;
    }
    // Nothing found: completionContext then falls back to the name itself, upper-cased.
    return {};
}

} // namespace

const QStringList &completionKeywords() {
    static const QStringList keywords = {
        "ALL",     "ALTER",   "AND",     "AS",       "ASC",    "BETWEEN", "BY",       "CASE",
        "COMMIT",  "CONNECT", "COUNT",   "CREATE",   "DECODE", "DELETE",  "DESC",     "DISTINCT",
        "DROP",    "DUAL",    "ELSE",    "END",      "EXISTS", "FROM",    "GROUP",    "HAVING",
        "IN",      "INDEX",   "INSERT",  "INTO",     "IS",     "JOIN",    "LEFT",     "LIKE",
        "MAX",     "MIN",     "MINUS",   "NOT",      "NULL",   "NVL",     "ON",       "OR",
        "ORDER",   "OUTER",   "PRIOR",   "ROLLBACK", "ROWNUM", "SELECT",  "SEQUENCE", "SET",
        "START",   "SUM",     "SYSDATE", "TABLE",    "THEN",   "TO_CHAR", "TO_DATE",  "TO_NUMBER",
        "TRIGGER", "UNION",   "UPDATE",  "USER",     "VALUES", "VIEW",    "WHEN",     "WHERE",
        "WITH"};
    return keywords;
}

CompletionContext completionContext(const QString &text, int position, const QStringList &tables) {
    CompletionContext context;
    int start = std::clamp(position, 0, static_cast<int>(text.size()));
    while (start > 0 && isNameCharacter(text[start - 1]))
        --start;
    context.prefixStart = start;
    context.prefix = text.mid(start, position - start);
    // Example: "SELECT e.na" with the cursor at its end gives prefix "na" starting after the dot;
    // nameStart then walks back to "e", which tableFor resolves.
    if (start > 0 && text[start - 1] == '.') {
        int nameStart = start - 1;
        while (nameStart > 0 && isNameCharacter(text[nameStart - 1]))
            --nameStart;
        const QString name = text.mid(nameStart, start - 1 - nameStart);
        // A dot with no name before it leaves table empty, so keywords and tables are offered as
        // if no dot were there.
        if (!name.isEmpty())
            context.table = tableFor(text, name, tables);
        if (context.table.isEmpty())
            context.table = name.toUpper(); // unknown yet: its columns may still come
    }
    return context;
}

QStringList completionCandidates(const CompletionContext &context, const CompletionNames &names) {
    QStringList pool;
    if (!context.table.isEmpty()) {
        // With no columns source set, a dotted prefix offers nothing.
        if (names.columns)
            pool = names.columns(context.table);
    } else {
        pool = completionKeywords();
        if (names.tables)
            pool += names.tables();
    }
    QStringList candidates;
    for (const QString &name : pool)
        if (name.startsWith(context.prefix, Qt::CaseInsensitive) && !candidates.contains(name))
            candidates.append(name);
    // The order ignores letter case; std::sort is not stable, so names that differ only in case
    // may come in either order.
    std::sort(candidates.begin(), candidates.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return candidates;
}
