/*
 * Turns Oracle identity-column clauses into sequences plus bookkeeping rows. takeIdentityClauses
 * cuts each clause out of a CREATE TABLE's tokens and leaves NOT NULL in its place, so the table
 * can be made without the clause. record then creates each column's sequence through Sequences and
 * writes its generation, ON NULL flag, start and increment into main."BM$IDENTITY". It creates
 * that table and its view on first use. of reads the rows back, modify rewrites one row and
 * restarts its sequence, forget drops the rows with the table, and BM_IDENTITY_COLUMN answers from
 * the same table inside SQL.
 */
#include "db/embedded/IdentityColumns.h"

#include "db/embedded/EngineStatements.h"
#include "db/embedded/FunctionGuard.h"
#include "db/embedded/SchemaVersion.h"
#include "db/embedded/Sequences.h"
#include "db/embedded/SqlValues.h"
#include "db/embedded/TableDefinition.h"
#include "sql/AppError.h"

#include <charconv>
#include <sqlite3.h>

namespace bm::db {

namespace {

// The whole token must parse as a long long. "1.5" stops at the point and a value past the range
// of long long fails, and both become ORA-01722.
long long wholeNumber(const Token &t) {
    long long value = 0;
    const auto [end, error] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), value);
    if (error != std::errc() || end != t.text.data() + t.text.size())
        throw AppError(kErrStatementRejected, kEngineSource, "ORA-01722: invalid number");
    return value;
}

// GENERATED [ALWAYS | BY DEFAULT [ON NULL]] AS IDENTITY [(START WITH n | LIMIT VALUE,
// INCREMENT BY m …)] read from the word GENERATED at k into the column; the index past the
// clause, or 0 when the words are not an identity clause.
std::size_t readIdentityClause(const std::vector<Token> &tokens, std::size_t k,
                               IdentityColumn &column, bool *startAtLimit = nullptr) {
    std::size_t j = significantFrom(tokens, k + 1);
    if (j < tokens.size() && tokens[j].is("ALWAYS")) {
        column.always = true;
        j = significantFrom(tokens, j + 1);
    } else if (j < tokens.size() && tokens[j].is("BY")) {
        column.always = false;
        // The word after BY is skipped as DEFAULT without checking it, so j lands on ON or AS.
        j = significantFrom(tokens, significantFrom(tokens, j + 1) + 1); // past DEFAULT
        // onNull changes only on the BY DEFAULT path. After ALWAYS it keeps what column already
        // held, which in modify is the stored flag.
        column.onNull = j < tokens.size() && tokens[j].is("ON");
        if (column.onNull)
            j = significantFrom(tokens, significantFrom(tokens, j + 1) + 1); // past NULL
    } else {
        column.always = true; // GENERATED AS IDENTITY: ALWAYS is the default
    }
    // Returning 0 means the words were not an identity clause. Fields already written into column
    // are left as they are.
    if (j >= tokens.size() || !tokens[j].is("AS"))
        return 0;
    j = significantFrom(tokens, j + 1);
    if (j >= tokens.size() || !tokens[j].is("IDENTITY"))
        return 0;
    std::size_t end = j + 1;
    const std::size_t options = significantFrom(tokens, end);
    if (options < tokens.size() && tokens[options].isOp("(")) {
        // inner counts parentheses, so the options end at the ")" matching the one at options and
        // not at a nested one.
        int inner = 0;
        for (std::size_t o = options; o < tokens.size(); ++o) {
            if (tokens[o].isOp("("))
                ++inner;
            else if (tokens[o].isOp(")") && --inner == 0) {
                end = o + 1;
                break;
            }
            // Each token is tried as the start of a three-word pattern such as START WITH n or
            // INCREMENT BY m. The value is the second significant token after it.
            const std::size_t next = significantFrom(tokens, o + 1);
            const std::size_t value = significantFrom(tokens, next + 1);
            // Near the end there is no room for a value, but the scan goes on so that the closing
            // parenthesis is still found.
            if (value >= tokens.size())
                continue;
            const bool start = tokens[o].is("START") && tokens[next].is("WITH");
            if (start && tokens[value].is("LIMIT")) {
                // START WITH LIMIT VALUE: past the values the column holds (ALTER only).
                if (!startAtLimit)
                    throw AppError(kErrStatementRejected, kEngineSource,
                                   "ORA-30674: identity column LIMIT VALUE option only allowed "
                                   "for ALTER TABLE");
                *startAtLimit = true;
            } else if (tokens[value].kind == TokenKind::Number) {
                // Options not named keep the values column had before the call, which in modify
                // are the stored ones. Words outside these two patterns are passed over.
                if (start)
                    column.start = wholeNumber(tokens[value]);
                else if (tokens[o].is("INCREMENT") && tokens[next].is("BY"))
                    column.increment = wholeNumber(tokens[value]);
            }
        }
    }
    // This is checked after the options, so a zero increment is refused whether it came from the
    // clause or from the values already held.
    if (column.increment == 0)
        throw AppError(kErrStatementRejected, kEngineSource,
                       "ORA-04002: INCREMENT must be a non-zero integer");
    return end;
}
} // namespace

