/*
 * Splits a CREATE TABLE statement into a TableDefinition and writes one back. createTableParts
 * finds the table name and the "(" that opens the list; parseTableDefinition walks on from there,
 * cutting items at commas that sit directly in that list, sorting each item into a column or a
 * table constraint, and keeping the text after the closing ")" as the tail. createStatement writes
 * all columns first, then all constraints, so a constraint written between columns comes back
 * after them. constraintColumns reads a constraint's own tokens for the columns it names.
 */
#include "db/embedded/TableDefinition.h"

#include <algorithm>

namespace bm::db {

using namespace bm::sql;

namespace {

// Trims only spaces, tabs, newlines and carriage returns, from both ends; an all-blank text
// becomes empty.
std::string trimmed(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    return text.substr(start);
}

// An item whose first significant token is one of these words is a table constraint; every other
// item is taken as a column.
bool startsConstraint(const Token &t) {
    return t.is("CONSTRAINT") || t.is("PRIMARY") || t.is("UNIQUE") || t.is("FOREIGN") ||
           t.is("CHECK");
}

} // namespace

std::optional<CreateTableParts> createTableParts(const std::vector<Token> &tokens) {
    const std::size_t first = significantFrom(tokens, 0);
    const std::size_t table = significantFrom(tokens, first + 1);
    // Only the first two significant tokens are looked at, so CREATE TEMP TABLE or CREATE GLOBAL
    // TEMPORARY TABLE gives nothing.
    if (table >= tokens.size() || !tokens[first].is("CREATE") || !tokens[table].is("TABLE"))
        return std::nullopt;
    std::size_t open = table + 1;
    // Stops at whichever comes first, so in CREATE TABLE T AS SELECT … the AS is met before any
    // "(" of the query and the result is nothing.
    while (open < tokens.size() && !tokens[open].isOp("(") && !tokens[open].is("AS"))
        ++open;
    if (open >= tokens.size() || !tokens[open].isOp("("))
        return std::nullopt;
    // The name: the last word before "(", schema and IF NOT EXISTS aside.
    const std::size_t name = significantBefore(tokens, open);
    // A name at or before TABLE means no word stood between TABLE and "(".
    if (name <= table || name >= tokens.size())
        return std::nullopt;
    return CreateTableParts{name, open};
}

std::optional<TableDefinition> parseTableDefinition(const std::string &createSql) {
    const std::vector<Token> tokens = tokenize(createSql);
    const std::optional<CreateTableParts> parts = createTableParts(tokens);
    if (!parts)
        return std::nullopt;
    const std::size_t open = parts->open;
    TableDefinition table;
    table.name = storedName(tokens[parts->name]);
    // Depth counts parentheses from the list's own "(", so in "A NUMBER(10,2), B DATE" the comma
    // inside NUMBER(10,2) is at depth 2 and stays in A's item; only the depth-1 comma ends it.
    int depth = 0;
    std::vector<Token> item;
    std::size_t close = tokens.size();
    // Ends the item gathered so far; an item with no significant token is dropped. A constraint
    // takes its name from the token after CONSTRAINT, and its text from its first significant
    // token on; a column takes its first token as name and the rest as definition, empty when no
    // type follows.
    const auto finish = [&] {
        const std::size_t first = significantFrom(item, 0);
        if (first >= item.size())
            return;
        if (startsConstraint(item[first])) {
            TableDefinition::Constraint c;
            if (item[first].is("CONSTRAINT")) {
                const std::size_t n = significantFrom(item, first + 1);
                if (n < item.size())
                    c.name = storedName(item[n]);
            }
            c.text = trimmed(joinTokens(item, first));
            c.tokens = std::vector<Token>(item.begin() + std::ptrdiff_t(first), item.end());
            table.constraints.push_back(std::move(c));
        } else {
            TableDefinition::Column column;
            column.name = storedName(item[first]);
            column.definition = trimmed(joinTokens(item, first + 1));
            table.columns.push_back(std::move(column));
        }
        item.clear();
    };
    for (std::size_t k = open; k < tokens.size(); ++k) {
        const Token &t = tokens[k];
        if (t.isOp("(")) {
            // The list's own "(" goes into no item; inner ones are kept in theirs.
            if (depth++ == 0)
                continue;
        } else if (t.isOp(")")) {
            // The matching ")" ends the last item and is itself kept out; parsing stops there.
            if (--depth == 0) {
                finish();
                close = k;
                break;
            }
        } else if (t.isOp(",") && depth == 1) {
            finish();
            continue;
        }
        item.push_back(t);
    }
    // Without a matching ")" the statement is not read at all.
    if (close >= tokens.size())
        return std::nullopt;
    // The tail loses one trailing semicolon, so "WITHOUT ROWID;" is kept as "WITHOUT ROWID".
    table.tail = trimmed(joinTokens(tokens, close + 1));
    if (!table.tail.empty() && table.tail.back() == ';')
        table.tail.pop_back();
    return table;
}

// Columns and constraints each go on their own line, separated by ",\n  "; the first flag keeps
// the comma off the first entry whether it is a column or, with no columns, a constraint.
std::string TableDefinition::createStatement(const std::string &tableName) const {
    std::string sql = "CREATE TABLE " + sqlName(tableName) + " (";
    bool first = true;
    for (const Column &column : columns) {
        sql += first ? "\n  " : ",\n  ";
        sql += sqlName(column.name);
        if (!column.definition.empty())
            sql += " " + column.definition;
        first = false;
    }
    for (const Constraint &constraint : constraints) {
        sql += first ? "\n  " : ",\n  ";
        sql += constraint.text;
        first = false;
    }
    sql += "\n)";
    if (!tail.empty())
        sql += " " + tail;
    return sql;
}

// Compares ASCII capitals of both names, so a quoted lower-case name matches its capital form too;
// -1 when no column matches.
int TableDefinition::columnIndex(const std::string &storedName) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (upperAscii(columns[i].name) == upperAscii(storedName))
            return static_cast<int>(i);
    return -1;
}

// The first loop finds the first "(", noting whether CHECK came before it. From there only that
// parenthesis and what it encloses are read, so for FOREIGN KEY (A) REFERENCES P (B) only A is
// returned. Names are kept once each, in order of first appearance; for CHECK, words that are not
// columns of the table (functions, AND, IN) are left out.
std::vector<std::string> constraintColumns(const TableDefinition &table,
                                           const TableDefinition::Constraint &constraint) {
    const std::vector<Token> &t = constraint.tokens;
    std::vector<std::string> columns;
    bool check = false;
    std::size_t i = 0;
    for (; i < t.size(); ++i) {
        if (t[i].is("CHECK"))
            check = true;
        if (t[i].isOp("("))
            break;
    }
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (t[i].isOp("("))
            ++depth;
        else if (t[i].isOp(")") && --depth == 0)
            break;
        else if (t[i].kind == TokenKind::Word || t[i].kind == TokenKind::QuotedName) {
            const std::string name = storedName(t[i]);
            if (!check || table.columnIndex(name) >= 0)
                if (std::find(columns.begin(), columns.end(), name) == columns.end())
                    columns.push_back(name);
        }
    }
    return columns;
}

} // namespace bm::db
