#pragma once

// Oracle's statements that change a table after it was made, on the embedded engine: ALTER
// TABLE (ADD columns and constraints, MODIFY, DROP COLUMN, DROP CONSTRAINT, DROP PRIMARY KEY,
// RENAME COLUMN, RENAME TO), RENAME, TRUNCATE TABLE and DROP TABLE … CASCADE CONSTRAINTS. SQLite
// changes little of a table in place, so a changed table is made anew: its new definition
// created, its rows copied and checked, the old one dropped, the new one renamed, its indexes
// and triggers made again, all in one transaction, so that a failure leaves the table as it
// was. Existing rows are checked as Oracle checks them (ORA-02293, 02296, 02298, 02299, 02437,
// 01758).

#include "db/embedded/OracleDialect.h"

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace bm::db {

class TableChanges {
public:
    TableChanges(sqlite3 *db, std::string owner, const DialectContext &context)
        : db_(db), owner_(std::move(owner)), context_(context) {}

    // Runs the statement when it is one of those above; false for any other.
    bool run(const std::vector<Token> &tokens, std::int64_t &rows);

private:
    struct Rebuild;
    bool alterTable(const std::vector<Token> &t, std::size_t at);
    bool dropTable(const std::vector<Token> &t, std::size_t at);
    bool truncateTable(const std::vector<Token> &t, std::size_t at);
    void renameTable(const std::string &from, const std::string &to);
    // The engine's own records of a table (its comments, identity columns, disabled
    // constraints) follow it when it, or one of its columns (fromColumn given), is renamed.
    void renameRecords(const std::string &fromTable, const std::string &toTable,
                       const std::string &fromColumn, const std::string &toColumn);
    // DISABLE CONSTRAINT: the constraint taken out of the table and kept aside, in
    // BM$DISABLED_CONSTRAINTS; ENABLE: put back, the rows checked.
    void switchConstraint(const std::string &table, const std::string &name, bool enable);
    // Forgets the table's disabled constraint of the name (all of them for no name); true
    // when there was one.
    bool forgetDisabled(const std::string &table, const std::string &name);
    // Makes the child table anew without its foreign keys to the parent.
    void dropForeignKeysTo(const std::string &child, const std::string &parent);

    // The table's definition as stored; ORA-00942 when there is none.
    struct Stored;
    Stored stored(const std::string &table) const;
    // A column or constraint as Oracle writes it, in the engine's form.
    struct Item;
    Item translatedItem(const std::string &oracleText) const;
    // The tables whose foreign keys name the table (other than itself).
    std::vector<std::string> referencingTables(const std::string &table) const;

    sqlite3 *db_;
    std::string owner_;
    const DialectContext &context_;
};

} // namespace bm::db
