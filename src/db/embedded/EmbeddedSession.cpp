#include "db/embedded/EmbeddedSession.h"

#include "db/embedded/ColumnFit.h"
#include "db/embedded/ColumnFitTriggers.h"
#include "db/embedded/Comments.h"
#include "db/embedded/DialectLevels.h"
#include "db/embedded/Dictionary.h"
#include "db/embedded/EngineStatements.h"
#include "db/embedded/ExplainPlan.h"
#include "db/embedded/IdentityColumns.h"
#include "db/embedded/MergeStatement.h"
#include "db/embedded/MultitableInsert.h"
#include "db/embedded/ObjectTimes.h"
#include "db/embedded/OracleBuiltins.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/OracleNumber.h"
#include "db/embedded/SchemaParser.h"
#include "db/embedded/SchemaVersion.h"
#include "db/embedded/Sequences.h"
#include "db/embedded/SessionRegistry.h"
#include "db/embedded/SessionStatements.h"
#include "db/embedded/Synonyms.h"
#include "db/embedded/SyntaxErrors.h"
#include "db/embedded/TableChanges.h"
#include "db/embedded/TableDefinition.h"
#include "db/embedded/TemporarySpace.h"
#include "db/embedded/TimestampText.h"
#include "db/embedded/ViewChanges.h"
#include "db/embedded/Views.h"
#include "sql/AppError.h"
#include "sql/BindVariables.h"
#include "sql/HexText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>

