/*
 * Keeps Oracle-style sequences for the embedded engine in a table of the database itself, one row
 * per sequence, whose NEXT_VALUE is the value the next NEXTVAL hands out. run() carries out CREATE
 * and DROP SEQUENCE. The SQL functions bm_nextval and bm_currval, registered against this object,
 * read and advance that row while statements run. rewriteSequenceReferences turns name.NEXTVAL and
 * name.CURRVAL in a statement's tokens into calls of those functions. CURRVAL answers only from
 * values this object handed out, and the USER_SEQUENCES and ALL_SEQUENCES views are temporary, so
 * both belong to one connection.
 */
#include "db/embedded/Sequences.h"

#include "db/embedded/EngineStatements.h"

#include "db/embedded/FunctionGuard.h"
#include "db/embedded/OracleNumber.h"
#include "db/embedded/SchemaVersion.h"
#include "db/embedded/SqlValues.h"
#include "sql/AppError.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sqlite3.h>

namespace bm::db {

namespace {

constexpr const char *kSource = "Brindlemark embedded engine";
// The default MAXVALUE of an ascending sequence and, negated, the default MINVALUE of a descending
// one.
constexpr long long kMaxValue = 999999999999999999LL; // within the engine's integers

[[noreturn]] void rejected(const std::string &message) {
    refuseStatement(message);
}

// Runs the change of one sequence's row; ORA-02289 when there is no such sequence.
void changeOneSequence(sqlite3 *db, sqlite3_stmt *stmt) {
    // Takes over stmt and finalizes it. A step that succeeds but changes no row means the name is
    // not in the table.
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw AppError(kErrGeneral, kSource, sqlite3_errmsg(db));
    if (sqlite3_changes(db) == 0)
        rejected("ORA-02289: sequence does not exist");
}

std::string sequenceName(const Token &t) {
    return storedName(t);
}

void nextvalFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    // The user data is the Sequences object registered in the constructor.
    auto &sequences = *static_cast<Sequences *>(sqlite3_user_data(ctx));
    try {
        const std::string name(textOf(argv[0]));
        // The three-argument form comes from a rewritten statement with several references to one
        // sequence. It passes the reference's site and the count, so that all those references
        // share one value per row.
        sqlite3_result_int64(ctx, argc == 3
                                      ? sequences.valueForRow(name, sqlite3_value_int(argv[1]),
                                                              sqlite3_value_int(argv[2]))
                                      : sequences.nextValue(name));
    } catch (const AppError &error) {
        // An AppError becomes the SQL function's error, with its description as the message.
        sqlite3_result_error(ctx, error.description().c_str(), -1);
    }
}

void currvalFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const auto &sequences = *static_cast<const Sequences *>(sqlite3_user_data(ctx));
    try {
        sqlite3_result_int64(ctx, sequences.currentValue(std::string(textOf(argv[0]))));
    } catch (const AppError &error) {
        sqlite3_result_error(ctx, error.description().c_str(), -1);
    }
}

} // namespace

Sequences::Sequences(sqlite3 *db, std::string owner) : db_(db), owner_(std::move(owner)) {
    // The object's address is the user data of every function registered here, so the object must
    // stay at that address for as long as the connection can call them.
    sqlite3_create_function(db, "BM_NEXTVAL", 1, SQLITE_UTF8, this, guarded<nextvalFunction>,
                            nullptr, nullptr);
    sqlite3_create_function(db, "BM_NEXTVAL", 3, SQLITE_UTF8, this, guarded<nextvalFunction>,
                            nullptr, nullptr);
    sqlite3_create_function(db, "BM_CURRVAL", 1, SQLITE_UTF8, this, guarded<currvalFunction>,
                            nullptr, nullptr);
}

bool Sequences::tableExists() const {
    return mainTableExists(db_, "BM$SEQUENCES");
}

