// Names as Oracle's statements write them and SQLite does not read them: the session's own
// schema before a name (scott.emp), and UPDATE t a SET a.col = … and DELETE [FROM] t a WHERE …,
// where Oracle names the table's alias after it and SQLite wants AS before it, and columns to
// be set without a qualifier.

#include "db/embedded/DialectLevels.h"

namespace bm::db::dialect {

namespace {

// The index past [schema.]table at i, or i when there is none.
std::size_t pastTable(const std::vector<Token> &tokens, std::size_t i) {
    if (i >= tokens.size() || !isNameToken(tokens[i]))
        return i;
    std::size_t end = i + 1;
    const std::size_t dot = significantFrom(tokens, end);
    if (dot < tokens.size() && tokens[dot].isOp(".")) {
        const std::size_t name = significantFrom(tokens, dot + 1);
        if (name < tokens.size() && isNameToken(tokens[name]))
            end = name + 1;
    }
    return end;
}

// AS before an alias that follows the table at i.
void aliasWithAs(std::vector<Token> &tokens, std::size_t table) {
    const std::size_t end = pastTable(tokens, table);
    if (end == table)
        return;
    const std::size_t alias = significantFrom(tokens, end);
    if (alias < tokens.size() && isNameToken(tokens[alias]) && !tokens[alias].is("SET") &&
        !tokens[alias].is("WHERE") && !tokens[alias].is("RETURNING") && !tokens[alias].is("LOG") &&
        !tokens[alias].is("AS"))
        tokens[alias].text = "AS " + tokens[alias].text;
}

} // namespace

void rewriteOwnSchema(std::vector<Token> &tokens, const std::string &user) {
    if (user.empty())
        return;
    for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
        const Token &t = tokens[i];
        // (Compared without a copy: this looks at every word of every statement.)
        const bool named = t.kind == TokenKind::Word
                               ? t.is(user)
                               : t.kind == TokenKind::QuotedName && storedName(t) == user;
        if (!named)
            continue;
        // Not the last part of a longer name (x.scott), and a name after the point.
        const std::size_t before = significantBefore(tokens, i);
        if (before < tokens.size() && tokens[before].isOp("."))
            continue;
        const std::size_t dot = significantFrom(tokens, i + 1);
        const std::size_t name = significantFrom(tokens, dot + 1);
        if (name >= tokens.size() || !tokens[dot].isOp(".") || !isNameToken(tokens[name]))
            continue;
        for (std::size_t k = i; k < name; ++k)
            tokens[k] = {TokenKind::Space, "", tokens[k].offset};
        i = name;
    }
}

void rewriteDmlAliases(std::vector<Token> &tokens) {
    const std::size_t verb = significantFrom(tokens, 0);
    if (verb >= tokens.size())
        return;
    if (tokens[verb].is("DELETE")) {
        std::size_t table = significantFrom(tokens, verb + 1);
        if (table < tokens.size() && tokens[table].is("FROM"))
            table = significantFrom(tokens, table + 1);
        else if (table < tokens.size() && isNameToken(tokens[table]))
            tokens[table].text = "FROM " + tokens[table].text; // Oracle's FROM is optional
        aliasWithAs(tokens, table);
        return;
    }
    if (!tokens[verb].is("UPDATE"))
        return;
    aliasWithAs(tokens, significantFrom(tokens, verb + 1));
    // The columns set: a qualifier before each is dropped (SET a.col = …, SET (a.x, a.y) = …).
    std::size_t set = verb;
    while (set < tokens.size() && !tokens[set].is("SET"))
        ++set;
    int depth = 0;
    bool target = true; // in the part of an assignment before its =
    for (std::size_t i = set + 1; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.isOp("("))
            ++depth;
        else if (t.isOp(")"))
            --depth;
        else if (depth == 0 && (t.is("WHERE") || t.is("RETURNING") || t.is("LOG")))
            break;
        else if (depth == 0 && t.isOp(","))
            target = true;
        else if (depth == 0 && t.isOp("="))
            target = false;
        else if (target && depth <= 1 && isNameToken(t)) {
            const std::size_t dot = significantFrom(tokens, i + 1);
            const std::size_t column = significantFrom(tokens, dot + 1);
            if (column < tokens.size() && tokens[dot].isOp(".") && isNameToken(tokens[column])) {
                for (std::size_t k = i; k < column; ++k)
                    tokens[k] = {TokenKind::Space, "", tokens[k].offset};
                i = column;
            }
        }
    }
}

} // namespace bm::db::dialect