namespace bm::db {

StatementGuard::~StatementGuard() {
    sqlite3_finalize(stmt);
}

namespace {

constexpr const char *kSource = "Brindlemark embedded engine";
constexpr const char *kInvalidStatement = "ORA-00900: invalid SQL statement";

// Only white space, comments and semicolons may follow the one statement sent.
bool onlyTrivia(const char *p) {
    while (*p) {
        if (*p == ';' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/'))
                ++p;
            if (*p)
                p += 2;
        } else {
            return false;
        }
    }
    return true;
}

FieldType typeFromDeclaration(const char *declared) {
    if (!declared || !*declared)
        return FieldType::Unknown;
    std::string upper(declared);
    for (char &c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    auto has = [&](const char *word) { return upper.find(word) != std::string::npos; };
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return FieldType::Text;
    if (has("DATE") || has("TIME"))
        return FieldType::Date;
    if (has("BLOB") || has("RAW"))
        return FieldType::Binary;
    if (has("INT") || has("NUM") || has("DEC") || has("REAL") || has("FLOA") || has("DOUB"))
        return FieldType::Numeric;
    return FieldType::Text;
}

// A double as the number it carries (its shortest decimal), written as the grid shows numbers;
// a binary infinity or NaN as Oracle writes a BINARY_DOUBLE's.
std::string_view numberText(double value, char (&buffer)[64]) {
    const double size = std::fabs(value);
    // Below 10^15 the digits before the point are all the double's own; past it, written
    // without an exponent, the standard library would write the binary value's every digit
    // (18446744073709600768 for 1.84467440737096E19) where the number has zeros.
    if (size > 1e-40 && size < 1e15) {
        // The shortest digits that read back as the double, without an exponent.
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
        return {buffer, static_cast<std::size_t>(end - buffer)};
    }
    const auto n = OracleNumber::fromDouble(value);
    const std::string text =
        n ? n->text() : (value != value ? "Nan" : (value < 0 ? "-Inf" : "Inf"));
    const std::size_t length = std::min(text.size(), sizeof buffer);
    std::copy_n(text.data(), length, buffer);
    return {buffer, length};
}

FieldType typeFromValue(int sqliteType) {
    switch (sqliteType) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return FieldType::Numeric;
    case SQLITE_BLOB:
        return FieldType::Binary;
    default:
        return FieldType::Text;
    }
}

bool isRejection(int code) {
    switch (code & 0xff) {
    case SQLITE_ERROR:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
    case SQLITE_TOOBIG:
    case SQLITE_AUTH:
        return true;
    default:
        return false;
    }
}

} // namespace

// SQLite statements that Oracle does not have and that reach past the database (ATTACH opens
// other files, PRAGMA can switch off its safety) are refused when the user sends them; the
// engine's own statements are not checked.
namespace {

// SQLite's own functions that Oracle does not know by these names, and that reach the file
// system or SQLite's internals; a user's statement calling them gets Oracle's unknown name.
bool isSqliteOnlyFunction(const char *name) {
    if (sqlite3_strnicmp(name, "sqlite_", 7) == 0)
        return true;
    // (The engine's own rewrites use printf, datetime and strftime, so those stay.)
    for (const char *refused : {"load_extension", "writefile",
                                "readfile",       "edit",
                                "fts3_tokenizer", "zeroblob",
                                "randomblob",     "typeof",
                                "quote",          "unixepoch",
                                "julianday",      "changes",
                                "total_changes",  "last_insert_rowid",
                                "likelihood",     "likely",
                                "unlikely",       "iif",
                                "ifnull",         "group_concat"})
        if (sqlite3_stricmp(name, refused) == 0)
            return true;
    return false;
}

} // namespace

int EmbeddedSession::authorize(void *data, int action, const char *name, const char *detail,
                               const char *, const char *) {
    auto &self = *static_cast<EmbeddedSession *>(data);
    if (!self.checkingUserStatement_)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_PRAGMA:
        // Dropping a virtual table another program made reads this pragma on its own.
        if (name && sqlite3_stricmp(name, "data_version") == 0 && !detail &&
            self.statementVerb_ == "DROP")
            return SQLITE_OK;
        [[fallthrough]];
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_CREATE_VTABLE: // Oracle has none (DROP of one another program made is allowed)
        self.refusal_ = kInvalidStatement;
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        if (detail && isSqliteOnlyFunction(detail)) {
            self.refusal_ = "ORA-00904: \"" + upperAscii(detail) + "\": invalid identifier";
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

EmbeddedSession::EmbeddedSession(const std::string &location, std::string userName)
    : userName_(std::move(userName)) {
    const bool uri = location.rfind("file:", 0) == 0;
    // One session is used by one thread at a time: no need for SQLite's own locking.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (uri) {
        flags |= SQLITE_OPEN_URI;
        if (location.find("mode=rwc") != std::string::npos)
            flags |= SQLITE_OPEN_CREATE;
    }
    // Through the file layer that bounds the statement's temporary files.
    int rc = sqlite3_open_v2(location.c_str(), &db_, flags, countingFileLayer());
    if (rc == SQLITE_OK) {
        // Reading the schema proves the file is a database before the log-on is reported.
        rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw AppError(kErrGeneral, kSource,
                       "Cannot open the database file \"" + location + "\": " + reason);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, &EmbeddedSession::waitForLock, this);
    // Keys are enforced, as the database the program was made for enforces them.
    sqlite3_exec(db_, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    // LIKE tells capitals from small letters, as Oracle's does.
    sqlite3_exec(db_, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
    // The schema cannot be written to directly, whatever a statement tries.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // "KING" is a name to Oracle, never a text: SQLite must not take a name it cannot find for
    // a literal.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_set_authorizer(db_, &EmbeddedSession::authorize, this);
    registerOracleFunctions(db_, &formats_);
    registerColumnFitFunction(db_, &formats_);
    context_.formats = &formats_;
    context_.userName = upperAscii(userName_);
    context_.columnsOf = [this](const std::string &table) { return columnsOf(table); };
    context_.declaredTypesOf = [this](const std::string &table) { return declaredTypesOf(table); };
    sid_ = registerSession(userName_);
    environment_ = {upperAscii(userName_), databaseNameOf(location), sid_, &formats_};
    registerSysContext(db_, &environment_);
    dictionary_ = std::make_unique<Dictionary>(db_, userName_, sid_);
    providePlanTable(db_);
    sequences_ = std::make_unique<Sequences>(db_, upperAscii(userName_));
    identities_ = std::make_unique<IdentityColumns>(db_, *sequences_);
    context_.identityColumnsOf = [this](const std::string &table) {
        consultedSchema_ = true;
        return identities_->of(table);
    };
    tableChanges_ = std::make_unique<TableChanges>(db_, upperAscii(userName_), context_);
    comments_ = std::make_unique<Comments>(db_, upperAscii(userName_));
    objectTimes_ = std::make_unique<ObjectTimes>(db_);
    synonyms_ = std::make_unique<Synonyms>(db_, upperAscii(userName_));
    viewChanges_ = std::make_unique<ViewChanges>(db_);
    columnFits_ = std::make_unique<ColumnFitTriggers>(db_, userName_);
    try {
        dictionary_->install();
        sequences_->installView();
        comments_->installViews();
        synonyms_->installViews();
        identities_->installView();
    } catch (...) {
        close();
        throw;
    }
}

EmbeddedSession::~EmbeddedSession() {
    close();
}

void EmbeddedSession::close() noexcept {
    if (db_) {
        dictionary_.reset();
        sequences_.reset();
        tableChanges_.reset();
        comments_.reset();
        objectTimes_.reset();
        synonyms_.reset();
        viewChanges_.reset();
        identities_.reset();
        columnFits_.reset();
        sqlite3_finalize(schemaVersionQuery_);
        schemaVersionQuery_ = nullptr;
        sqlite3_finalize(schemaFollowQuery_);
        schemaFollowQuery_ = nullptr;
        unregisterSession(sid_);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

std::vector<std::string> EmbeddedSession::columnsOf(const std::string &table) {
    std::vector<std::string> names;
    for (auto &[name, type] : declaredTypesOf(table))
        names.push_back(std::move(name));
    return names;
}

std::vector<std::pair<std::string, std::string>>
EmbeddedSession::declaredTypesOf(const std::string &table) {
    consultedSchema_ = true;
    std::vector<std::pair<std::string, std::string>> columns;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, ("SELECT * FROM " + table + " LIMIT 0").c_str(), -1, &stmt,
                           nullptr) == SQLITE_OK) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const char *type = sqlite3_column_decltype(stmt, i);
            columns.emplace_back(sqlite3_column_name(stmt, i), type ? type : "");
        }
    }
    sqlite3_finalize(stmt);
    return columns;
}

bool EmbeddedSession::runOwnStatement(const std::vector<Token> &tokens, std::int64_t &rows) {
    if (isExplainPlan(tokens)) {
        rows = explainPlan(db_, tokens, context_);
        return true;
    }
    if (sequences_->run(tokens)) {
        rows = 0;
        return true;
    }
    if (startsWithWord(tokens, "MERGE")) {
        rows = runMerge(tokens);
        return true;
    }
    if (MultitableInsertPlan plan;
        startsWithWord(tokens, "INSERT") && planMultitableInsert(tokens, plan)) {
        rows = runMultitableInsert(plan);
        return true;
    }
    // A table dropped takes its identity columns' sequences with it.
    std::vector<const Token *> leading;
    for (const Token &t : tokens)
        if (!t.isTrivia() && leading.size() < 3)
            leading.push_back(&t);
    const std::string dropped =
        leading.size() == 3 && leading[0]->is("DROP") && leading[1]->is("TABLE")
            ? storedName(*leading[2])
            : std::string();
    if (identities_->modify(tokens)) {
        rows = 0;
        return true;
    }
    if (tableChanges_->run(tokens, rows)) {
        if (!dropped.empty())
            identities_->forget(dropped);
        return true;
    }
    if (comments_->run(tokens) || synonyms_->run(tokens) ||
        runCreateView(db_, tokens, context_,
                      [this](const std::string &message) { return oracleMessage(message); })) {
        rows = 0;
        return true;
    }
    const SessionFormats formatsBefore = formats_;
    const SessionStatement kind = runSessionStatement(db_, tokens, userName_, formats_);
    // Literals read as dates by the format the statements were translated with.
    if (formats_.dateFormat != formatsBefore.dateFormat)
        translations_.clear();
    switch (kind) {
    case SessionStatement::None:
        break;
    case SessionStatement::ReadOnlyTransaction:
    case SessionStatement::Transaction:
        // First in its transaction, as Oracle wants it.
        if (!autoCommit_ && !transactionOfStatement_ && !sqlite3_get_autocommit(db_))
            throw AppError(kErrStatementRejected, kSource,
                           "ORA-01453: SET TRANSACTION must be first statement of transaction");
        readOnlyTransaction_ = kind == SessionStatement::ReadOnlyTransaction;
        rows = 0;
        return true;
    case SessionStatement::Done:
        rows = 0;
        return true;
    }
    if (createTableAsSelect(tokens, rows))
        return true;
    // COMMIT and ROLLBACK [WORK]: outside a transaction every statement has already been
    // committed, and there is nothing to do.
    std::vector<const Token *> words;
    for (const Token &t : tokens)
        if (!t.isTrivia() && !t.isOp(";"))
            words.push_back(&t);
    const bool transactionEnd = !words.empty() &&
                                (words[0]->is("COMMIT") || words[0]->is("ROLLBACK")) &&
                                (words.size() == 1 || (words.size() == 2 && words[1]->is("WORK")));
    if (transactionEnd) {
        if (words[0]->is("COMMIT"))
            commit();
        else
            rollback();
        rows = 0;
        return true;
    }
    return false;
}

namespace {

// Statements after which Oracle has committed: its DDL.
bool isDefinition(const std::vector<Token> &tokens) {
    for (const Token &t : tokens) {
        if (t.isTrivia() || t.isOp("("))
            continue;
        for (const char *verb : {"CREATE", "ALTER", "DROP", "TRUNCATE", "RENAME", "COMMENT",
                                 "GRANT", "REVOKE", "ANALYZE", "PURGE", "FLASHBACK"})
            if (t.is(verb))
                return true;
        return false;
    }
    return false;
}

// Statements that change nothing and so open no transaction.
bool isReadOrControl(const std::vector<Token> &tokens) {
    for (const Token &t : tokens) {
        if (t.isTrivia() || t.isOp("("))
            continue;
        return t.is("SELECT") || t.is("WITH") || t.is("COMMIT") || t.is("ROLLBACK");
    }
    return true;
}

} // namespace

void EmbeddedSession::enterTransaction(const std::vector<Token> &tokens) {
    transactionOfStatement_ = false;
    if (autoCommit_)
        return;
    if (isDefinition(tokens)) {
        commit(); // as Oracle commits before DDL, whether the DDL then succeeds or not
        return;
    }
    if (!isReadOrControl(tokens) && sqlite3_get_autocommit(db_)) {
        const int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            raise(rc);
        transactionOfStatement_ = true;
    }
}

EmbeddedSession::TransactionNote::~TransactionNote() {
    // A statement that failed changed nothing; when it opened the transaction, nothing waits.
    if (std::uncaught_exceptions() > exceptions_ && session_.transactionOfStatement_ &&
        session_.db_ && !sqlite3_get_autocommit(session_.db_))
        sqlite3_exec(session_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    session_.noteTransaction();
}

void EmbeddedSession::noteTransaction() noexcept {
    uncommitted_ = db_ && !autoCommit_ && !sqlite3_get_autocommit(db_);
}

void EmbeddedSession::setAutoCommit(bool on) {
    if (on && db_ && !sqlite3_get_autocommit(db_))
        commit();
    autoCommit_ = on;
    noteTransaction();
}

void EmbeddedSession::commit() {
    endTransaction("COMMIT");
}

void EmbeddedSession::rollback() {
    endTransaction("ROLLBACK");
}

void EmbeddedSession::endTransaction(const char *statement) {
    if (!db_)
        throw AppError::closed(kSource);
    readOnlyTransaction_ = false;
    if (!sqlite3_get_autocommit(db_)) {
        const int rc = sqlite3_exec(db_, statement, nullptr, nullptr, nullptr);
        noteTransaction();
        if (rc != SQLITE_OK)
            raise(rc);
    }
    noteTransaction();
}

namespace {

// A value as the engine keeps it: a number as an integer or a real where one holds it exactly,
// a date as its text.
void bindValue(sqlite3_stmt *stmt, int index, const BindValue &value) {
    const std::string &text = value.value;
    switch (value.kind) {
    case BindValue::Kind::Null:
        sqlite3_bind_null(stmt, index);
        return;
    case BindValue::Kind::Number: {
        // As a number literal: exact, or refused as the engine refuses the literal.
        const auto number = OracleNumber::parse(text);
        if (!number)
            throw AppError(kErrStatementRejected, kSource, "ORA-01722: invalid number");
        if (number->magnitude() > 125)
            throw AppError(kErrStatementRejected, kSource, "ORA-01426: numeric overflow");
        if (const auto whole = number->toInt64())
            sqlite3_bind_int64(stmt, index, *whole);
        else if (const auto real = number->toExactDouble())
            sqlite3_bind_double(stmt, index, *real);
        else
            throw AppError(kErrStatementRejected, kSource,
                           OracleNumber::cannotHoldMessage("The number " + text));
        return;
    }
    case BindValue::Kind::Date: {
        const auto date = sql::bindDate(text);
        if (!date)
            throw AppError(kErrStatementRejected, kSource,
                           "ORA-01861: literal does not match format string");
        sqlite3_bind_text(stmt, index, date->c_str(), static_cast<int>(date->size()),
                          SQLITE_TRANSIENT);
        return;
    }
    case BindValue::Kind::Text:
        sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return;
    }
}

} // namespace

bool EmbeddedSession::readOnly() const {
    return db_ && sqlite3_db_readonly(db_, "main") == 1;
}

int EmbeddedSession::waitForLock(void *data, int attempt) {
    auto &self = *static_cast<EmbeddedSession *>(data);
    constexpr int kStepMs = 20;
    constexpr int kLimitMs = 5000;
    if (self.interrupted_ || (!waitsForLocksWithoutLimit() && attempt * kStepMs >= kLimitMs)) {
        self.waitingForLock_ = false;
        return 0;
    }
    self.waitingForLock_ = true;
    sqlite3_sleep(kStepMs);
    return 1;
}

void EmbeddedSession::interrupt() noexcept {
    interrupted_ = true;
    if (db_)
        sqlite3_interrupt(db_);
}

void EmbeddedSession::clearInterrupt() noexcept {
    interrupted_ = false;
}

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// "t.c" as Oracle quotes a name in its messages: "T"."C".
std::string quotedPath(std::string_view dotted) {
    std::string out;
    std::size_t start = 0;
    while (start <= dotted.size()) {
        std::size_t dot = dotted.find('.', start);
        if (dot == std::string_view::npos)
            dot = dotted.size();
        if (!out.empty())
            out += '.';
        out += '"' + upperAscii(std::string(dotted.substr(start, dot - start))) + '"';
        start = dot + 1;
    }
    return out;
}

} // namespace

std::string EmbeddedSession::checkConstraintName(const std::string &failed) const {
    // A named constraint: SQLite gives its name. An unnamed one: SQLite gives its condition,
    // and the name is the one the dictionary shows for the constraint of that condition.
    const auto squeezed = [](std::string_view text) {
        std::string out;
        for (const char c : text)
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    };
    bool identifier = !failed.empty();
    for (const char c : failed)
        identifier = identifier && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
                                    c == '$' || c == '#');
    if (identifier || !db_)
        return upperAscii(failed);
    std::vector<std::vector<std::string>> tables;
    try {
        tables = queryRows(db_, "SELECT name, sql FROM main.sqlite_master WHERE type = 'table' "
                                "AND sql IS NOT NULL");
    } catch (const AppError &) {
        // The file's schema could not be read (the failed statement is said all the same):
        // the condition names the constraint instead.
        return upperAscii(failed);
    }
    for (const std::vector<std::string> &table : tables)
        for (const ParsedConstraint &c : parseConstraints(table[0], table[1]))
            if (c.type == 'C' && squeezed(c.condition) == squeezed(failed))
                return c.name;
    return upperAscii(failed);
}

std::string EmbeddedSession::oracleMessage(const std::string &message) const {
    // The engine's own words for the failures Oracle users know by their numbers.
    if (temporarySpaceExhausted() && message.find("disk is full") != std::string::npos)
        return temporarySpaceMessage();
    if (startsWith(message, "no such table: ") || startsWith(message, "no such view: "))
        return "ORA-00942: table or view does not exist";
    if (startsWith(message, "no such column: "))
        return "ORA-00904: " + quotedPath(std::string_view(message).substr(16)) +
               ": invalid identifier";
    // IN (SELECT a, b …) against one value, or a row of values against a query of fewer.
    if (startsWith(message, "sub-select returns ")) {
        int got = 0, expected = 0;
        if (std::sscanf(message.c_str(), "sub-select returns %d columns - expected %d", &got,
                        &expected) == 2)
            return got > expected ? "ORA-00913: too many values" : "ORA-00947: not enough values";
    }
    if (startsWith(message, "no such function: ")) {
        const std::string name = upperAscii(message.substr(18));
        if (isOracleBuiltinNotOffered(name))
            return name + " is not offered by the embedded engine; an Oracle database runs it.";
        return "ORA-00904: \"" + name + "\": invalid identifier";
    }
    if (startsWith(message, "table ") && message.find(" has no column named ") != std::string::npos)
        return "ORA-00904: \"" +
               upperAscii(message.substr(message.find(" has no column named ") + 21)) +
               "\": invalid identifier";
    if (startsWith(message, "cannot modify ") &&
        message.find(" because it is a view") != std::string::npos)
        return viewChangeRefusal(db_, message.substr(14, message.find(" because") - 14));
    if (startsWith(message, "ambiguous column name: "))
        return "ORA-00918: column ambiguously defined";
    if (message.find("do not have the same number of result columns") != std::string::npos)
        return "ORA-01789: query block has incorrect number of result columns";
    if (startsWith(message, "misuse of aggregate"))
        return "ORA-00934: group function is not allowed here";
    if (startsWith(message, "misuse of window function"))
        return "ORA-30483: window  functions are not allowed here";
    // Rows of a LATERAL or APPLY view, and Oracle's JSON_ARRAY and JSON_OBJECT, pass through
    // SQLite's JSON, which has no bytes.
    if (message == "JSON cannot hold BLOB values")
        return "RAW and BLOB values in a LATERAL or APPLY inline view, JSON_ARRAY or JSON_OBJECT "
               "are not offered by the embedded engine; an Oracle database runs them.";
    if (message == "integer overflow")
        return "ORA-01426: numeric overflow";
    if (startsWith(message, "UNIQUE constraint failed: ") ||
        startsWith(message, "PRIMARY KEY constraint failed"))
        return "ORA-00001: unique constraint violated (" + message + ")";
    if (startsWith(message, "NOT NULL constraint failed: "))
        return "ORA-01400: cannot insert NULL into (\"" + upperAscii(userName_) + "\"." +
               quotedPath(std::string_view(message).substr(28)) + ")";
    if (startsWith(message, "FOREIGN KEY constraint failed"))
        return statementVerb_ == "DELETE"
                   ? "ORA-02292: integrity constraint violated - child record found"
                   : "ORA-02291: integrity constraint violated - parent key not found";
    if (startsWith(message, "CHECK constraint failed: "))
        return "ORA-02290: check constraint (" + upperAscii(userName_) + "." +
               checkConstraintName(message.substr(25)) + ") violated";
    if (message.find(" already exists") != std::string::npos &&
        (startsWith(message, "table ") || startsWith(message, "index ") ||
         startsWith(message, "view ") || startsWith(message, "trigger ")))
        return "ORA-00955: name is already used by an existing object";
    return message;
}

void EmbeddedSession::raise(int code) const {
    if ((code & 0xff) == SQLITE_INTERRUPT || interrupted_)
        throw cancelledError(kSource);
    const std::string message = !refusal_.empty() ? refusal_
                                : db_             ? oracleMessage(sqlite3_errmsg(db_))
                                                  : sqlite3_errstr(code);
    // A statement past its temporary space is refused, as Oracle refuses it; the disk itself
    // being full stays a failure of the database.
    const bool rejected = isRejection(code) || message.rfind("ORA-01652", 0) == 0;
    throw AppError(rejected ? kErrStatementRejected : kErrGeneral, kSource, message);
}

long long EmbeddedSession::schemaVersion() {
    if (const auto committed = committedSchemaVersion(db_))
        return *committed;
    if (!schemaVersionQuery_ && sqlite3_prepare_v2(db_, "PRAGMA main.schema_version", -1,
                                                   &schemaVersionQuery_, nullptr) != SQLITE_OK)
        raise(sqlite3_errcode(db_));
    const int rc = sqlite3_step(schemaVersionQuery_);
    const long long version = rc == SQLITE_ROW ? sqlite3_column_int64(schemaVersionQuery_, 0) : -1;
    sqlite3_reset(schemaVersionQuery_);
    if (rc != SQLITE_ROW)
        raise(rc);
    return version;
}

long long EmbeddedSession::followSchema() {
    const long long version = schemaVersion();
    if (version == followedSchemaVersion_)
        return version;
    refusal_.clear();
    // Running any statement on the file makes SQLite compare its copy with the file's and read
    // the schema again when they differ.
    if (!schemaFollowQuery_ && sqlite3_prepare_v2(db_, "SELECT 1 FROM main.sqlite_master LIMIT 0",
                                                  -1, &schemaFollowQuery_, nullptr) != SQLITE_OK)
        raise(sqlite3_errcode(db_));
    const int rc = sqlite3_step(schemaFollowQuery_);
    sqlite3_reset(schemaFollowQuery_);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        raise(rc);
    followedSchemaVersion_ = version;
    return version;
}

const std::string &EmbeddedSession::translated(std::string_view sql,
                                               const std::vector<Token> &tokens) {
    const long long version = followSchema();
    if (const auto *known = translations_.find(sql))
        if (known->schemaVersion == TranslationCache::kAnySchema || known->schemaVersion == version)
            return known->text;
    // The engine's own statements are not kept: the same text from the user is checked anew.
    if (context_.engineStatement) {
        engineTranslation_ = translateStatement(tokens, context_);
        return engineTranslation_;
    }
    consultedSchema_ = false;
    std::string text = translateStatement(tokens, context_);
    return translations_.store(
        sql, {std::move(text), consultedSchema_ ? version : TranslationCache::kAnySchema});
}

sqlite3_stmt *EmbeddedSession::prepare(std::string_view sql, const std::vector<Token> &tokens,
                                       const BindValues *binds) {
    if (!db_)
        throw AppError::closed(kSource);
    // VACUUM writes a copy of the database anywhere (VACUUM INTO) and passes no authorizer.
    if (startsWithWord(tokens, "VACUUM"))
        throw AppError(kErrStatementRejected, kSource, kInvalidStatement);
    const std::string &translated = this->translated(sql, tokens);
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    refusal_.clear();
    statementVerb_.clear();
    for (const Token &t : tokens)
        if (!t.isTrivia()) {
            statementVerb_ = upperAscii(t.text);
            break;
        }
    checkingUserStatement_ = true;
    const int rc = sqlite3_prepare_v2(db_, translated.data(), static_cast<int>(translated.size()),
                                      &stmt, &tail);
    checkingUserStatement_ = false;
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        const std::string message = sqlite3_errmsg(db_);
        if (refusal_.empty() &&
            (message.ends_with("syntax error") || message == "incomplete input"))
            refusal_ = oracleSyntaxError(translated, sqlite3_error_offset(db_), message);
        raise(rc);
    }
    refusal_.clear();
    if (!stmt)
        throw AppError(kErrStatementRejected, kSource, "The statement text is empty.");
    // Each placeholder (":id") takes its value; one without a value is refused, as Oracle
    // refuses to run rather than take NULL.
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
        const char *name = sqlite3_bind_parameter_name(stmt, i);
        const BindValue *value = nullptr;
        if (binds && name && name[0] == ':')
            for (const BindValue &bind : *binds)
                if (sql::bindKey(bind.name) == sql::bindKey(name + 1))
                    value = &bind;
        if (!value) {
            sqlite3_finalize(stmt);
            throw AppError(kErrStatementRejected, kSource, "ORA-01008: not all variables bound");
        }
        try {
            bindValue(stmt, i, *value);
        } catch (...) {
            sqlite3_finalize(stmt);
            throw;
        }
    }
    const std::string rest(tail, translated.data() + translated.size() - tail);
    if (!onlyTrivia(rest.c_str())) {
        sqlite3_finalize(stmt);
        throw AppError(kErrStatementRejected, kSource,
                       "Only one statement can be sent at a time; text follows the first one.");
    }
    return stmt;
}