// The walk stays at depth 1 of the table's parentheses. itemStart marks the first token of the
// current column definition, and the first significant word there is taken as the column name.
std::vector<IdentityColumn> takeIdentityClauses(std::vector<Token> &tokens) {
    std::vector<IdentityColumn> found;
    const std::optional<CreateTableParts> parts = createTableParts(tokens);
    if (!parts)
        return found;
    const std::size_t open = parts->open;
    const std::string table = storedName(tokens[parts->name]);
    // The loop begins on the opening parenthesis itself, which raises depth to 1. The matching ")"
    // brings it back to 0 and ends the walk.
    int depth = 0;
    std::size_t itemStart = open + 1;
    for (std::size_t k = open; k < tokens.size(); ++k) {
        if (tokens[k].isOp("(")) {
            ++depth;
            continue;
        }
        if (tokens[k].isOp(")")) {
            if (--depth == 0)
                break;
            continue;
        }
        if (depth == 1 && tokens[k].isOp(",")) {
            itemStart = k + 1;
            continue;
        }
        // A GENERATED inside a nested parenthesis, such as a default expression or constraint, is
        // not treated as a clause.
        if (depth != 1 || !tokens[k].is("GENERATED"))
            continue;
        IdentityColumn column;
        column.table = table;
        column.column = storedName(tokens[significantFrom(tokens, itemStart)]);
        const std::size_t end = readIdentityClause(tokens, k, column);
        if (end == 0)
            continue;
        // For example, table EMP and column ID give ISEQ$$_EMP$ID, built from the stored forms of
        // both names.
        column.sequence = "ISEQ$$_" + table + "$" + column.column;
        // The clause's tokens become space tokens and keep their offsets. The first carries " NOT
        // NULL " and the rest are empty, so the definition reads NOT NULL where the clause stood.
        for (std::size_t b = k; b < end; ++b)
            tokens[b] = {TokenKind::Space, b == k ? " NOT NULL " : "", tokens[b].offset};
        found.push_back(std::move(column));
        // The walk jumps past the clause. Its own parentheses are now spaces and are never
        // counted, so depth stays right.
        k = end - 1;
    }
    return found;
}

namespace {

// The arguments are table, column and which. Table names match in any case and column names match
// exactly. Which 0 needs only a row, any other value also needs ON_NULL to be YES, and no
// BM$IDENTITY table gives NO.
void identityColumnFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const auto text = [&](int i) { return std::string(textOf(argv[i])); };
    bool yes = false;
    if (mainTableExists(db, "BM$IDENTITY")) {
        const auto onNull = queryColumn(db,
                                        "SELECT ON_NULL FROM main.\"BM$IDENTITY\" WHERE "
                                        "upper(TABLE_NAME) = upper(?1) AND COLUMN_NAME = ?2",
                                        text(0), text(1));
        yes = !onNull.empty() && (sqlite3_value_int(argv[2]) == 0 || onNull.front() == "YES");
    }
    sqlite3_result_text(ctx, yes ? "YES" : "NO", -1, SQLITE_STATIC);
}

} // namespace

void registerIdentityColumnFunction(sqlite3 *db) {
    sqlite3_create_function(db, "BM_IDENTITY_COLUMN", 3, SQLITE_UTF8, nullptr,
                            guarded<identityColumnFunction>, nullptr, nullptr);
}