void Sequences::installView() {
    runEngineSql(db_, "DROP VIEW IF EXISTS temp.ALL_SEQUENCES");
    runEngineSql(db_, "DROP VIEW IF EXISTS temp.USER_SEQUENCES");
    // Without the table the view still exists, with the same columns and no rows, so queries of
    // USER_SEQUENCES work before any sequence is made.
    if (tableExists())
        runEngineSql(db_, "CREATE TEMP VIEW USER_SEQUENCES AS SELECT SEQUENCE_NAME, MIN_VALUE, "
                          "MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, 'N' AS ORDER_FLAG, CACHE_SIZE, "
                          "NEXT_VALUE AS LAST_NUMBER FROM main.\"BM$SEQUENCES\"");
    else
        runEngineSql(db_,
                     "CREATE TEMP VIEW USER_SEQUENCES AS SELECT NULL AS SEQUENCE_NAME, NULL AS "
                     "MIN_VALUE, NULL AS MAX_VALUE, NULL AS INCREMENT_BY, NULL AS CYCLE_FLAG, NULL "
                     "AS ORDER_FLAG, NULL AS CACHE_SIZE, NULL AS LAST_NUMBER WHERE 0");
    // ALL_SEQUENCES is the user's view with owner_ added as a constant SEQUENCE_OWNER column.
    runEngineSql(db_, "CREATE TEMP VIEW ALL_SEQUENCES AS SELECT " + quoteString(owner_) +
                          " AS SEQUENCE_OWNER, s.* FROM temp.USER_SEQUENCES s");
}

bool Sequences::run(const std::vector<Token> &tokens) {
    std::vector<const Token *> t;
    for (const Token &token : tokens)
        if (!token.isTrivia() && !token.isOp(";"))
            t.push_back(&token);
    // Returning false tells the caller the statement is not CREATE or DROP SEQUENCE; only the
    // first three significant tokens decide this.
    if (t.size() < 3 || !t[1]->is("SEQUENCE") || !(t[0]->is("CREATE") || t[0]->is("DROP")))
        return false;
    const std::string name = sequenceName(*t[2]);
    if (t[0]->is("DROP")) {
        if (!tableExists())
            rejected("ORA-02289: sequence does not exist");
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db_, "DELETE FROM main.\"BM$SEQUENCES\" WHERE SEQUENCE_NAME = ?", -1,
                           &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        changeOneSequence(db_, stmt);
        // The dropped sequence's CURRVAL is no longer defined on this object.
        current_.erase(name);
        return true;
    }
    // These are the defaults for an ascending sequence. start is set below unless START WITH gives
    // it, and cache stays 20 unless CACHE or NOCACHE changes it.
    long long start = 0, increment = 1, minValue = 1, maxValue = kMaxValue, cache = 20;
    bool startGiven = false, minGiven = false, maxGiven = false, cycle = false;
    // Reads an optionally negative whole number at i and moves i past it. A fraction, a
    // non-number, or a value toInt64 cannot give is refused.
    const auto number = [&](std::size_t &i) {
        bool negative = false;
        if (i < t.size() && t[i]->isOp("-")) {
            negative = true;
            ++i;
        }
        if (i >= t.size() || t[i]->kind != TokenKind::Number)
            rejected("ORA-01722: invalid number");
        const auto value = OracleNumber::parse(t[i]->text);
        ++i;
        if (!value || !value->isWhole())
            rejected("ORA-01722: invalid number");
        const auto whole = value->toInt64();
        if (!whole)
            rejected("A sequence number of " + value->text() +
                     " is past what the embedded engine holds (whole numbers of up to 18 "
                     "digits); an Oracle database holds 28.");
        return negative ? -*whole : *whole;
    };
    for (std::size_t i = 3; i < t.size();) {
        if (t[i]->is("START") && i + 1 < t.size() && t[i + 1]->is("WITH")) {
            i += 2;
            start = number(i);
            startGiven = true;
        } else if (t[i]->is("INCREMENT") && i + 1 < t.size() && t[i + 1]->is("BY")) {
            i += 2;
            increment = number(i);
            if (increment == 0)
                rejected("ORA-04002: INCREMENT must be a non-zero integer");
        } else if (t[i]->is("MINVALUE")) {
            ++i;
            minValue = number(i);
            minGiven = true;
        } else if (t[i]->is("MAXVALUE")) {
            ++i;
            maxValue = number(i);
            maxGiven = true;
        } else if (t[i]->is("CACHE")) {
            ++i;
            cache = number(i);
        } else if (t[i]->is("CYCLE") || t[i]->is("NOCYCLE")) {
            cycle = t[i]->is("CYCLE");
            ++i;
        } else if (t[i]->is("NOMINVALUE") || t[i]->is("NOMAXVALUE") || t[i]->is("NOCACHE") ||
                   t[i]->is("ORDER") || t[i]->is("NOORDER")) {
            // Of these options only NOCACHE changes anything, setting the cache to 0; the others
            // are accepted and have no effect.
            cache = t[i]->is("NOCACHE") ? 0 : cache;
            ++i;
        } else {
            rejected("ORA-00933: SQL command not properly ended");
        }
    }
    // A descending sequence runs from -1 down.
    if (increment < 0) {
        if (!maxGiven)
            maxValue = -1;
        if (!minGiven)
            minValue = -kMaxValue;
    }
    if (!startGiven)
        start = increment > 0 ? minValue : maxValue;
    if (minValue >= maxValue)
        rejected("ORA-04006: MINVALUE must be less than MAXVALUE");
    if (start < minValue || start > maxValue)
        rejected("ORA-04006: START WITH cannot be less than MINVALUE");
    // The table is made on the first CREATE SEQUENCE. Its primary key on the name turns a
    // duplicate name into the constraint error caught below.
    runEngineSql(
        db_, "CREATE TABLE IF NOT EXISTS main.\"BM$SEQUENCES\" (SEQUENCE_NAME TEXT PRIMARY KEY, "
             "MIN_VALUE INTEGER, MAX_VALUE INTEGER, INCREMENT_BY INTEGER, CYCLE_FLAG TEXT, "
             "CACHE_SIZE INTEGER, NEXT_VALUE INTEGER)");
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO main.\"BM$SEQUENCES\" VALUES (?, ?, ?, ?, ?, ?, ?)", -1,
                       &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, minValue);
    sqlite3_bind_int64(stmt, 3, maxValue);
    sqlite3_bind_int64(stmt, 4, increment);
    sqlite3_bind_text(stmt, 5, cycle ? "Y" : "N", -1, SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 6, cache);
    // NEXT_VALUE holds START WITH, which is the value the first NEXTVAL returns.
    sqlite3_bind_int64(stmt, 7, start);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        rejected("ORA-00955: name is already used by an existing object");
    if (rc != SQLITE_DONE)
        throw AppError(kErrGeneral, kSource, sqlite3_errmsg(db_));
    // The views are remade after each create, because the table may have been made just now while
    // the view was still the empty placeholder.
    installView();
    return true;
}