namespace {

// Literals in Oracle's alternative quoting (q'[it's]') as the engine's own quoting ('it''s'),
// so that every rewrite reads them as it reads any literal.
void normaliseAlternativeQuotes(std::vector<Token> &tokens) {
    for (Token &t : tokens) {
        if (!isAlternativeQuote(t))
            continue;
        const std::size_t q = t.text[0] == 'n' || t.text[0] == 'N' ? 1 : 0;
        const char open = t.text.size() > q + 2 ? t.text[q + 2] : '\0';
        const char close = open == '['   ? ']'
                           : open == '{' ? '}'
                           : open == '<' ? '>'
                           : open == '(' ? ')'
                                         : open;
        if (t.text.size() < q + 5 || t.text.back() != '\'' || t.text[t.text.size() - 2] != close)
            throw AppError(kErrStatementRejected, "Brindlemark embedded engine",
                           "ORA-01756: quoted string not properly terminated");
        t.text = quoteString(unquote(t));
    }
}

} // namespace

void EmbeddedSession::checkNewTableKeys(const std::vector<Token> &tokens) {
    const std::optional<CreateTableParts> parts = createTableParts(tokens);
    if (!parts)
        return;
    const std::string table = storedName(tokens[parts->name]);
    // A foreign key must name a key of its parent: SQLite says so only at the first write,
    // Oracle when the table is made, which then is not made.
    try {
        queryColumn(db_, "SELECT count(*) FROM pragma_foreign_key_check(?1)", table);
    } catch (const AppError &e) {
        if (!e.description().starts_with("foreign key mismatch"))
            return; // a check of the keys alone: anything else is for the table's first use
        runEngineSql(db_, "DROP TABLE IF EXISTS main." + sqlName(table));
        throw AppError(kErrStatementRejected, kSource,
                       "ORA-02270: no matching unique or primary key for this column-list");
    }
}

