#pragma once

// Identity columns on the embedded engine: GENERATED ALWAYS | BY DEFAULT [ON NULL] AS IDENTITY
// [(START WITH n INCREMENT BY m)]. Each column draws its values from a sequence of its own,
// ISEQ$$_<table>$<column> (Oracle too keeps one, named ISEQ$$_…, in USER_SEQUENCES); which
// columns have one, and how they are generated, is kept in the table BM$IDENTITY of the file
// and shown by USER_TAB_IDENTITY_COLS. An INSERT that leaves the column out gets the next value;
// ALWAYS refuses a value given (ORA-32795) and any UPDATE of the column (ORA-32796); ON NULL
// takes the next value for a null.

#include "db/embedded/OracleDialect.h"

#include <string>
#include <vector>

struct sqlite3;

namespace bm::db {

class Sequences;

// The identity clauses of a CREATE TABLE, taken out of its tokens (each column made NOT NULL,
// as Oracle's identity columns are); empty when it has none.
std::vector<IdentityColumn> takeIdentityClauses(std::vector<Token> &tokens);

// BM_IDENTITY_COLUMN(table, column, which): YES or NO, whether the column is an identity
// column (which 0) or takes its value for a null given (1, DEFAULT ON NULL), as
// USER_TAB_COLUMNS shows them.
void registerIdentityColumnFunction(sqlite3 *db);

class IdentityColumns {
public:
    IdentityColumns(sqlite3 *db, Sequences &sequences) : db_(db), sequences_(sequences) {}

    void installView();
    // After the table was made: its columns' sequences and what they are.
    void record(const std::vector<IdentityColumn> &columns);
    // The identity columns of a table (for the dialect's INSERT and UPDATE).
    std::vector<IdentityColumn> of(const std::string &table) const;
    // ALTER TABLE t MODIFY [(] c GENERATED … AS IDENTITY [(…)] [)]: the column's generation
    // and options changed, START WITH LIMIT VALUE going on past the values it holds. False for
    // any other statement.
    bool modify(const std::vector<Token> &tokens);
    // The table goes: its identity columns and their sequences with it.
    void forget(const std::string &table);

private:
    sqlite3 *db_;
    Sequences &sequences_;
};

} // namespace bm::db
