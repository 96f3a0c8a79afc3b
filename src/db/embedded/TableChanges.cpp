/*
 * Carries out Oracle's ALTER TABLE, DROP TABLE, TRUNCATE TABLE and RENAME on tables of the main
 * schema. run() filters statements and hands them to the handler for their kind. Column and
 * constraint changes are made on a parsed TableDefinition. Rebuild then creates the changed table
 * under a temporary name, copies the rows through per-column source expressions, swaps it in and
 * recreates the indexes and triggers. SQLite's checks on that copy stand in for Oracle's
 * validation of existing rows. Disabled constraints wait as text in BM$DISABLED_CONSTRAINTS and go
 * back into the definition when enabled, and renames are carried into BM$COMMENTS and BM$IDENTITY.
 */
#include "db/embedded/TableChanges.h"

#include "db/embedded/EngineStatements.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/SchemaParser.h"
#include "db/embedded/SchemaVersion.h"
#include "db/embedded/TableDefinition.h"
#include "sql/AppError.h"

#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace bm::db {

namespace {

// The significant tokens of a statement, without its closing ";".
std::vector<Token> significant(const std::vector<Token> &tokens) {
    std::vector<Token> out;
    for (const Token &t : tokens)
        if (!t.isTrivia())
            out.push_back(t);
    // Several trailing ";" are all removed, so callers can test the last token as the statement's
    // last word.
    while (!out.empty() && out.back().isOp(";"))
        out.pop_back();
    return out;
}

// The text of tokens from to to, a blank between each (the statement's own spacing aside).
std::string textOf(const std::vector<Token> &t, std::size_t from, std::size_t to) {
    std::string text;
    // A blank goes before each token except "," and ")", and never after "(". Example: NUMBER ( 10
    // , 2 ) becomes "NUMBER (10, 2)". The bound on t.size() lets callers pass a to past the end.
    for (std::size_t i = from; i < to && i < t.size(); ++i) {
        if (!text.empty() && !t[i].isOp(",") && !t[i].isOp(")") && !text.ends_with("("))
            text += ' ';
        text += t[i].text;
    }
    return text;
}

// The items of a parenthesised list at open ("(" at open), split at its own commas: each as
// the range [first, last).
std::vector<std::pair<std::size_t, std::size_t>> listItems(const std::vector<Token> &t,
                                                           std::size_t open, std::size_t &close) {
    std::vector<std::pair<std::size_t, std::size_t>> items;
    // The "(" at open raises depth to 1, so only commas at that depth split items and commas in
    // nested brackets stay inside their item. Example: "( A NUMBER(5,2) , B )" gives two items,
    // and "()" gives one empty item.
    int depth = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open; i < t.size(); ++i) {
        if (t[i].isOp("(")) {
            ++depth;
        } else if (t[i].isOp(")")) {
            if (--depth == 0) {
                items.emplace_back(start, i);
                // close is written only when the matching ")" is found; without one the statement
                // is refused with ORA-00907 and nothing is returned.
                close = i;
                return items;
            }
        } else if (t[i].isOp(",") && depth == 1) {
            items.emplace_back(start, i);
            start = i + 1;
        }
    }
    refuseStatement("ORA-00907: missing right parenthesis");
}

// A column definition cut into its type and its clauses (CONSTRAINT n NOT NULL, DEFAULT x,
// REFERENCES …), each clause's text with the words that start it.
struct ColumnParts {
    std::string type;
    std::vector<std::pair<std::string, std::string>> clauses; // kind, text
};

// Example: "NUMBER(5) CONSTRAINT C1 NOT NULL DEFAULT 0" gives type "NUMBER (5)" and the clauses
// ("NOT NULL", "CONSTRAINT C1 NOT NULL") and ("DEFAULT", "DEFAULT 0"). Clause words inside
// brackets, as in a CHECK, do not end the type or a clause.
ColumnParts columnParts(const std::string &definition) {
    const std::vector<Token> t = significant(tokenize(definition));
    ColumnParts parts;
    int depth = 0;
    std::size_t i = 0;
    const auto startsClause = [](const Token &token) {
        return token.is("CONSTRAINT") || token.is("NOT") || token.is("NULL") ||
               token.is("PRIMARY") || token.is("UNIQUE") || token.is("CHECK") ||
               token.is("REFERENCES") || token.is("DEFAULT") || token.is("COLLATE");
    };
    for (; i < t.size(); ++i) {
        if (depth == 0 && startsClause(t[i]))
            break;
        if (t[i].isOp("("))
            ++depth;
        else if (t[i].isOp(")"))
            --depth;
    }
    parts.type = textOf(t, 0, i);
    std::string pendingName; // "CONSTRAINT n " waiting for its clause
    while (i < t.size()) {
        std::size_t j = i;
        if (t[i].is("CONSTRAINT")) {
            // The "CONSTRAINT n " prefix is held back and prepended to the next clause's text, so
            // that the name travels with its clause. std::min covers a CONSTRAINT that is the last
            // word.
            pendingName = textOf(t, i, std::min(i + 2, t.size())) + " ";
            i += 2;
            continue;
        }
        // The kind is the clause's first word in capitals, with NOT widened to "NOT NULL". Callers
        // match on these kinds, such as "PRIMARY", "UNIQUE", "DEFAULT", "REFERENCES" and "NULL".
        std::string kind = upperAscii(t[i].text);
        if (kind == "NOT")
            kind = "NOT NULL";
        ++j;
        // The NULL after NOT is taken into the same clause, so it is not read as a NULL clause of
        // its own.
        if (t[i].is("NOT") && j < t.size() && t[j].is("NULL"))
            ++j;
        depth = 0;
        for (; j < t.size(); ++j) {
            // In "DEFAULT NULL" the NULL is the default's value, not a new clause.
            if (depth == 0 && startsClause(t[j]) && !(kind == "DEFAULT" && t[j].is("NULL")))
                break;
            if (t[j].isOp("("))
                ++depth;
            else if (t[j].isOp(")"))
                --depth;
        }
        parts.clauses.emplace_back(kind, pendingName + textOf(t, i, j));
        pendingName.clear();
        i = j;
    }
    return parts;
}