void EmbeddedSession::recordIdentities() {
    if (pendingIdentities_.empty())
        return;
    const std::vector<IdentityColumn> made = std::exchange(pendingIdentities_, {});
    identities_->record(made);
}

bool EmbeddedSession::begin(std::string_view sql, std::vector<Token> &tokens, std::int64_t &ownRows,
                            const std::vector<Token> *read) {
    if (!db_)
        throw AppError::closed(kSource);
    if (interrupted_)
        throw cancelledError(kSource);
    followSchema();
    sequences_->newStatement();
    tokens = read && covers(*read, sql) ? *read : tokenize(sql);
    normaliseAlternativeQuotes(tokens);
    // The session's own schema before a name (ALTER TABLE scott.emp …) is left out before the
    // engine's own statements read the names: it holds no other schema.
    dialect::rewriteOwnSchema(tokens, context_.userName);
    // A table made with identity columns: made without the clauses, which are kept after.
    pendingIdentities_ = takeIdentityClauses(tokens);
    dictionary_->refreshFor(tokens);
    // Writes meet the column types of the tables as they are now.
    if (startsWithWord(tokens, "INSERT") || startsWithWord(tokens, "UPDATE") ||
        startsWithWord(tokens, "MERGE"))
        columnFits_->refresh(schemaVersion());
    // Writes through a view meet the view's triggers as the views are now.
    if (startsWithWord(tokens, "INSERT") || startsWithWord(tokens, "UPDATE") ||
        startsWithWord(tokens, "DELETE") || startsWithWord(tokens, "MERGE"))
        viewChanges_->refresh(schemaVersion());
    // A read-only transaction takes no changes until it ends; DDL ends it.
    if (isDefinition(tokens))
        readOnlyTransaction_ = false;
    else if (readOnlyTransaction_ &&
             (startsWithWord(tokens, "INSERT") || startsWithWord(tokens, "UPDATE") ||
              startsWithWord(tokens, "DELETE") || startsWithWord(tokens, "MERGE")))
        throw AppError(kErrStatementRejected, kSource,
                       "ORA-01456: may not perform insert/delete/update operation inside a READ "
                       "ONLY transaction");
    const TransactionNote note{*this};
    enterTransaction(tokens);
    if (!runOwnStatement(tokens, ownRows))
        return false;
    noteDefinition(tokens);
    return true;
}