long long Sequences::nextValue(const std::string &name) {
    if (!tableExists())
        rejected("ORA-02289: sequence does not exist");
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db_,
                       "SELECT MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, NEXT_VALUE FROM "
                       "main.\"BM$SEQUENCES\" WHERE SEQUENCE_NAME = ?",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_ROW) {
        sqlite3_finalize(stmt);
        rejected("ORA-02289: sequence does not exist");
    }
    const long long minValue = sqlite3_column_int64(stmt, 0);
    const long long maxValue = sqlite3_column_int64(stmt, 1);
    const long long increment = sqlite3_column_int64(stmt, 2);
    const bool cycle =
        std::string_view(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3))) == "Y";
    long long value = sqlite3_column_int64(stmt, 4);
    sqlite3_finalize(stmt);
    // A NEXT_VALUE past a bound is detected only here, after the previous call stored it. With
    // MINVALUE 1, MAXVALUE 3, INCREMENT 1 and CYCLE, the call that returns 3 stores 4, and the
    // next call wraps to 1 and stores 2. Without CYCLE that next call is refused.
    if (value > maxValue || value < minValue) {
        if (!cycle)
            rejected("ORA-08004: sequence " + name + ".NEXTVAL " +
                     (value > maxValue ? "exceeds MAXVALUE" : "goes below MINVALUE") +
                     " and cannot be instantiated");
        value = increment > 0 ? minValue : maxValue;
    }
    sqlite3_prepare_v2(db_,
                       "UPDATE main.\"BM$SEQUENCES\" SET NEXT_VALUE = ? WHERE SEQUENCE_NAME = ?",
                       -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, value + increment);
    sqlite3_bind_text(stmt, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw AppError(kErrGeneral, kSource, sqlite3_errmsg(db_));
    // Records the value for CURRVAL, which is kept per object and never read from the table.
    current_[name] = value;
    return value;
}

