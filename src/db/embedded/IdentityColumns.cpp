#include "db/embedded/IdentityColumns.h"

#include "db/embedded/EngineStatements.h"
#include "db/embedded/SchemaVersion.h"
#include "db/embedded/Sequences.h"
#include "db/embedded/TableDefinition.h"
#include "sql/AppError.h"

#include <charconv>
#include <sqlite3.h>

namespace bm::db {

namespace {

long long wholeNumber(const Token &t) {
    long long value = 0;
    const auto [end, error] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), value);
    if (error != std::errc() || end != t.text.data() + t.text.size())
        throw AppError(kErrStatementRejected, kEngineSource, "ORA-01722: invalid number");
    return value;
}

} // namespace

std::vector<IdentityColumn> takeIdentityClauses(std::vector<Token> &tokens) {
    std::vector<IdentityColumn> found;
    const std::optional<CreateTableParts> parts = createTableParts(tokens);
    if (!parts)
        return found;
    const std::size_t open = parts->open;
    const std::string table = storedName(tokens[parts->name]);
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
        if (depth != 1 || !tokens[k].is("GENERATED"))
            continue;
        // GENERATED [ALWAYS | BY DEFAULT [ON NULL]] AS IDENTITY [( … )]
        IdentityColumn column;
        column.table = table;
        column.column = storedName(tokens[significantFrom(tokens, itemStart)]);
        std::size_t j = significantFrom(tokens, k + 1);
        if (j < tokens.size() && tokens[j].is("ALWAYS")) {
            column.always = true;
            j = significantFrom(tokens, j + 1);
        } else if (j < tokens.size() && tokens[j].is("BY")) {
            j = significantFrom(tokens, significantFrom(tokens, j + 1) + 1); // past DEFAULT
            if (j < tokens.size() && tokens[j].is("ON")) {
                column.onNull = true;
                j = significantFrom(tokens, significantFrom(tokens, j + 1) + 1); // past NULL
            }
        } else {
            column.always = true; // GENERATED AS IDENTITY: ALWAYS is the default
        }
        if (j >= tokens.size() || !tokens[j].is("AS"))
            continue;
        j = significantFrom(tokens, j + 1);
        if (j >= tokens.size() || !tokens[j].is("IDENTITY"))
            continue;
        std::size_t end = j + 1;
        const std::size_t options = significantFrom(tokens, end);
        if (options < tokens.size() && tokens[options].isOp("(")) {
            int inner = 0;
            for (std::size_t o = options; o < tokens.size(); ++o) {
                if (tokens[o].isOp("("))
                    ++inner;
                else if (tokens[o].isOp(")") && --inner == 0) {
                    end = o + 1;
                    break;
                }
                const std::size_t next = significantFrom(tokens, o + 1);
                const std::size_t value = significantFrom(tokens, next + 1);
                if (value < tokens.size() && tokens[value].kind == TokenKind::Number) {
                    if (tokens[o].is("START") && tokens[next].is("WITH"))
                        column.start = wholeNumber(tokens[value]);
                    else if (tokens[o].is("INCREMENT") && tokens[next].is("BY"))
                        column.increment = wholeNumber(tokens[value]);
                }
            }
        }
        column.sequence = "ISEQ$$_" + table + "$" + column.column;
        for (std::size_t b = k; b < end; ++b)
            tokens[b] = {TokenKind::Space, b == k ? " NOT NULL " : "", tokens[b].offset};
        found.push_back(std::move(column));
        k = end - 1;
    }
    return found;
}

void IdentityColumns::installView() {
    runEngineSql(db_, "DROP VIEW IF EXISTS temp.USER_TAB_IDENTITY_COLS");
    runEngineSql(db_, "DROP VIEW IF EXISTS temp.ALL_TAB_IDENTITY_COLS");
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
        installView();
    }
    for (const IdentityColumn &c : columns) {
        sequences_.run(tokenize("CREATE SEQUENCE " + quoteName(c.sequence) + " START WITH " +
                                std::to_string(c.start) + " INCREMENT BY " +
                                std::to_string(c.increment)));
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
    const auto text = [&](int i) {
        return std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
    };
    while (sqlite3_step(stmt) == SQLITE_ROW)
        columns.push_back({text(0), text(1), text(4), text(2) == "ALWAYS", text(3) == "YES",
                           sqlite3_column_int64(stmt, 5), sqlite3_column_int64(stmt, 6)});
    sqlite3_finalize(stmt);
    return columns;
}

void IdentityColumns::forget(const std::string &table) {
    for (const IdentityColumn &c : of(table)) {
        sequences_.run(tokenize("DROP SEQUENCE " + quoteName(c.sequence)));
        runEngineSql(db_, "DELETE FROM main.\"BM$IDENTITY\" WHERE TABLE_NAME = " +
                              quoteString(c.table) + " AND COLUMN_NAME = " + quoteString(c.column));
    }
}

} // namespace bm::db