std::int64_t EmbeddedSession::runMerge(const std::vector<Token> &tokens) {
    MergePlan plan;
    if (!planMerge(tokens, plan))
        return 0;
    // One statement: all of it, or none of it.
    Savepoint savepoint(db_);
    if (!plan.doubleMatch.empty() && !query(plan.doubleMatch, 1)->eof())
        throw AppError(kErrStatementRejected, kSource,
                       "ORA-30926: unable to get a stable set of rows in the source tables");
    // The rows there before the new ones: only those may be deleted.
    std::string bound = "0";
    if (!plan.deleteBefore.empty()) {
        const auto last = query("SELECT MAX(ROWID) FROM " + plan.target, 1);
        if (!last->eof())
            bound = std::string(last->value(0).value_or("0"));
    }
    std::int64_t rows = 0;
    context_.engineStatement = true;
    struct Restore {
        DialectContext &context;
        ~Restore() { context.engineStatement = false; }
    } restore{context_};
    if (!plan.update.empty())
        rows += executeRead(plan.update, nullptr);
    if (!plan.insert.empty())
        rows += executeRead(plan.insert, nullptr);
    if (!plan.deleteBefore.empty())
        executeRead(plan.deleteBefore + bound + plan.deleteAfter, nullptr);
    savepoint.release();
    statementVerb_ = "MERGE";
    return rows;
}