// Rebuilds the column text from columnParts' pieces in their current order, so a removed or
// replaced clause disappears from the definition.
std::string joinParts(const ColumnParts &parts) {
    std::string text = parts.type;
    for (const auto &[kind, clause] : parts.clauses)
        text += (text.empty() ? "" : " ") + clause;
    return text;
}

// What Oracle says when a check of existing rows fails, from SQLite's words.
std::string validationMessage(const std::string &sqlite, const std::string &owner,
                              const std::string &constraint, char kind) {
    // Messages are named OWNER.CONSTRAINT. A failed unique or primary key is told apart only by
    // kind 'P'. A message this does not recognise is passed on unchanged.
    const std::string name = owner + "." + constraint;
    if (sqlite.starts_with("CHECK constraint failed"))
        return "ORA-02293: cannot validate (" + name + ") - check constraint violated";
    if (sqlite.starts_with("UNIQUE constraint failed") ||
        sqlite.starts_with("PRIMARY KEY constraint failed"))
        return kind == 'P' ? "ORA-02437: cannot validate (" + name + ") - primary key violated"
                           : "ORA-02299: cannot validate (" + name + ") - duplicate keys found";
    if (sqlite.starts_with("NOT NULL constraint failed"))
        return "ORA-02296: cannot enable (" + name + ") - null values found";
    return sqlite;
}

// A constraint taken out of a definition: its clause, the column it was written with (empty
// for a table constraint), and whether it is a key.
struct TakenConstraint {
    std::string text, column;
    bool key = false;
};

// Removes the first matching constraint from table, looking in the table-level list first and then
// in each column's clauses. With primary set, the first with PRIMARY matches; otherwise the name
// is compared case-insensitively. When nothing matches, table is unchanged. key also counts
// UNIQUE, since both can be named by other tables' foreign keys.
std::optional<TakenConstraint> takeConstraint(TableDefinition &table, const std::string &name,
                                              bool primary) {
    auto &constraints = table.constraints;
    const auto isKey = [](const std::vector<Token> &tokens, bool primaryOnly) {
        for (const Token &w : tokens)
            if (w.is("PRIMARY") || (!primaryOnly && w.is("UNIQUE")))
                return true;
        return false;
    };
    const auto found = std::find_if(constraints.begin(), constraints.end(), [&](const auto &c) {
        return primary ? isKey(c.tokens, true) : upperAscii(c.name) == upperAscii(name);
    });
    if (found != constraints.end()) {
        TakenConstraint taken{found->text, {}, isKey(found->tokens, false)};
        constraints.erase(found);
        return taken;
    }
    // A constraint written with its column: "A NUMBER CONSTRAINT N NOT NULL".
    for (auto &c : table.columns) {
        ColumnParts parts = columnParts(c.definition);
        for (auto clause = parts.clauses.begin(); clause != parts.clauses.end(); ++clause) {
            const auto words = significant(tokenize(clause->second));
            // A column clause can be taken by name only when it starts with CONSTRAINT n, so an
            // unnamed column clause is found only as a primary key.
            const bool match = primary ? clause->first == "PRIMARY"
                                       : words.size() > 1 && words[0].is("CONSTRAINT") &&
                                             upperAscii(storedName(words[1])) == upperAscii(name);
            if (!match)
                continue;
            TakenConstraint taken{clause->second, c.name, isKey(words, false)};
            parts.clauses.erase(clause);
            // The column keeps its other clauses; only the taken one leaves its definition text.
            c.definition = joinParts(parts);
            return taken;
        }
    }
    return std::nullopt;
}

} // namespace

struct TableChanges::Stored {
    // The table as it was before the change, which Rebuild reads from while making the new one.
    TableDefinition definition;
    // Index rows with a NULL sql are SQLite's own indexes for keys, which the new CREATE TABLE
    // makes again by itself.
    std::vector<std::string> indexes, triggers; // their CREATE statements
};

struct TableChanges::Item {
    // Tells which of column and clause holds the item.
    bool constraint = false;
    TableDefinition::Column column;
    TableDefinition::Constraint clause;
};

// The table is found whatever the case of its name. A missing row and a definition that cannot be
// parsed both give ORA-00942.
TableChanges::Stored TableChanges::stored(const std::string &table) const {
    const auto sql = queryColumn(db_,
                                 "SELECT sql FROM main.sqlite_master WHERE type = 'table' AND "
                                 "upper(name) = upper(?1)",
                                 table);
    if (sql.empty())
        refuseStatement("ORA-00942: table or view does not exist");
    auto definition = parseTableDefinition(sql.front());
    if (!definition)
        refuseStatement("ORA-00942: table or view does not exist");
    Stored s{std::move(*definition), {}, {}};
    s.indexes =
        queryColumn(db_,
                    "SELECT sql FROM main.sqlite_master WHERE type = 'index' AND sql IS NOT "
                    "NULL AND upper(tbl_name) = upper(?1)",
                    table);
    s.triggers = queryColumn(db_,
                             "SELECT sql FROM main.sqlite_master WHERE type = 'trigger' AND "
                             "upper(tbl_name) = upper(?1)",
                             table);
    return s;
}

// Each item is translated as the sole content of a table, so Oracle types and names come out as
// the engine stores them. Anything other than exactly one column or one constraint is refused with
// ORA-00904.
TableChanges::Item TableChanges::translatedItem(const std::string &oracleText) const {
    // Read as a table of that one item would be: names in capitals, types and storage
    // clauses as the engine keeps them.
    const std::string translated =
        translateStatement(tokenize("CREATE TABLE BM$ITEM (" + oracleText + ")"), context_);
    auto definition = parseTableDefinition(translated);
    if (!definition || definition->columns.size() + definition->constraints.size() != 1)
        refuseStatement("ORA-00904: : invalid identifier");
    Item item;
    item.constraint = definition->columns.empty();
    if (item.constraint)
        item.clause = std::move(definition->constraints.front());
    else
        item.column = std::move(definition->columns.front());
    return item;
}

// A table's references to itself are skipped, so they do not block TRUNCATE or DROP. Each
// referencing table is listed once, because the first matching constraint ends its loop.
std::vector<std::string> TableChanges::referencingTables(const std::string &table) const {
    std::vector<std::string> tables;
    for (const std::vector<std::string> &other :
         queryRows(db_, "SELECT name, sql FROM main.sqlite_master WHERE type = 'table' AND name "
                        "NOT LIKE 'sqlite%' AND sql IS NOT NULL")) {
        if (upperAscii(other[0]) == upperAscii(table))
            continue;
        for (const ParsedConstraint &c : parseConstraints(other[0], other[1]))
            if (c.type == 'R' && upperAscii(c.refTable) == upperAscii(table)) {
                tables.push_back(other[0]);
                break;
            }
    }
    return tables;
}

