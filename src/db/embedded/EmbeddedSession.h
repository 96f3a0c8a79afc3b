#pragma once

// The embedded engine: an SQLite file spoken to in the dialect the program sends.

#include "db/core/Session.h"
#include "db/embedded/OracleDialect.h"
#include "db/embedded/SessionFormats.h"
#include "db/embedded/TranslationCache.h"
#include "db/embedded/UserEnvironment.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace bm::db {

// Finalizes a statement of the session's when it goes out of scope.
struct StatementGuard {
    sqlite3_stmt *stmt = nullptr;
    ~StatementGuard();
};

class ColumnFitTriggers;
class Dictionary;
class Sequences;
class TableChanges;
class Comments;
class ObjectTimes;
struct MultitableInsertPlan;
class Synonyms;
class ViewChanges;
class IdentityColumns;

class EmbeddedSession : public Session {
public:
    // Opens an existing file, or an SQLite "file:" URI (created only when it says mode=rwc).
    // userName is the log-on user name the session records.
    EmbeddedSession(const std::string &location, std::string userName);
    ~EmbeddedSession() override;

    bool isOpen() const override { return db_ != nullptr; }
    void close() noexcept override;
    std::int64_t execute(std::string_view sql) override;
    std::unique_ptr<Cursor> open(std::string_view sql) override;
    std::int64_t execute(std::string_view sql, const std::vector<Token> &tokens) override;
    std::unique_ptr<Cursor> open(std::string_view sql, const std::vector<Token> &tokens) override;
    std::int64_t execute(std::string_view sql, const std::vector<Token> &tokens,
                         const BindValues &binds) override;
    std::unique_ptr<Cursor> open(std::string_view sql, const std::vector<Token> &tokens,
                                 const BindValues &binds) override;
    void interrupt() noexcept override;
    void clearInterrupt() noexcept override;
    bool waitingForLock() const noexcept override { return waitingForLock_; }
    void setAutoCommit(bool on) override;
    bool autoCommit() const noexcept override { return autoCommit_; }
    void commit() override;
    void rollback() override;
    bool hasUncommittedChanges() const noexcept override { return uncommitted_; }

    bool readOnly() const override;
    const std::string &userName() const { return userName_; }

    // A statement's failure as the engine raises it.
    [[noreturn]] void raise(int code) const;
    // The engine's message as Oracle words it, where Oracle has a number for it.
    std::string oracleMessage(const std::string &message) const;
    // The name of the CHECK constraint SQLite says failed (by its name or its condition).
    std::string checkConstraintName(const std::string &failed) const;

    // The statement as SQLite runs it, rewritten once per text and schema version.
    const std::string &translated(std::string_view sql, const std::vector<Token> &tokens);

private:
    friend class EmbeddedCursor;
    sqlite3_stmt *prepare(std::string_view sql, const std::vector<Token> &tokens,
                          const BindValues *binds = nullptr);
    long long schemaVersion();
    // Brings the connection's copy of the schema up to date when the file's has moved on (another
    // session changed a table) and returns the file's version. SQLite reads the schema anew only
    // when a statement runs: the column types read before the first row, and every rewriting that
    // reads a table's columns, would otherwise see the tables as they were.
    long long followSchema();
    // The start of every statement: the checks, the tokens, the dictionary brought up to date;
    // true (with its rows) when the engine answered the statement itself.
    std::int64_t executeRead(std::string_view sql, const std::vector<Token> *read,
                             const BindValues *binds = nullptr);
    std::unique_ptr<Cursor> openRead(std::string_view sql, const std::vector<Token> *read,
                                     const BindValues *binds = nullptr);
    // Reads the statement (or takes the tokens read already) and runs it when it is one of
    // the session's own; true then.
    bool begin(std::string_view sql, std::vector<Token> &tokens, std::int64_t &ownRows,
               const std::vector<Token> *read = nullptr);
    // Manual commit: DDL commits what waits; any other change opens a transaction, kept until
    // COMMIT or ROLLBACK.
    void enterTransaction(const std::vector<Token> &tokens);
    // COMMIT or ROLLBACK of the open transaction, if there is one.
    void endTransaction(const char *statement);
    // Reads whether changes wait for a commit, after each statement.
    void noteTransaction() noexcept;
    // Reads it when the statement ends, whatever the end: a failure may have ended the
    // transaction, and a failed statement that opened it leaves none open.
    class TransactionNote {
    public:
        explicit TransactionNote(EmbeddedSession &session)
            : session_(session), exceptions_(std::uncaught_exceptions()) {}
        ~TransactionNote();