std::int64_t EmbeddedSession::runMultitableInsert(const MultitableInsertPlan &plan) {
    Savepoint savepoint(db_);
    // The subquery read once, its rows kept for the INSERTs (a temporary table of the session).
    runEngineSql(db_, std::string("DROP TABLE IF EXISTS temp.") + kMultitableRows);
    const std::string rows = translateStatement(tokenize(plan.rows), context_);
    // The user's query: read under the checks of any user statement.
    char *message = nullptr;
    refusal_.clear();
    checkingUserStatement_ = true;
    const int rc = sqlite3_exec(
        db_, (std::string("CREATE TEMP TABLE ") + kMultitableRows + " AS " + rows).c_str(), nullptr,
        nullptr, &message);
    checkingUserStatement_ = false;
    if (rc != SQLITE_OK) {
        const std::string reason = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw AppError(kErrStatementRejected, kSource,
                       refusal_.empty() ? oracleMessage(reason) : refusal_);
    }
    std::int64_t inserted = 0;
    try {
        for (const std::string &insert : plan.inserts)
            inserted += executeRead(insert, nullptr);
    } catch (...) {
        sqlite3_exec(db_, (std::string("DROP TABLE IF EXISTS temp.") + kMultitableRows).c_str(),
                     nullptr, nullptr, nullptr);
        throw;
    }
    runEngineSql(db_, std::string("DROP TABLE temp.") + kMultitableRows);
    savepoint.release();
    statementVerb_ = "INSERT";
    return inserted;
}