// Makes a table anew from its changed definition, in one transaction with the checks of its
// rows; on any failure the table stays as it was.
struct TableChanges::Rebuild {
    // Rebuild is filled by aggregate initialisation in this field order.
    sqlite3 *db;
    // owner and old are references, so the Stored snapshot and owner must outlive the Rebuild.
    const std::string &owner;
    const Stored &old;
    // Starts as a copy of old's definition and is edited by the callers before run().
    TableDefinition changed;
    // For each new column, the expression its rows are copied from (empty: its default).
    std::vector<std::string> sources;
    // Names of columns gone: indexes on them go too.
    std::vector<std::string> dropped;
    // What a failed check of the rows is said as.
    std::string constraintName;
    // 'P', 'U', 'R', 'C' or 'N'; validationMessage uses 'P' to choose between the primary key and
    // duplicate key messages.
    char constraintKind = 'C';
    // Set when a new column is NOT NULL without a DEFAULT; a copy that then fails on NOT NULL is
    // answered with ORA-01758.
    bool addingMandatoryColumn = false;

    void run() {
        if (!sqlite3_get_autocommit(db))
            throw AppError(kErrGeneral, kEngineSource,
                           "A table cannot be changed while a transaction is open.");
        runEngineSql(db, "PRAGMA foreign_keys = OFF", kErrStatementRejected);
        // With legacy_alter_table on and foreign keys off, renaming the temporary table leaves
        // other tables' REFERENCES, and triggers, still naming the original table.
        runEngineSql(db, "PRAGMA legacy_alter_table = ON", kErrStatementRejected);
        try {
            // The savepoint is scoped inside the try, so it has ended before the catch turns
            // foreign keys back on outside any transaction.
            Savepoint savepoint(db);
            steps();
            savepoint.release();
        } catch (...) {
            sqlite3_exec(db, "PRAGMA legacy_alter_table = OFF; PRAGMA foreign_keys = ON", nullptr,
                         nullptr, nullptr);
            throw;
        }
        runEngineSql(db, "PRAGMA legacy_alter_table = OFF; PRAGMA foreign_keys = ON");
    }