    private:
        EmbeddedSession &session_;
        int exceptions_;
    };
    // Steps a statement without rows to its end.
    void runToEnd(sqlite3_stmt *stmt);
    // Statements the engine answers itself (EXPLAIN PLAN, COMMIT outside a transaction);
    // returns true and the rows written when it did.
    bool runOwnStatement(const std::vector<Token> &tokens, std::int64_t &rows);
    // CREATE TABLE name AS SELECT with Oracle's column types; true when the statement was one.
    bool createTableAsSelect(const std::vector<Token> &tokens, std::int64_t &rows);
    static int authorize(void *self, int action, const char *, const char *detail, const char *,
                         const char *);
    std::vector<std::string> columnsOf(const std::string &table);
    std::vector<std::pair<std::string, std::string>> declaredTypesOf(const std::string &table);
    // Waits for another program's lock: without limit on the background worker (until the
    // statement is interrupted), a few seconds elsewhere.
    static int waitForLock(void *self, int attempt);

    sqlite3 *db_ = nullptr;
    bool checkingUserStatement_ = false;
    std::string refusal_;       // why the authorizer refused the last statement
    std::string statementVerb_; // the first word of the statement prepared last
    std::string userName_;
    int sid_ = 0;
    DialectContext context_;
    TranslationCache translations_;
    // The session's NLS date format and numeric characters, read by the engine's functions.
    SessionFormats formats_;
    UserEnvironment environment_;  // what SYS_CONTEXT('USERENV', …) answers
    bool consultedSchema_ = false; // the translation under way read a table's columns
    sqlite3_stmt *schemaVersionQuery_ = nullptr;
    sqlite3_stmt *schemaFollowQuery_ = nullptr;
    long long followedSchemaVersion_ = -1; // the version the connection's copy was last read at
    std::string engineTranslation_;        // the last of the engine's own statements, translated
    std::unique_ptr<Dictionary> dictionary_;
    std::unique_ptr<Sequences> sequences_;
    std::unique_ptr<TableChanges> tableChanges_;
    std::unique_ptr<Comments> comments_;
    std::unique_ptr<ObjectTimes> objectTimes_;
    std::unique_ptr<Synonyms> synonyms_;
    std::unique_ptr<ViewChanges> viewChanges_;
    std::unique_ptr<IdentityColumns> identities_;
    // Identity columns of the CREATE TABLE under way, kept once the table is made.
    std::vector<IdentityColumn> pendingIdentities_;
    void recordIdentities();
    // MERGE: its UPDATE, INSERT and DELETE run as one statement; the rows merged.
    std::int64_t runMerge(const std::vector<Token> &tokens);
    // INSERT ALL | FIRST: its INSERTs from the subquery's rows, as one statement.
    std::int64_t runMultitableInsert(const MultitableInsertPlan &plan);
    // After DDL succeeded: the times USER_OBJECTS shows for the object.
    void noteDefinition(const std::vector<Token> &tokens);
    // After CREATE TABLE: a foreign key that names no key of its parent unmakes the table
    // (ORA-02270).
    void checkNewTableKeys(const std::vector<Token> &tokens);
    std::unique_ptr<ColumnFitTriggers> columnFits_;
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> waitingForLock_{false};
    bool autoCommit_ = true;
    bool transactionOfStatement_ = false; // the running statement opened the transaction
    bool readOnlyTransaction_ = false;    // SET TRANSACTION READ ONLY until it ends
    std::atomic<bool> uncommitted_{false};
};

} // namespace bm::db