void EmbeddedSession::noteDefinition(const std::vector<Token> &tokens) {
    if (isDefinition(tokens))
        objectTimes_->note(tokens);
}

void EmbeddedSession::runToEnd(sqlite3_stmt *stmt) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    waitingForLock_ = false;
    if (rc != SQLITE_DONE)
        raise(rc);
}

std::int64_t EmbeddedSession::execute(std::string_view sql) {
    return executeRead(sql, nullptr);
}

std::int64_t EmbeddedSession::execute(std::string_view sql, const std::vector<Token> &tokens) {
    return executeRead(sql, &tokens);
}

std::unique_ptr<Cursor> EmbeddedSession::open(std::string_view sql) {
    return openRead(sql, nullptr);
}

std::unique_ptr<Cursor> EmbeddedSession::open(std::string_view sql,
                                              const std::vector<Token> &tokens) {
    return openRead(sql, &tokens);
}

std::int64_t EmbeddedSession::execute(std::string_view sql, const std::vector<Token> &tokens,
                                      const BindValues &binds) {
    return executeRead(sql, &tokens, &binds);
}

std::unique_ptr<Cursor> EmbeddedSession::open(std::string_view sql,
                                              const std::vector<Token> &tokens,
                                              const BindValues &binds) {
    return openRead(sql, &tokens, &binds);
}

std::int64_t EmbeddedSession::executeRead(std::string_view sql, const std::vector<Token> *read,
                                          const BindValues *binds) {
    std::vector<Token> tokens;
    if (std::int64_t rows = 0; begin(sql, tokens, rows, read))
        return rows;
    const TransactionNote note{*this};
    StatementGuard guard{prepare(sql, tokens, binds)};
    viewChanges_->startCounting();
    runToEnd(guard.stmt);
    recordIdentities();
    checkNewTableKeys(tokens);
    noteDefinition(tokens);
    // SQLite keeps the count of the last write through DDL; a statement that writes no rows
    // changed none.
    const bool writesRows = statementVerb_ == "INSERT" || statementVerb_ == "UPDATE" ||
                            statementVerb_ == "DELETE" || statementVerb_ == "MERGE";
    if (!writesRows)
        return 0;
    // A write through a view changes its table's rows in the view's triggers, which SQLite
    // does not count for the statement: the view rows the triggers changed are the count.
    const std::int64_t changed = sqlite3_changes64(db_);
    return changed == 0 ? viewChanges_->counted() : changed;
}