void IdentityColumns::installView() {
    // Both views are dropped first so that a repeated call replaces them. Only
    // USER_TAB_IDENTITY_COLS is made again.
    runEngineSql(db_, "DROP VIEW IF EXISTS temp.USER_TAB_IDENTITY_COLS");
    runEngineSql(db_, "DROP VIEW IF EXISTS temp.ALL_TAB_IDENTITY_COLS");
    // Without the table, an empty view with the same columns lets queries run and return no rows.
    // IDENTITY_OPTIONS reads like "START WITH: 1, INCREMENT BY: 1".
    if (mainTableExists(db_, "BM$IDENTITY"))
        runEngineSql(db_,
                     "CREATE TEMP VIEW USER_TAB_IDENTITY_COLS AS SELECT TABLE_NAME, COLUMN_NAME, "
                     "GENERATION_TYPE, SEQUENCE_NAME, 'START WITH: ' || START_WITH || ', INCREMENT "
                     "BY: ' || INCREMENT_BY AS IDENTITY_OPTIONS FROM main.\"BM$IDENTITY\"");
    else
        runEngineSql(
            db_, "CREATE TEMP VIEW USER_TAB_IDENTITY_COLS AS SELECT NULL AS TABLE_NAME, NULL AS "
                 "COLUMN_NAME, NULL AS GENERATION_TYPE, NULL AS SEQUENCE_NAME, NULL AS "
                 "IDENTITY_OPTIONS WHERE 0");
}

void IdentityColumns::record(const std::vector<IdentityColumn> &columns) {
    if (!mainTableExists(db_, "BM$IDENTITY")) {
        runEngineSql(
            db_, "CREATE TABLE main.\"BM$IDENTITY\" (TABLE_NAME TEXT NOT NULL, COLUMN_NAME TEXT "
                 "NOT NULL, GENERATION_TYPE TEXT NOT NULL, ON_NULL TEXT NOT NULL, SEQUENCE_NAME "
                 "TEXT NOT NULL, START_WITH INTEGER, INCREMENT_BY INTEGER, PRIMARY KEY "
                 "(TABLE_NAME, COLUMN_NAME))");
        // The view is rebuilt so that it reads the new table instead of the empty placeholder.
        installView();
    }
    for (const IdentityColumn &c : columns) {
        sequences_.run(tokenize("CREATE SEQUENCE " + quoteName(c.sequence) + " START WITH " +
                                std::to_string(c.start) + " INCREMENT BY " +
                                std::to_string(c.increment)));
        // INSERT OR REPLACE on the key (TABLE_NAME, COLUMN_NAME) overwrites a row already held
        // under the same names.
        runEngineSql(db_, "INSERT OR REPLACE INTO main.\"BM$IDENTITY\" VALUES (" +
                              quoteString(c.table) + ", " + quoteString(c.column) + ", " +
                              quoteString(c.always ? "ALWAYS" : "BY DEFAULT") + ", " +
                              quoteString(c.onNull ? "YES" : "NO") + ", " +
                              quoteString(c.sequence) + ", " + std::to_string(c.start) + ", " +
                              std::to_string(c.increment) + ")");
    }
}

std::vector<IdentityColumn> IdentityColumns::of(const std::string &table) const {
    std::vector<IdentityColumn> columns;
    if (!mainTableExists(db_, "BM$IDENTITY"))
        return columns;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT TABLE_NAME, COLUMN_NAME, GENERATION_TYPE, ON_NULL, "
                           "SEQUENCE_NAME, START_WITH, INCREMENT_BY FROM main.\"BM$IDENTITY\" "
                           "WHERE upper(TABLE_NAME) = upper(?1)",
                           -1, &stmt, nullptr) != SQLITE_OK)
        throw AppError(kErrGeneral, kEngineSource, sqlite3_errmsg(db_));
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    // Every text column read here is declared NOT NULL by record's CREATE TABLE.
    const auto text = [&](int i) {
        return std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
    };
    // "ALWAYS" and "YES" turn back into the flags record wrote them from.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        columns.push_back({text(0), text(1), text(4), text(2) == "ALWAYS", text(3) == "YES",
                           sqlite3_column_int64(stmt, 5), sqlite3_column_int64(stmt, 6)});
    sqlite3_finalize(stmt);
    return columns;
}