long long Sequences::valueForRow(const std::string &name, int site, int count) {
    // Holds one flag per reference site of the sequence in the statement, set once that site has
    // read the current row's value. The flags are kept across calls and statements and are reset
    // when the count differs.
    std::vector<bool> &read = rows_[name];
    if (read.size() != static_cast<std::size_t>(count))
        read.assign(static_cast<std::size_t>(count), false);
    const bool rowStarted = std::find(read.begin(), read.end(), true) != read.end();
    if (site < 0 || site >= count)
        throw AppError(kErrGeneral, kSource, "A sequence reference is out of place.");
    // A new row begins when no site has read yet or this site has already read. The sequence
    // therefore advances once per row, whatever order the sites are evaluated in. With two sites,
    // sites 0 and 1 of the first row both get 5, and when either site comes again the next row
    // starts with 6.
    if (!rowStarted || read[static_cast<std::size_t>(site)]) {
        std::fill(read.begin(), read.end(), false);
        nextValue(name);
    }
    read[static_cast<std::size_t>(site)] = true;
    return currentValue(name);
}

void Sequences::restart(const std::string &name, long long next, long long increment) {
    sqlite3_stmt *stmt = nullptr;
    // Widens MINVALUE and MAXVALUE to take in next. With MINVALUE 1, a restart at 0 sets MINVALUE
    // to 0, so the next NEXTVAL is not refused.
    if (sqlite3_prepare_v2(db_,
                           "UPDATE main.\"BM$SEQUENCES\" SET NEXT_VALUE = ?1, INCREMENT_BY = ?2, "
                           "MIN_VALUE = min(MIN_VALUE, ?1), MAX_VALUE = max(MAX_VALUE, ?1) "
                           "WHERE SEQUENCE_NAME = ?3",
                           -1, &stmt, nullptr) != SQLITE_OK)
        throw AppError(kErrGeneral, kSource, sqlite3_errmsg(db_));
    sqlite3_bind_int64(stmt, 1, next);
    sqlite3_bind_int64(stmt, 2, increment);
    sqlite3_bind_text(stmt, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    changeOneSequence(db_, stmt);
}

long long Sequences::currentValue(const std::string &name) const {
    const auto it = current_.find(name);
    // A value exists only after nextValue has run for this name on this object.
    if (it == current_.end())
        rejected("ORA-08002: sequence " + name + ".CURRVAL is not yet defined in this session");
    return it->second;
}

void rewriteSequenceReferences(std::vector<Token> &tokens) {
    // The references by sequence: how many, and whether one is NEXTVAL.
    struct Named {
        int count = 0;
        bool next = false;
        int site = 0;
    };
    // Keyed by the name in sequenceName's stored form.
    std::map<std::string, Named> named;
    // The sequence's name before ".NEXTVAL" at i, or none.
    const auto sequenceAt = [&](std::size_t i) -> std::optional<std::size_t> {
        const std::size_t dot = significantBefore(tokens, i);
        if (dot >= tokens.size() || !tokens[dot].isOp("."))
            return std::nullopt;
        const std::size_t name = significantBefore(tokens, dot);
        if (name >= tokens.size() ||
            (tokens[name].kind != TokenKind::Word && tokens[name].kind != TokenKind::QuotedName))
            return std::nullopt;
        return name;
    };
    // The first pass counts every reference per sequence before any is rewritten, because the form
    // of each call depends on the total.
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].is("NEXTVAL") || tokens[i].is("CURRVAL"))
            if (const auto at = sequenceAt(i)) {
                Named &n = named[sequenceName(tokens[*at])];
                ++n.count;
                n.next = n.next || tokens[i].is("NEXTVAL");
            }
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].is("NEXTVAL") && !tokens[i].is("CURRVAL"))
            continue;
        const auto at = sequenceAt(i);
        if (!at)
            continue;
        const std::string sequence = sequenceName(tokens[*at]);
        Named &n = named[sequence];
        // When a sequence has a NEXTVAL and more than one reference, every reference, CURRVAL ones
        // included, becomes bm_nextval(name, site, count) with sites numbered in order. For
        // example, s.NEXTVAL and s.CURRVAL become bm_nextval(name, 0, 2) and bm_nextval(name, 1,
        // 2), so both share one value per row. Otherwise each reference keeps its own function.
        const std::string call =
            n.next && n.count > 1
                ? "bm_nextval(" + quoteString(sequence) + ", " + std::to_string(n.site++) + ", " +
                      std::to_string(n.count) + ")"
                : std::string(tokens[i].is("NEXTVAL") ? "bm_nextval(" : "bm_currval(") +
                      quoteString(sequence) + ")";
        // The name and the dot become empty space tokens instead of being erased, so the vector
        // keeps its length and the loop's indices stay valid.
        for (std::size_t k = *at; k < i; ++k)
            tokens[k] = {TokenKind::Space, ""};
        tokens[i] = {TokenKind::Word, call};
    }
}

} // namespace bm::db