// The rows of one statement, stepped as they are fetched.
class EmbeddedCursor : public Cursor {
public:
    EmbeddedCursor(EmbeddedSession &session, sqlite3_stmt *stmt, std::vector<Field> fields)
        : session_(session), stmt_(stmt), fields_(std::move(fields)), typeSettled_(fields_.size()),
          timestampDigits_(fields_.size(), -1) {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            typeSettled_[i] = fields_[i].type != FieldType::Unknown;
            if (const char *declared = sqlite3_column_decltype(stmt_, static_cast<int>(i)))
                timestampDigits_[i] = timestampDigits(declared);
        }
    }
    ~EmbeddedCursor() override { sqlite3_finalize(stmt_); }

    const std::vector<Field> &fields() const override { return fields_; }
    bool fetch(Recordset &into, std::size_t maxRows) override;

private:
    EmbeddedSession &session_;
    sqlite3_stmt *stmt_;
    std::vector<Field> fields_;
    std::vector<bool> typeSettled_;
    // A TIMESTAMP(n) column's n: its values are shown with that many digits.
    std::vector<int> timestampDigits_;
    bool done_ = false;
    std::string hex_;
};

bool EmbeddedCursor::fetch(Recordset &into, std::size_t maxRows) {
    if (done_)
        return false;
    const int columns = static_cast<int>(fields_.size());
    char number[64];
    for (std::size_t rows = 0; rows < maxRows; ++rows) {
        const int rc = sqlite3_step(stmt_);
        session_.waitingForLock_ = false;
        if (rc != SQLITE_ROW) {
            done_ = true;
            if (rc != SQLITE_DONE)
                session_.raise(rc);
            // Finished: what the statement held (sort files, locks) goes now, not with the
            // cursor.
            sqlite3_reset(stmt_);
            return false;
        }
        for (int i = 0; i < columns; ++i) {
            const int type = sqlite3_column_type(stmt_, i);
            if (!typeSettled_[i] && type != SQLITE_NULL) {
                into.setFieldType(i, typeFromValue(type));
                fields_[i].type = into.fieldType(i);
                typeSettled_[i] = true;
            }
            switch (type) {
            case SQLITE_NULL:
                into.appendNull(i);
                break;
            case SQLITE_FLOAT:
                into.appendCell(i, numberText(sqlite3_column_double(stmt_, i), number));
                break;
            case SQLITE_BLOB: {
                const auto *bytes =
                    static_cast<const unsigned char *>(sqlite3_column_blob(stmt_, i));
                const int size = sqlite3_column_bytes(stmt_, i);
                hex_.clear();
                appendHex(hex_, bytes, static_cast<std::size_t>(size));
                into.appendCell(i, hex_);
                break;
            }
            default: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, i));
                const std::string_view value(text, sqlite3_column_bytes(stmt_, i));
                // A TIMESTAMP(n) column's, or a timestamp function's, with its n digits.
                const int digits =
                    timestampDigits_[i] >= 0
                        ? timestampDigits_[i]
                        : subtypeDigits(sqlite3_value_subtype(sqlite3_column_value(stmt_, i)));
                if (digits >= 0)
                    into.appendCell(i, shownTimestamp(value, digits));
                else
                    into.appendCell(i, value);
            }
            }
        }
        into.endRow();
    }
    return true;
}

namespace {

// A statement that returns no rows: it has run by the time its cursor exists.
class NoRowsCursor : public Cursor {
public:
    const std::vector<Field> &fields() const override { return fields_; }
    bool fetch(Recordset &, std::size_t) override { return false; }

private:
    std::vector<Field> fields_;
};

} // namespace

std::unique_ptr<Cursor> EmbeddedSession::openRead(std::string_view sql,
                                                  const std::vector<Token> *read,
                                                  const BindValues *binds) {
    std::vector<Token> tokens;
    if (std::int64_t rows = 0; begin(sql, tokens, rows, read))
        return std::make_unique<NoRowsCursor>();
    const TransactionNote note{*this};
    StatementGuard guard{prepare(sql, tokens, binds)};
    sqlite3_stmt *stmt = guard.stmt;
    const int columns = sqlite3_column_count(stmt);
    if (columns == 0) {
        runToEnd(stmt);
        recordIdentities();
        checkNewTableKeys(tokens);
        return std::make_unique<NoRowsCursor>();
    }
    std::vector<Field> fields(columns);
    // Headings as the database reports them: the select list as written, in upper case
    // unless quoted, rather than the text the engine actually ran.
    // (from the statement as written: a q'[…]' literal heads its column as it was typed)
    const bool alternativeQuotes =
        sql.find("q'") != std::string_view::npos || sql.find("Q'") != std::string_view::npos;
    const std::vector<std::string> headings =
        selectListHeadings(alternativeQuotes ? tokenize(sql) : tokens);
    for (int i = 0; i < columns; ++i) {
        const std::string name = sqlite3_column_name(stmt, i);
        bool quoted = false;
        for (const Token &t : tokens)
            quoted = quoted || (t.kind == TokenKind::QuotedName && t.text == quoteName(name));
        // A column the star brings is headed by its name as stored.
        const char *origin = sqlite3_column_origin_name(stmt, i);
        if (headings.size() == static_cast<std::size_t>(columns))
            fields[i].name = headings[i];
        else if (origin && name == origin)
            fields[i].name = origin;
        else
            fields[i].name = quoted ? name : upperAscii(name);
        fields[i].type = typeFromDeclaration(sqlite3_column_decltype(stmt, i));
    }
    guard.stmt = nullptr; // the cursor finalizes it
    return std::make_unique<EmbeddedCursor>(*this, stmt, std::move(fields));
}

} // namespace bm::db