    // The order matters: the copy must succeed before the original is dropped. Indexes and
    // triggers can only be made once the table has its final name. The foreign key check needs the
    // final table in place.
    void steps() {
        const std::string name = old.definition.name;
        const std::string temporary = "BM$CHANGING";
        runEngineSql(db, "DROP TABLE IF EXISTS main." + quoteName(temporary),
                     kErrStatementRejected);
        runEngineSql(db, changed.createStatement(temporary), kErrStatementRejected);
        std::string into, from;
        // Only columns with a source are copied; the others receive their DEFAULT or NULL.
        // Example: old columns A and B plus an added C give INSERT … (A, B) SELECT A, B. A NOT
        // NULL C without a default then fails the copy, and the answer is ORA-01758.
        for (std::size_t i = 0; i < changed.columns.size(); ++i) {
            if (sources[i].empty())
                continue;
            into += (into.empty() ? "" : ", ") + sqlName(changed.columns[i].name);
            from += (from.empty() ? "" : ", ") + sources[i];
        }
        if (!into.empty()) {
            char *message = nullptr;
            const std::string copy = "INSERT INTO main." + quoteName(temporary) + " (" + into +
                                     ") SELECT " + from + " FROM main." + sqlName(name);
            if (sqlite3_exec(db, copy.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
                const std::string reason = message ? message : sqlite3_errmsg(db);
                sqlite3_free(message);
                if (addingMandatoryColumn && reason.starts_with("NOT NULL constraint failed"))
                    refuseStatement(
                        "ORA-01758: table must be empty to add mandatory (NOT NULL) column");
                refuseStatement(validationMessage(reason, owner, constraintName, constraintKind));
            }
        } else if (!queryColumn(db, "SELECT 1 FROM main." + sqlName(name) + " LIMIT 1").empty() &&
                   addingMandatoryColumn) {
            refuseStatement("ORA-01758: table must be empty to add mandatory (NOT NULL) column");
        }
        runEngineSql(db, "DROP TABLE main." + sqlName(name), kErrStatementRejected);
        runEngineSql(db, "ALTER TABLE main." + quoteName(temporary) + " RENAME TO " + sqlName(name),
                     kErrStatementRejected);
        // Indexes and triggers again, but those on a column gone.
        for (const auto *list : {&old.indexes, &old.triggers})
            for (const std::string &sql : *list) {
                // A statement is skipped when any word or quoted name in it, not only a column
                // reference, equals a dropped column's name in any case.
                bool onDropped = false;
                for (const Token &t : tokenize(sql))
                    for (const std::string &gone : dropped)
                        onDropped =
                            onDropped ||
                            ((t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName) &&
                             upperAscii(storedName(t)) == upperAscii(gone));
                if (!onDropped)
                    runEngineSql(db, sql, kErrStatementRejected);
            }
        // The foreign keys of the table, checked on its rows as they are; one that names no key
        // of its parent is refused as Oracle refuses it.
        std::vector<std::string> orphans;
        try {
            // Counts the rows whose foreign keys find no parent. This runs inside the savepoint,
            // so a refusal here undoes the whole change.
            orphans = queryColumn(db, "SELECT count(*) FROM pragma_foreign_key_check(?1)", name);
        } catch (const AppError &e) {
            // SQLite reports a mismatch when a REFERENCES names parent columns that carry no
            // unique key; only that case becomes ORA-02270, and any other error is rethrown.
            if (e.description().starts_with("foreign key mismatch"))
                refuseStatement(
                    "ORA-02270: no matching unique or primary key for this column-list");
            throw;
        }
        if (!orphans.empty() && orphans.front() != "0")
            refuseStatement("ORA-02298: cannot validate (" + owner + "." + constraintName +
                            ") - parent keys not found");
    }
};

bool TableChanges::run(const std::vector<Token> &tokens, std::int64_t &rows) {
    // Every statement passes here: only these kinds are read further.
    const std::size_t first = significantFrom(tokens, 0);
    const std::size_t second = significantFrom(tokens, first + 1);
    // Fewer than two words: not a statement this handles.
    if (second >= tokens.size())
        return false;
    const bool ofTable =
        tokens[second].is("TABLE") &&
        (tokens[first].is("ALTER") || tokens[first].is("DROP") || tokens[first].is("TRUNCATE"));
    if (!ofTable && !tokens[first].is("RENAME"))
        return false;
    const std::vector<Token> t = significant(tokens);
    if (t.size() < 3)
        return false;
    // Only the file's own tables: the session's temporary ones (its plan table) and names that
    // are none are left to the engine, which says what Oracle says of them.
    const std::size_t named = t[0].is("RENAME") ? 1 : 2;
    if (queryColumn(
            db_,
            "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND upper(name) = upper(?1)",
            storedName(t[named]))
            .empty())
        return false;
    // These statements report no rows.
    rows = 0;
    if (t[0].is("ALTER") && t[1].is("TABLE"))
        return alterTable(t, 2);
    if (t[0].is("DROP") && t[1].is("TABLE"))
        return dropTable(t, 2);
    if (t[0].is("TRUNCATE") && t[1].is("TABLE"))
        return truncateTable(t, 2);
    // Only the exact form RENAME a TO b is taken.
    if (t[0].is("RENAME") && t.size() == 4 && t[2].is("TO")) {
        renameTable(storedName(t[1]), storedName(t[3]));
        return true;
    }
    return false;
}

// (run() has found the table: it is the file's own.)
namespace {

// Its rows hold the table, the constraint name, the column it was written with (empty for a table
// constraint) and the clause text to restore.
constexpr const char *kDisabledTable = "BM$DISABLED_CONSTRAINTS";

} // namespace

void TableChanges::renameTable(const std::string &from, const std::string &to) {
    // Any object of main, not only a table, that already uses the name in any case blocks the
    // rename.
    if (!queryColumn(db_, "SELECT 1 FROM main.sqlite_master WHERE upper(name) = upper(?1)", to)
             .empty())
        refuseStatement("ORA-00955: name is already used by an existing object");
    // The rename and the record updates commit together, or neither does.
    Savepoint savepoint(db_);
    runEngineSql(db_, "ALTER TABLE main." + sqlName(from) + " RENAME TO " + sqlName(to),
                 kErrStatementRejected);
    renameRecords(from, to, {}, {});
    savepoint.release();
}

void TableChanges::renameRecords(const std::string &fromTable, const std::string &toTable,
                                 const std::string &fromColumn, const std::string &toColumn) {
    for (const char *records : {"BM$COMMENTS", "BM$IDENTITY", kDisabledTable}) {
        if (!mainTableExists(db_, records))
            continue;
        const bool columns = !fromColumn.empty();
        if (columns && std::string_view(records) == kDisabledTable)
            continue; // a disabled constraint keeps its own text, read when it is enabled
        runEngineSql(db_, "UPDATE main." + quoteName(records) + " SET " +
                              (columns ? "COLUMN_NAME = " + quoteString(toColumn)
                                       : "TABLE_NAME = " + quoteString(toTable)) +
                              " WHERE upper(TABLE_NAME) = upper(" + quoteString(fromTable) + ")" +
                              (columns ? " AND COLUMN_NAME = " + quoteString(fromColumn) : ""));
    }
}

bool TableChanges::truncateTable(const std::vector<Token> &t, std::size_t at) {
    if (at >= t.size())
        return false;
    const std::string table = storedName(t[at]);
    // Oracle refuses while another table's enabled foreign key names it, rows or not.
    if (!referencingTables(table).empty())
        refuseStatement(
            "ORA-02266: unique/primary keys in table referenced by enabled foreign keys");
    // A plain DELETE of every row; the table's definition, indexes and triggers stay.
    runEngineSql(db_, "DELETE FROM main." + sqlName(table), kErrStatementRejected);
    return true;
}

bool TableChanges::forgetDisabled(const std::string &table, const std::string &name) {
    // An empty name forgets every disabled constraint of the table. The result is whether the
    // DELETE removed any row.
    if (!mainTableExists(db_, kDisabledTable))
        return false;
    runEngineSql(db_, "DELETE FROM main." + quoteName(kDisabledTable) +
                          " WHERE upper(TABLE_NAME) = " + "upper(" + quoteString(table) + ")" +
                          (name.empty()
                               ? std::string()
                               : " AND upper(CONSTRAINT_NAME) = upper(" + quoteString(name) + ")"));
    return sqlite3_changes(db_) > 0;
}

void TableChanges::switchConstraint(const std::string &table, const std::string &name,
                                    bool enable) {
    const Stored s = stored(table);
    // Each column is copied from itself, so only the constraint part of the definition changes.
    Rebuild rebuild{db_, owner_, s, s.definition, {}, {}, name, 'C', false};
    for (const auto &c : s.definition.columns)
        rebuild.sources.push_back(sqlName(c.name));
    const std::string kept = "main." + quoteName(kDisabledTable);
    if (!enable) {
        // Disabling: the constraint leaves the definition. The table is rebuilt without it, and
        // only after that succeeds is its text kept for a later ENABLE.
        const std::optional<TakenConstraint> taken = takeConstraint(rebuild.changed, name, false);
        if (!taken) {
            // The name is looked for among all disabled constraints. If it is already there, the
            // statement does nothing.
            if (mainTableExists(db_, kDisabledTable) &&
                !queryColumn(db_,
                             "SELECT 1 FROM " + kept + " WHERE upper(CONSTRAINT_NAME) = upper(?1)",
                             name)
                     .empty())
                return; // disabled already
            refuseStatement("ORA-02431: cannot disable constraint (" + name +
                            ") - no such constraint");
        }
        // A key cannot be disabled while any other table has a foreign key to this table.
        if (taken->key && !referencingTables(table).empty())
            refuseStatement("ORA-02297: cannot disable constraint (" + owner_ + "." + name +
                            ") - dependencies exist");
        // The record table is made on the first DISABLE.
        if (!mainTableExists(db_, kDisabledTable))
            runEngineSql(db_,
                         "CREATE TABLE " + kept +
                             " (TABLE_NAME TEXT NOT NULL, CONSTRAINT_NAME TEXT NOT NULL, "
                             "COLUMN_NAME TEXT NOT NULL, DEFINITION TEXT NOT NULL)",
                         kErrStatementRejected);
        rebuild.run();
        runEngineSql(db_,
                     "INSERT INTO " + kept + " VALUES (" + quoteString(s.definition.name) + ", " +
                         quoteString(name) + ", " + quoteString(taken->column) + ", " +
                         quoteString(taken->text) + ")",
                     kErrStatementRejected);
        return;
    }
    // Enabled again: the rows there are now are checked, as Oracle validates them.
    std::vector<std::vector<std::string>> found; // its column (none: a table's) and clause
    // Enabling: the kept text is read back by table and name, both compared in any case.
    if (mainTableExists(db_, kDisabledTable))
        found = queryRows(db_,
                          "SELECT COLUMN_NAME, DEFINITION FROM " + kept +
                              " WHERE upper(TABLE_NAME) = upper(?1) AND upper(CONSTRAINT_NAME) = "
                              "upper(?2)",
                          table, name);
    if (found.empty()) {
        // Enabled already, or none of that name.
        TableDefinition probe = s.definition;
        // A probe copy is searched so that the real definition stays untouched. Found there means
        // the constraint is already enabled, and nothing is done.
        if (takeConstraint(probe, name, false))
            return;
        refuseStatement("ORA-02430: cannot enable constraint (" + name + ") - no such constraint");
    }
    const std::string &columnName = found.front()[0], &text = found.front()[1];
    const std::vector<Token> words = significant(tokenize(text));
    // The first keyword found decides the kind used in failure messages. Example: "CONSTRAINT C1
    // CHECK (A > 0)" gives 'C', and "REFERENCES P (ID)" gives 'R'.
    for (const Token &w : words)
        if (w.is("PRIMARY") || w.is("UNIQUE") || w.is("REFERENCES") || w.is("CHECK") ||
            w.is("NOT")) {
            rebuild.constraintKind = w.is("PRIMARY")      ? 'P'
                                     : w.is("UNIQUE")     ? 'U'
                                     : w.is("REFERENCES") ? 'R'
                                                          : 'C';
            break;
        }
    // A table constraint returns to the constraint list. A column's clause is appended to that
    // column's definition text, which must still exist.
    if (columnName.empty()) {
        rebuild.changed.constraints.push_back({name, text, tokenize(text)});
    } else {
        const int index = rebuild.changed.columnIndex(columnName);
        if (index < 0)
            refuseStatement("ORA-00904: \"" + columnName + "\": invalid identifier");
        auto &definition = rebuild.changed.columns[std::size_t(index)].definition;
        definition += " " + text;
    }
    // The rebuild copies the current rows under the restored constraint, so failing rows refuse
    // the ENABLE. forgetDisabled runs only after that succeeds.
    rebuild.run();
    forgetDisabled(s.definition.name, name);
}

void TableChanges::dropForeignKeysTo(const std::string &child, const std::string &parent) {
    const Stored s = stored(child);
    Rebuild rebuild{db_, owner_, s, s.definition, {}, {}, {}, 'C', false};
    for (const auto &c : s.definition.columns)
        rebuild.sources.push_back(sqlName(c.name));
    // True when a REFERENCES is followed by the parent's name, in any case.
    const auto namesParent = [&](const std::vector<Token> &tokens) {
        const std::vector<Token> words = significant(tokens);
        for (std::size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i].is("REFERENCES") &&
                upperAscii(storedName(words[i + 1])) == upperAscii(parent))
                return true;
        return false;
    };
    auto &constraints = rebuild.changed.constraints;
    // Table-level constraints naming the parent are removed by their tokens. Column-level
    // REFERENCES clauses are removed through columnParts below.
    constraints.erase(
        std::remove_if(constraints.begin(), constraints.end(),
                       [&](const TableDefinition::Constraint &c) { return namesParent(c.tokens); }),
        constraints.end());
    for (auto &c : rebuild.changed.columns) {
        ColumnParts parts = columnParts(c.definition);
        auto &clauses = parts.clauses;
        clauses.erase(std::remove_if(clauses.begin(), clauses.end(),
                                     [&](const auto &clause) {
                                         return clause.first == "REFERENCES" &&
                                                namesParent(tokenize(clause.second));
                                     }),
                      clauses.end());
        c.definition = joinParts(parts);
    }
    rebuild.run();
}

