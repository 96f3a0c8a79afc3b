#include "db/embedded/SessionStatements.h"

#include "db/embedded/DateFormat.h"
#include "db/embedded/EngineStatements.h"
#include "sql/AppError.h"

#include <cctype>
#include <sqlite3.h>
#include <string_view>

namespace bm::db {

using namespace bm::sql;

namespace {

bool tableExists(sqlite3 *db, const std::string &name) {
    return !queryColumn(db,
                        "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND upper(name) = "
                        "upper(?1)",
                        name)
                .empty();
}

// A setting's value as written: a literal's text, a word in capitals.
std::string valueText(const Token &t) {
    return t.kind == TokenKind::String ? unquote(t) : upperAscii(t.text);
}

// ALTER SESSION SET name = value …: what the engine does anyway is taken; what would change
// the answers of queries is refused, naming what the engine does.
void alterSession(const std::vector<const Token *> &t, const std::string &user,
                  SessionFormats &formats) {
    if (t.size() >= 3 && (t[2]->is("ENABLE") || t[2]->is("DISABLE") || t[2]->is("FORCE")))
        return; // PARALLEL DML, COMMIT IN PROCEDURE, RESUMABLE: nothing to see here
    if (t.size() < 3 || !t[2]->is("SET"))
        refuseStatement("ORA-02248: invalid option for ALTER SESSION");
    SessionFormats changed = formats; // all of the statement, or none of it
    for (std::size_t i = 3; i < t.size();) {
        if (i + 2 >= t.size() || !t[i + 1]->isOp("="))
            refuseStatement("ORA-02248: invalid option for ALTER SESSION");
        const std::string name = upperAscii(t[i]->text);
        const std::string value = valueText(*t[i + 2]);
        i += 3;
        const auto only = [&](std::string_view wanted, const std::string &what) {
            if (value != wanted)
                refuseStatement(
                    "The embedded engine " + what + "; " + name +
                    " cannot be changed here (it is set where the program logs on to an "
                    "Oracle database).");
        };
        if (name == "NLS_DATE_FORMAT") {
            if (t[i - 1]->kind != TokenKind::String)
                refuseStatement("ORA-00922: missing or invalid option");
            try {
                const DateFormat check(value); // a format Oracle refuses is refused here
            } catch (const FormatError &error) {
                refuseStatement(error.message);
            }
            changed.dateFormat = value;
        } else if (name == "NLS_NUMERIC_CHARACTERS") {
            // Two characters, the decimal and the group separator: neither a digit, a sign
            // or a angle bracket, nor the same.
            const auto usable = [](char c) {
                return !std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' &&
                       c != '<' && c != '>' && !std::isspace(static_cast<unsigned char>(c));
            };
            if (t[i - 1]->kind != TokenKind::String || value.size() != 2 || value[0] == value[1] ||
                !usable(value[0]) || !usable(value[1]))
                refuseStatement(
                    "ORA-12705: Cannot access NLS data files or invalid environment specified");
            changed.decimal = value[0];
            changed.group = value[1];
        } else if (name == "NLS_TIMESTAMP_FORMAT")
            only("YYYY-MM-DD HH24:MI:SS.FF", "shows timestamps as YYYY-MM-DD HH24:MI:SS.FF");
        else if (name == "NLS_TIMESTAMP_TZ_FORMAT")
            only("YYYY-MM-DD HH24:MI:SS.FF TZR",
                 "shows timestamps as YYYY-MM-DD HH24:MI:SS.FF TZR");
        else if (name == "NLS_LANGUAGE")
            value == "ENGLISH" ? void() : only("AMERICAN", "names days and months in English");
        else if (name == "NLS_TERRITORY")
            only("AMERICA", "follows the territory AMERICA");
        else if (name == "NLS_SORT" || name == "NLS_COMP")
            only("BINARY", "compares and sorts text by its characters' codes (BINARY)");
        else if (name == "CURRENT_SCHEMA")
            only(upperAscii(user), "holds the schema of " + upperAscii(user) + " alone");
        else if (name.starts_with("OPTIMIZER_") || name.starts_with("PLSQL_") ||
                 name == "STATISTICS_LEVEL" || name == "SQL_TRACE" || name == "TIMED_STATISTICS" ||
                 name == "CURSOR_SHARING" || name == "DDL_LOCK_TIMEOUT" || name == "RECYCLEBIN" ||
                 name == "SKIP_UNUSABLE_INDEXES" || name == "EDITION" ||
                 name == "ISOLATION_LEVEL" || name == "EVENTS" || name == "TRACEFILE_IDENTIFIER" ||
                 name == "SORT_AREA_SIZE" || name == "HASH_AREA_SIZE" ||
                 name == "DB_FILE_MULTIBLOCK_READ_COUNT" || name == "NLS_LENGTH_SEMANTICS" ||
                 name == "CONTAINER")
            continue; // how the server plans and traces: no answer changes
        else
            refuseStatement("ORA-02248: invalid option for ALTER SESSION");
    }
    formats = changed;
}

} // namespace

SessionStatement runSessionStatement(sqlite3 *db, const std::vector<Token> &tokens,
                                     const std::string &user, SessionFormats &formats) {
    std::vector<const Token *> t;
    for (const Token &token : tokens)
        if (!token.isTrivia() && !token.isOp(";"))
            t.push_back(&token);
    if (t.size() < 2)
        return SessionStatement::None;
    if (t[0]->is("SET") && t[1]->is("TRANSACTION")) {
        // READ ONLY, READ WRITE, ISOLATION LEVEL …, USE ROLLBACK SEGMENT …, NAME '…'.
        const bool readOnly = t.size() > 3 && t[2]->is("READ") && t[3]->is("ONLY");
        if (t.size() > 3 && t[2]->is("ISOLATION") && !(t[3]->is("LEVEL")))
            refuseStatement(
                "ORA-02179: valid options: ISOLATION LEVEL { SERIALIZABLE | READ COMMITTED }");
        return readOnly ? SessionStatement::ReadOnlyTransaction : SessionStatement::Transaction;
    }
    if (t[0]->is("LOCK") && t[1]->is("TABLE")) {
        // The engine locks a table as a statement writes it; the lock asked for ahead holds
        // nothing more.
        if (t.size() < 3 || !tableExists(db, storedName(*t[2])))
            refuseStatement("ORA-00942: table or view does not exist");
        return SessionStatement::Done;
    }
    if (t[0]->is("ALTER") && t[1]->is("SESSION")) {
        alterSession(t, user, formats);
        return SessionStatement::Done;
    }
    return SessionStatement::None;
}

} // namespace bm::db
