// CREATE TABLE … AS SELECT as Oracle makes it: each column takes the type of the column it
// copies (SQLite would give it only its affinity, so that a VARCHAR2(10) copy takes any text),
// and an expression's column the type its values have.

#include "db/embedded/EmbeddedSession.h"

#include "db/embedded/OracleDates.h"
#include "db/embedded/SqlValues.h"
#include "sql/AppError.h"

#include <algorithm>
#include <cctype>
#include <sqlite3.h>

namespace bm::db {

namespace {

// Source name passed with the AppError raised for a column without a plain name.
constexpr const char *kSource = "Brindlemark embedded engine";

// True for a name usable as an unquoted identifier: a letter first, then letters, digits, _, $ or
// #; "SALARY_2" passes, "a+b" and "COUNT(*)" fail.
bool isPlainName(std::string_view name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
    });
}

// What an expression's values say its Oracle type is.
struct ValueKinds {
    // other marks any non-null value that is neither a number nor text, such as a blob.
    bool text = false, number = false, other = false;
    // Stays true until a text value fails parseStoredDate; type() only consults it when text alone
    // was seen.
    bool allDates = true;
    // Longest text value in bytes: values "ab" and "abcde" give VARCHAR2(5), and anything above
    // 4000 still gives VARCHAR2(4000).
    std::size_t longest = 0;
    // Mixed kinds fall back to VARCHAR2(4000), e.g. a column holding both 1 and 'x'; text that
    // always parses as a stored date becomes DATE.
    std::string type() const {
        if (other || (text && number))
            return "VARCHAR2(4000)";
        if (number || !text) // no value at all: Oracle would know; a number is likeliest
            return "NUMBER";
        if (allDates)
            return "DATE";
        return "VARCHAR2(" + std::to_string(std::clamp<std::size_t>(longest, 1, 4000)) + ")";
    }
};

} // namespace

// Returns false without running anything unless the statement is CREATE TABLE name AS followed by
// SELECT, WITH or "("; otherwise it builds the table, copies every row inside a savepoint and sets
// rows to 0.
bool EmbeddedSession::createTableAsSelect(const std::vector<Token> &tokens, std::int64_t &rows) {
    // Indices of the first six significant tokens, enough for CREATE TABLE schema . name AS.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < tokens.size() && at.size() < 6; ++i)
        if (!tokens[i].isTrivia())
            at.push_back(i);
    if (at.size() < 5 || !tokens[at[0]].is("CREATE") || !tokens[at[1]].is("TABLE"))
        return false;
    std::size_t asAt = 3;
    std::string table = quoteName(storedName(tokens[at[2]]));
    // With a dot, the name after it becomes the table and the schema before it is not used;
    // at.size() >= 6 guarantees that at[5] exists for AS.
    if (tokens[at[3]].isOp(".") && at.size() >= 6) { // schema.table: the schema is the user's
        table = quoteName(storedName(tokens[at[4]]));
        asAt = 5;
    }
    if (asAt >= at.size() || !tokens[at[asAt]].is("AS"))
        return false;
    // The query is every token after AS, spacing and comments included.
    const std::vector<Token> select(tokens.begin() + static_cast<std::ptrdiff_t>(at[asAt] + 1),
                                    tokens.end());
    const std::size_t first = significantFrom(select, 0);
    if (first >= select.size() ||
        !(select[first].is("SELECT") || select[first].is("WITH") || select[first].isOp("(")))
        return false;

    const std::string selectText = joinTokens(select);
    // Preparing alone yields the result's column names and declared types before any row is read.
    StatementGuard query{prepare(selectText, select)};
    const int columns = sqlite3_column_count(query.stmt);
    std::vector<std::string> names(static_cast<std::size_t>(columns)),
        types(static_cast<std::size_t>(columns));
    std::vector<ValueKinds> kinds(static_cast<std::size_t>(columns));
    bool anyExpression = false;
    for (int c = 0; c < columns; ++c) {
        const char *name = sqlite3_column_name(query.stmt, c);
        // A column without a plain name, such as an unaliased a+b, cannot become a table column.
        if (!name || !isPlainName(name))
            throw AppError(kErrStatementRejected, kSource,
                           "ORA-00998: must name this expression with a column alias");
        names[c] = upperAscii(name);
        // SQLite gives a declared type only for a column taken straight from a table; a null here
        // marks an expression, whose type must come from its values.
        const char *declared = sqlite3_column_decltype(query.stmt, c);
        types[c] = declared ? declared : "";
        anyExpression = anyExpression || !declared;
    }
    // Advances the query one row; true on a row, false at the end, and raises on any other result
    // code.
    const auto step = [&] {
        const int rc = sqlite3_step(query.stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            raise(rc);
        return rc == SQLITE_ROW;
    };
    // First reading: the types of the expressions' values.
    if (anyExpression) {
        // The whole query runs once only to inspect values; NULLs tell nothing, and columns with a
        // declared type are skipped.
        while (step())
            for (int c = 0; c < columns; ++c) {
                if (!types[c].empty() || sqlite3_column_type(query.stmt, c) == SQLITE_NULL)
                    continue;
                ValueKinds &k = kinds[c];
                switch (sqlite3_column_type(query.stmt, c)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    k.number = true;
                    break;
                case SQLITE_TEXT: {
                    k.text = true;
                    const std::string_view value = textOf(sqlite3_column_value(query.stmt, c));
                    k.longest = std::max(k.longest, value.size());
                    k.allDates = k.allDates && parseStoredDate(value).has_value();
                    break;
                }
                default:
                    k.other = true;
                }
            }
        // Resets the query so that the copy below runs it again from its first row.
        sqlite3_reset(query.stmt);
        // An expression with values 3 and 4.5 gets NUMBER; one with only NULLs or no rows also
        // gets NUMBER.
        for (int c = 0; c < columns; ++c)
            if (types[c].empty())
                types[c] = kinds[c].type();
    }

    std::string create = "CREATE TABLE " + table + " (",
                insert = "INSERT INTO " + table + " VALUES (";
    for (int c = 0; c < columns; ++c) {
        create += (c ? ", " : "") + quoteName(names[c]) + " " + types[c];
        insert += c ? ", ?" : "?";
    }
    create += ")";
    insert += ")";
    const auto exec = [&](const std::string &sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            raise(sqlite3_errcode(db_));
    };
    // The savepoint covers the CREATE and every INSERT, so a failure in either leaves no table
    // behind.
    exec("SAVEPOINT bm_create_as");
    try {
        exec(create);
        StatementGuard write;
        if (sqlite3_prepare_v2(db_, insert.c_str(), -1, &write.stmt, nullptr) != SQLITE_OK)
            raise(sqlite3_errcode(db_));
        while (step()) {
            for (int c = 0; c < columns; ++c)
                sqlite3_bind_value(write.stmt, c + 1, sqlite3_column_value(query.stmt, c));
            if (sqlite3_step(write.stmt) != SQLITE_DONE)
                raise(sqlite3_errcode(db_));
            sqlite3_reset(write.stmt);
        }
    } catch (...) {
        // Undoes the table and any inserted rows, then rethrows the original error; the result of
        // this rollback itself is not checked.
        sqlite3_exec(db_, "ROLLBACK TO bm_create_as; RELEASE bm_create_as", nullptr, nullptr,
                     nullptr);
        throw;
    }
    exec("RELEASE bm_create_as");
    rows = 0; // DDL: Oracle reports the table, not its rows
    return true;
}

} // namespace bm::db
