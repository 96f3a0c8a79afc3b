#pragma once

// A table's definition as the CREATE TABLE statement SQLite keeps: its columns, each with the
// text of its type and constraints, and its table constraints; read from that text and written
// back as one, so that a changed table is made anew from it.

#include "sql/SqlTokenizer.h"

#include <optional>
#include <string>
#include <vector>

namespace bm::db {

struct TableDefinition {
    struct Column {
        std::string name;       // as stored (capitals unless it was quoted)
        std::string definition; // its type and column constraints, as written
    };
    struct Constraint {
        std::string name; // as stored; empty when none was given
        std::string text; // the whole clause, "CONSTRAINT X PRIMARY KEY (A)"
        std::vector<bm::sql::Token> tokens;
    };
    std::string name;
    std::vector<Column> columns;
    std::vector<Constraint> constraints;
    std::string tail; // after the list: WITHOUT ROWID, STRICT

    // The CREATE TABLE statement for the definition under the name given.
    std::string createStatement(const std::string &tableName) const;
    int columnIndex(const std::string &storedName) const;
};

// Where CREATE TABLE [IF NOT EXISTS] [schema.]name ( … ) has its name and the "(" of its column
// list; nothing for any other statement, and for CREATE TABLE … AS SELECT without one.
struct CreateTableParts {
    std::size_t name = 0, open = 0; // indices into the tokens
};
std::optional<CreateTableParts> createTableParts(const std::vector<bm::sql::Token> &tokens);

// Reads a CREATE TABLE statement; nothing when it is not one with a column list.
std::optional<TableDefinition> parseTableDefinition(const std::string &createSql);

// The stored names of the columns a constraint clause lists in its first parentheses (the key
// of PRIMARY KEY, UNIQUE or FOREIGN KEY); for CHECK, the words of its condition that are
// columns of the table.
std::vector<std::string> constraintColumns(const TableDefinition &table,
                                           const TableDefinition::Constraint &constraint);

} // namespace bm::db