bool IdentityColumns::modify(const std::vector<Token> &tokens) {
    // Because trivia and semicolons are left out, at[0] to at[3] must be ALTER, TABLE, the table
    // name and MODIFY.
    std::vector<std::size_t> at; // the significant tokens' places
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (!tokens[i].isTrivia() && !tokens[i].isOp(";"))
            at.push_back(i);
    if (at.size() < 6 || !tokens[at[0]].is("ALTER") || !tokens[at[1]].is("TABLE") ||
        !tokens[at[3]].is("MODIFY"))
        return false;
    // An optional "(" after MODIFY moves the column name from the fifth significant word to the
    // sixth.
    const std::size_t name = tokens[at[4]].isOp("(") ? 5 : 4;
    if (name + 1 >= at.size() || !tokens[at[name + 1]].is("GENERATED"))
        return false;
    const std::string table = storedName(tokens[at[2]]);
    const std::string columnName = storedName(tokens[at[name]]);
    IdentityColumn column;
    // The column's stored row is matched on its name in any ASCII case, and a later match replaces
    // an earlier one.
    for (const IdentityColumn &held : of(table))
        if (upperAscii(held.column) == upperAscii(columnName))
            column = held;
    // An empty sequence name is read as "no stored row matched".
    if (column.sequence.empty())
        throw AppError(kErrStatementRejected, kEngineSource,
                       "ORA-30673: column to be modified is not an identity column");
    bool startAtLimit = false;
    // readIdentityClause may overwrite start, but an empty column under LIMIT VALUE goes back to
    // the start it had before, so that value is kept here.
    const long long oldStart = column.start;
    const std::size_t end = readIdentityClause(tokens, at[name + 1], column, &startAtLimit);
    if (end == 0)
        throw AppError(kErrStatementRejected, kEngineSource, "ORA-02000: missing IDENTITY keyword");
    std::size_t rest = significantFrom(tokens, end);
    // With "(" after MODIFY, one ")" may follow the clause. After that only a semicolon or the end
    // is accepted.
    if (name == 5 && rest < tokens.size() && tokens[rest].isOp(")"))
        rest = significantFrom(tokens, rest + 1);
    if (rest < tokens.size() && !tokens[rest].isOp(";"))
        throw AppError(kErrStatementRejected, kEngineSource,
                       "ORA-01735: invalid ALTER TABLE option");
    long long next = column.start;
    if (startAtLimit) {
        // Past the highest value held (the lowest for a descending column); an empty column
        // starts where it was made to.
        const auto held = queryColumn(
            db_, std::string("SELECT CAST(") + (column.increment > 0 ? "ceil(max(" : "floor(min(") +
                     quoteName(column.column) + ")) AS INTEGER) FROM main." + quoteName(table));
        // An empty table yields no row or a NULL, so next stays at the old start.
        next = oldStart;
        if (!held.empty() && !held.front().empty()) {
            long long limit = 0;
            const std::string &text = held.front();
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), limit);
            // For example, a highest value of 41 with increment 1 gives 42, and a lowest value of
            // -20 with increment -5 gives -25. Text that is not whole, or a sum past long long, is
            // refused.
            if (error != std::errc() || end != text.data() + text.size() ||
                __builtin_add_overflow(limit, column.increment, &next))
                throw AppError(kErrStatementRejected, kEngineSource,
                               "The identity column's values (up to " + text +
                                   ") are past what the embedded engine's sequences hold.");
        }
        column.start = next;
    }
    // The sequence is restarted with the new increment whether or not LIMIT VALUE was given.
    sequences_.restart(column.sequence, next, column.increment);
    // The row is matched on the names as stored, taken from of(), not as they were written in the
    // statement.
    runEngineSql(db_, "UPDATE main.\"BM$IDENTITY\" SET GENERATION_TYPE = " +
                          quoteString(column.always ? "ALWAYS" : "BY DEFAULT") +
                          ", ON_NULL = " + quoteString(column.onNull ? "YES" : "NO") +
                          ", START_WITH = " + std::to_string(column.start) +
                          ", INCREMENT_BY = " + std::to_string(column.increment) +
                          " WHERE TABLE_NAME = " + quoteString(column.table) +
                          " AND COLUMN_NAME = " + quoteString(column.column));
    return true;
}

// Each sequence is dropped before its row, and the rows are matched on their stored names.
void IdentityColumns::forget(const std::string &table) {
    for (const IdentityColumn &c : of(table)) {
        sequences_.run(tokenize("DROP SEQUENCE " + quoteName(c.sequence)));
        runEngineSql(db_, "DELETE FROM main.\"BM$IDENTITY\" WHERE TABLE_NAME = " +
                              quoteString(c.table) + " AND COLUMN_NAME = " + quoteString(c.column));
    }
}

} // namespace bm::db