bool TableChanges::dropTable(const std::vector<Token> &t, std::size_t at) {
    if (at >= t.size())
        return false;
    const std::string table = storedName(t[at]);
    bool cascade = false;
    for (std::size_t i = at + 1; i < t.size(); ++i) {
        // Only CASCADE CONSTRAINTS and PURGE may follow the name, in any order and number.
        if (t[i].is("CASCADE") && i + 1 < t.size() && t[i + 1].is("CONSTRAINTS")) {
            cascade = true;
            ++i;
        } else if (!t[i].is("PURGE")) { // PURGE: no recycle bin here, a dropped table is gone
            return false;               // not Oracle's: left for the engine to refuse
        }
    }
    // Without CASCADE CONSTRAINTS any referencing table refuses the drop. With it, each child is
    // rebuilt without its foreign keys to this table before the drop.
    const std::vector<std::string> children = referencingTables(table);
    if (!children.empty() && !cascade)
        refuseStatement("ORA-02449: unique/primary keys in table referenced by foreign keys");
    // CASCADE CONSTRAINTS: the foreign keys that name the table go first.
    for (const std::string &child : children)
        dropForeignKeysTo(child, table);
    // Foreign keys are off so that SQLite's implicit deletion of the dropped rows runs no foreign
    // key checks or actions. They are turned back on even when the drop fails.
    runEngineSql(db_, "PRAGMA foreign_keys = OFF", kErrStatementRejected);
    try {
        runEngineSql(db_, "DROP TABLE main." + sqlName(table), kErrStatementRejected);
    } catch (...) {
        sqlite3_exec(db_, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        throw;
    }
    runEngineSql(db_, "PRAGMA foreign_keys = ON", kErrStatementRejected);
    // Disabled constraints kept for the table are forgotten with it.
    forgetDisabled(table, {});
    // Its comments go with it, as Oracle's do.
    if (mainTableExists(db_, "BM$COMMENTS"))
        runEngineSql(db_, "DELETE FROM main.\"BM$COMMENTS\" WHERE upper(TABLE_NAME) = upper(" +
                              quoteString(table) + ")");
    return true;
}

bool TableChanges::alterTable(const std::vector<Token> &t, std::size_t at) {
    // A table name and an action word are both needed.
    if (at + 1 >= t.size())
        return false;
    const std::string table = storedName(t[at]);
    std::size_t i = at + 1;
    const Token &action = t[i];

    // RENAME TO and RENAME COLUMN: SQLite does these in place, names in every reference too.
    if (action.is("RENAME")) {
        // Only ALTER TABLE t RENAME TO n, with nothing after the new name.
        if (i + 2 < t.size() && t[i + 1].is("TO") && i + 3 == t.size()) {
            renameTable(table, storedName(t[i + 2]));
            return true;
        }
        // Only ALTER TABLE t RENAME COLUMN a TO b. The old column must exist and the new name must
        // be free, both compared as columnIndex compares them.
        if (i + 4 < t.size() && t[i + 1].is("COLUMN") && t[i + 3].is("TO") && i + 5 == t.size()) {
            const Stored s = stored(table);
            const std::string from = storedName(t[i + 2]), to = storedName(t[i + 4]);
            if (s.definition.columnIndex(from) < 0)
                refuseStatement("ORA-00904: \"" + from + "\": invalid identifier");
            if (s.definition.columnIndex(to) >= 0)
                refuseStatement("ORA-00957: duplicate column name");
            Savepoint savepoint(db_);
            runEngineSql(db_,
                         "ALTER TABLE main." + sqlName(table) + " RENAME COLUMN " + sqlName(from) +
                             " TO " + sqlName(to),
                         kErrStatementRejected);
            // Comment and identity records follow the column. Disabled constraints keep their
            // text, as renameRecords notes.
            renameRecords(table, table, from, to);
            savepoint.release();
            return true;
        }
        return false;
    }
    // ENABLE | DISABLE [VALIDATE | NOVALIDATE] CONSTRAINT n, and MODIFY CONSTRAINT n ENABLE.
    {
        // Example: "ALTER TABLE T DISABLE NOVALIDATE CONSTRAINT C1 KEEP INDEX" leaves name C1,
        // enable false and k at KEEP. VALIDATE and NOVALIDATE are skipped and change nothing:
        // enabling always checks the rows.
        std::size_t k = i;
        std::optional<bool> enable;
        std::string name;
        if (t[k].is("ENABLE") || t[k].is("DISABLE")) {
            enable = t[k].is("ENABLE");
            ++k;
            while (k < t.size() && (t[k].is("VALIDATE") || t[k].is("NOVALIDATE")))
                ++k;
            if (k + 1 < t.size() && t[k].is("CONSTRAINT"))
                name = storedName(t[k + 1]);
            k += 2;
        } else if (t[k].is("MODIFY") && k + 3 < t.size() && t[k + 1].is("CONSTRAINT") &&
                   (t[k + 3].is("ENABLE") || t[k + 3].is("DISABLE"))) {
            name = storedName(t[k + 2]);
            enable = t[k + 3].is("ENABLE");
            k += 4;
            while (k < t.size() && (t[k].is("VALIDATE") || t[k].is("NOVALIDATE")))
                ++k;
        }
        // Only the word at k is examined. CASCADE is refused with its own message, KEEP or DROP
        // (as in KEEP INDEX) is tolerated, and any other word leaves the statement to the engine.
        if (enable && !name.empty()) {
            if (k < t.size()) {
                if (t[k].is("CASCADE"))
                    refuseStatement(
                        "DISABLE … CASCADE is not offered by the embedded engine: disable the "
                        "foreign keys that name the key first.");
                if (!t[k].is("KEEP") && !t[k].is("DROP"))
                    return false;
            }
            switchConstraint(table, name, *enable);
            return true;
        }
    }
    // Any other action is left to the engine.
    if (!action.is("ADD") && !action.is("MODIFY") && !action.is("DROP"))
        return false;

    const Stored s = stored(table);
    // Every existing column starts out copied from itself, and sources stays in step with
    // changed.columns below.
    Rebuild rebuild{db_, owner_, s, s.definition, {}, {}, {}, 'C', false};
    for (const auto &c : s.definition.columns)
        rebuild.sources.push_back(sqlName(c.name));
    TableDefinition &changed = rebuild.changed;

    // The items of ADD ( … ) and MODIFY ( … ), or the one item after the word.
    std::vector<std::pair<std::size_t, std::size_t>> items;
    if (action.is("ADD") || action.is("MODIFY")) {
        if (i + 1 >= t.size())
            refuseStatement("ORA-00904: : invalid identifier");
        // A bracketed list must end the statement; without brackets, the rest of the statement is
        // one item.
        if (t[i + 1].isOp("(")) {
            std::size_t close = t.size();
            items = listItems(t, i + 1, close);
            if (close + 1 != t.size())
                refuseStatement("ORA-01735: invalid ALTER TABLE option");
        } else {
            items.emplace_back(i + 1, t.size());
        }
    }

    if (action.is("ADD")) {
        for (const auto &[first, last] : items) {
            // Each item is translated on its own, so "ADD (A NUMBER, CONSTRAINT K UNIQUE (A))"
            // yields one column and then one constraint.
            Item item = translatedItem(textOf(t, first, last));
            if (item.constraint) {
                // A Rebuild holds one name and one kind. With several constraints in one ADD, a
                // failed check is reported with the last one's. An unnamed constraint is reported
                // under the table's name.
                rebuild.constraintName = item.clause.name.empty() ? table : item.clause.name;
                const std::vector<Token> ct = significant(item.clause.tokens);
                for (const Token &w : ct)
                    if (w.is("PRIMARY") || w.is("UNIQUE") || w.is("FOREIGN") || w.is("CHECK")) {
                        rebuild.constraintKind = w.is("PRIMARY")   ? 'P'
                                                 : w.is("UNIQUE")  ? 'U'
                                                 : w.is("FOREIGN") ? 'R'
                                                                   : 'C';
                        break;
                    }
                // The name is checked only against the table-level constraints, compared in any
                // case.
                if (!item.clause.name.empty())
                    for (const auto &c : changed.constraints)
                        if (upperAscii(c.name) == upperAscii(item.clause.name))
                            refuseStatement(
                                "ORA-02264: name already used by an existing constraint");
                // An existing primary key is looked for only among table-level constraints, by the
                // word PRIMARY in their tokens.
                if (rebuild.constraintKind == 'P')
                    for (const auto &c : changed.constraints)
                        for (const Token &w : c.tokens)
                            if (w.is("PRIMARY"))
                                refuseStatement("ORA-02260: table can have only one primary key");
                if (rebuild.constraintKind == 'P')
                    // A key's columns hold no nulls; SQLite's own keys would take them.
                    for (const std::string &name : constraintColumns(changed, item.clause)) {
                        const auto nulls =
                            queryColumn(db_, "SELECT count(*) FROM main." + sqlName(table) +
                                                 " WHERE " + sqlName(name) + " IS NULL");
                        if (!nulls.empty() && nulls.front() != "0")
                            refuseStatement(
                                "ORA-01449: column contains NULL values; cannot alter to NOT "
                                "NULL");
                    }
                changed.constraints.push_back(std::move(item.clause));
            } else {
                if (changed.columnIndex(item.column.name) >= 0)
                    refuseStatement("ORA-01430: column being added already exists in table");
                const ColumnParts parts = columnParts(item.column.definition);
                bool notNull = false, hasDefault = false;
                for (const auto &[kind, text] : parts.clauses) {
                    // PRIMARY counts as NOT NULL. A DEFAULT makes the column non-mandatory,
                    // because the copy fills existing rows with it. Example: ADD (C NUMBER DEFAULT
                    // 0 NOT NULL) on a filled table gives each row 0 and succeeds.
                    notNull = notNull || kind == "NOT NULL" || kind == "PRIMARY";
                    hasDefault = hasDefault || kind == "DEFAULT";
                }
                rebuild.addingMandatoryColumn =
                    rebuild.addingMandatoryColumn || (notNull && !hasDefault);
                changed.columns.push_back(std::move(item.column));
                // The empty source keeps sources in step with columns and lets the copy leave the
                // new column to its default.
                rebuild.sources.emplace_back(); // its default, as Oracle fills existing rows
            }
        }
        rebuild.run();
        return true;
    }

    if (action.is("MODIFY")) {
        for (const auto &[first, last] : items) {
            if (first >= last)
                refuseStatement("ORA-00904: : invalid identifier");
            // The first word of an item is the column; the rest is what changes.
            const std::string name = storedName(t[first]);
            const int index = changed.columnIndex(name);
            if (index < 0)
                refuseStatement("ORA-00904: \"" + name + "\": invalid identifier");
            auto &target = changed.columns[std::size_t(index)];
            ColumnParts now = columnParts(target.definition);
            // What the MODIFY says, read as the engine keeps a column.
            const ColumnParts wanted = columnParts(
                translatedItem(sqlName(name) + " " + textOf(t, first + 1, last)).column.definition);
            // An empty type means the MODIFY changes only clauses, such as MODIFY (A NOT NULL).
            const bool typeChanges = !wanted.type.empty() && wanted.type != now.type;
            if (typeChanges) {
                // count(column) counts only values that are not null, so a column with no values
                // can change to any type.
                const auto filled = queryColumn(db_, "SELECT count(" + sqlName(name) +
                                                         ") FROM main." + sqlName(table));
                if (!filled.empty() && filled.front() != "0") {
                    // Oracle changes a filled column only to a wider one of its kind.
                    // (A type in characters is kept quoted: "VARCHAR2(10 CHAR)".)
                    const auto declared = [](const std::string &type) {
                        return type.size() > 1 && type.front() == '"' && type.back() == '"'
                                   ? type.substr(1, type.size() - 2)
                                   : type;
                    };
                    const OracleColumnType from = oracleColumnType(declared(now.type)),
                                           to = oracleColumnType(declared(wanted.type));
                    // Example: NUMBER to VARCHAR2 on a filled column gives ORA-01439.
                    if (from.dataType != to.dataType)
                        refuseStatement("ORA-01439: column to be modified must be empty to change "
                                        "datatype");
                    // The new length is checked in characters or, for a byte length, by the
                    // value's length as a BLOB. Example: a value 'abcdef' against VARCHAR2(5)
                    // gives 6 > 5 and ORA-01441. A longer type always passes.
                    if (from.character && to.character) {
                        // Shorter: every value must still fit.
                        const std::string length =
                            to.inCharacters ? "length(" + sqlName(name) + ")"
                                            : "length(CAST(" + sqlName(name) + " AS BLOB))";
                        const auto tooLong = queryColumn(
                            db_, "SELECT count(*) FROM main." + sqlName(table) + " WHERE " +
                                     length + " > " + std::to_string(to.charLength));
                        if (!tooLong.empty() && tooLong.front() != "0")
                            refuseStatement(
                                "ORA-01441: cannot decrease column length because some value "
                                "is too big");
                    } else if (!from.character && !to.character) {
                        // A negative precision or scale counts as 1000, wider than any given one.
                        // Example: NUMBER(10,2) to NUMBER(8,2) is refused, and NUMBER(8,2) to
                        // NUMBER(10,2) passes.
                        const auto widest = [](long long v) { return v < 0 ? 1000 : v; };
                        if (widest(to.precision) < widest(from.precision) ||
                            (to.scale >= 0 ? to.scale : 1000) <
                                (from.scale >= 0 ? from.scale : 1000))
                            refuseStatement(
                                "ORA-01440: column to be modified must be empty to decrease "
                                "precision or scale");
                    }
                }
                now.type = wanted.type;
            }
            for (const auto &clause : wanted.clauses) {
                const std::string &kind = clause.first, &text = clause.second;
                // NULL and NOT NULL replace each other; any other kind replaces only its own kind.
                const auto same = [&kind](const auto &held) {
                    return held.first == kind || (kind == "NULL" && held.first == "NOT NULL") ||
                           (kind == "NOT NULL" && held.first == "NULL");
                };
                if (kind == "NOT NULL" || kind == "NULL" || kind == "DEFAULT") {
                    if (kind == "NOT NULL") {
                        // Oracle names the constraint, which has no name unless one is given.
                        const auto words = significant(tokenize(text));
                        // The name comes from a CONSTRAINT n prefix; without one it stays empty
                        // and the message names OWNER. with nothing after it.
                        rebuild.constraintName = words.size() > 1 && words[0].is("CONSTRAINT")
                                                     ? storedName(words[1])
                                                     : std::string();
                        for (const auto &clause : now.clauses)
                            if (clause.first == "NOT NULL")
                                refuseStatement(
                                    "ORA-01442: column to be modified to NOT NULL is already "
                                    "NOT NULL");
                    }
                    // Example: a column "NUMBER NOT NULL" with MODIFY (A NULL) loses the NOT NULL
                    // clause, and NULL itself is not kept, leaving "NUMBER".
                    now.clauses.erase(std::remove_if(now.clauses.begin(), now.clauses.end(), same),
                                      now.clauses.end());
                    if (kind != "NULL")
                        now.clauses.emplace_back(kind, text);
                } else {
                    // Other clauses, such as CHECK or UNIQUE, are added beside those the column
                    // has.
                    now.clauses.emplace_back(kind, text); // a constraint on the column
                }
            }
            target.definition = joinParts(now);
        }
        // NOT NULL on rows that hold nulls: said as Oracle says it, not as a copy failure.
        rebuild.constraintKind = 'N';
        // The copy checks each modified column's new type and clauses on every row, and any
        // failure refuses the whole MODIFY.
        rebuild.run();
        return true;
    }

    // DROP COLUMN c | DROP (c, …) | DROP CONSTRAINT n [CASCADE] | DROP PRIMARY KEY
    if (i + 1 >= t.size())
        return false;
    std::vector<std::string> gone;
    // CASCADE CONSTRAINTS as the last two words counts for the column forms below.
    const bool cascade =
        t.size() >= 2 && t[t.size() - 2].is("CASCADE") && t.back().is("CONSTRAINTS");
    if (t[i + 1].is("COLUMN") && i + 2 < t.size()) {
        gone.push_back(storedName(t[i + 2]));
        // DROP COLUMN c accepts only CASCADE CONSTRAINTS after the name; any other trailing words
        // leave the statement to the engine.
        if (i + 3 != t.size() &&
            !(i + 5 == t.size() && t[i + 3].is("CASCADE") && t[i + 4].is("CONSTRAINTS")))
            return false;
    } else if (t[i + 1].isOp("(")) {
        std::size_t close = t.size();
        // DROP (a, b): the first word of each non-empty item is a column.
        for (const auto &[first, last] : listItems(t, i + 1, close))
            if (first < last)
                gone.push_back(storedName(t[first]));
    } else if (t[i + 1].is("CONSTRAINT") || t[i + 1].is("PRIMARY")) {
        const bool primary = t[i + 1].is("PRIMARY");
        if (primary && !(i + 2 < t.size() && t[i + 2].is("KEY")))
            return false;
        const std::string name = primary ? std::string() : storedName(t[i + 2]);
        // In this branch CASCADE alone, as the last word, is enough.
        const bool cascade = t.back().is("CASCADE");
        // The constraint leaves changed now, and the rebuild below makes the table without it.
        const std::optional<TakenConstraint> found = takeConstraint(changed, name, primary);
        if (!found) {
            // A constraint disabled earlier is dropped from where it waits.
            if (!primary && forgetDisabled(table, name))
                return true;
            refuseStatement(primary
                                ? "ORA-02441: Cannot drop nonexistent primary key"
                                : "ORA-02443: Cannot drop constraint  - nonexistent constraint");
        }
        // A key other tables' foreign keys name stays, unless CASCADE drops those too.
        const bool key = primary || found->key;
        if (key && !cascade && !referencingTables(table).empty())
            refuseStatement(
                "ORA-02273: this unique/primary key is referenced by some foreign keys");
        if (key && cascade)
            for (const std::string &child : referencingTables(table))
                dropForeignKeysTo(child, table);
        // With CASCADE, the child tables were already rebuilt without their foreign keys, each in
        // its own rebuild.
        rebuild.run();
        return true;
    } else {
        return false;
    }
    // Columns go with the constraints on them alone; one in a key of several columns stays,
    // and so does a key column other tables' foreign keys name, unless CASCADE CONSTRAINTS
    // takes those constraints too.
    bool parentKey = false;
    // Each named column must exist, and the last remaining column cannot go.
    for (const std::string &name : gone) {
        const int index = changed.columnIndex(name);
        if (index < 0)
            refuseStatement("ORA-00904: \"" + name + "\": invalid identifier");
        if (changed.columns.size() == 1)
            refuseStatement("ORA-12983: cannot drop all columns in a table");
        // A column-level PRIMARY or UNIQUE makes the column part of a parent key.
        for (const auto &[kind, text] :
             columnParts(changed.columns[std::size_t(index)].definition).clauses)
            parentKey = parentKey || kind == "PRIMARY" || kind == "UNIQUE";
        auto &constraints = changed.constraints;
        // Table constraints are matched by the columns they use. One over this column alone is
        // removed. One over several columns refuses the drop unless CASCADE CONSTRAINTS was given,
        // and then it is removed as well.
        for (auto it = constraints.begin(); it != constraints.end();) {
            const auto columns = constraintColumns(changed, *it);
            if (std::find(columns.begin(), columns.end(), name) == columns.end()) {
                ++it;
                continue;
            }
            for (const Token &w : it->tokens)
                parentKey = parentKey || w.is("PRIMARY") || w.is("UNIQUE");
            if (columns.size() > 1 && !cascade)
                refuseStatement("ORA-12991: column is referenced in a multi-column constraint");
            it = constraints.erase(it);
        }
        // The column and its source are removed at the same index, so sources stays parallel to
        // columns.
        changed.columns.erase(changed.columns.begin() + index);
        rebuild.sources.erase(rebuild.sources.begin() + index);
        // Remembered so that indexes and triggers mentioning the column are not made again.
        rebuild.dropped.push_back(name);
    }
    // Other tables' foreign keys to a dropped key column refuse the drop without CASCADE
    // CONSTRAINTS. With it, those foreign keys are removed from the child tables first.
    if (parentKey && !referencingTables(table).empty()) {
        if (!cascade)
            refuseStatement("ORA-12992: cannot drop parent key column");
        for (const std::string &child : referencingTables(table))
            dropForeignKeysTo(child, table);
    }
    rebuild.run();
    return true;
}

} // namespace bm::db
