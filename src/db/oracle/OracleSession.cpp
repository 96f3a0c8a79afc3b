#include "db/oracle/OracleSession.h"

#include "db/oracle/OciApi.h"
#include "db/oracle/OracleCursor.h"
#include "db/oracle/ServerOutput.h"
#include "sql/AppError.h"
#include "sql/BindVariables.h"
#include "sql/PlSql.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace bm::db {

// Statements are read with the program's lexer.
using namespace bm::sql;

using namespace oci;

namespace {

std::atomic<int> fetchRows{kDefaultOracleFetchRows};

// The statement text as the server takes it: a SQL statement without the ";" a script puts
// after it (ORA-00911 otherwise); a PL/SQL block keeps its own.
std::string_view serverText(std::string_view sql, const std::vector<Token> *read = nullptr) {
    const std::string_view whole = sql;
    while (!sql.empty() && std::string_view(" \t\r\n").find(sql.back()) != std::string_view::npos)
        sql.remove_suffix(1);
    if (!sql.empty() && sql.back() == ';' &&
        !isPlSql(read && covers(*read, whole) ? *read : tokenize(sql)))
        sql.remove_suffix(1);
    return sql;
}

// The statement's first words, upper case, as far as the count asks.
std::string leadingWords(std::string_view sql, int count) {
    std::string words;
    for (const Token &t : tokenize(sql)) {
        if (t.isTrivia())
            continue;
        if (count-- == 0)
            break;
        if (!words.empty())
            words += ' ';
        for (const char c : t.text)
            words += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return words;
}

class OracleSession : public Session, public OracleConnection {
public:
    OracleSession(const Functions &f, const ConnectionSettings &settings) : OracleConnection(f) {
        if (f.OCIEnvNlsCreate(&env, kThreaded, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                              kCharsetAl32Utf8, kCharsetAl32Utf8) != kSuccess ||
            !env) {
            std::string detail = "the Oracle client could not start";
            if (env)
                detail = errorText(env, kHtypeEnv).second;
            release();
            throw AppError(kErrGeneral, kOracleSource,
                           detail + " (check the client's installation, ORACLE_HOME and "
                                    "NLS_LANG)");
        }
        void *handle = nullptr;
        f.OCIHandleAlloc(env, &handle, kHtypeError, 0, nullptr);
        err = static_cast<OCIError *>(handle);
        // The cancel comes from another thread: it reports into a handle of its own.
        handle = nullptr;
        f.OCIHandleAlloc(env, &handle, kHtypeError, 0, nullptr);
        breakErr_ = static_cast<OCIError *>(handle);
        const auto text = [](const std::string &s) {
            return reinterpret_cast<const OraText *>(s.data());
        };
        const sword rc = f.OCILogon2(
            env, err, &svc, text(settings.userId), static_cast<ub4>(settings.userId.size()),
            text(settings.password), static_cast<ub4>(settings.password.size()),
            text(settings.dataSource), static_cast<ub4>(settings.dataSource.size()), kDefault);
        if (rc != kSuccess && rc != kSuccessWithInfo) {
            const auto [code, message] = errorText(err, kHtypeError);
            release();
            throw AppError(kErrGeneral, kOracleSource, logonMessage(code, message));
        }
        if (rc == kSuccessWithInfo) // the password will expire soon, say
            if (auto [code, message] = errorText(err, kHtypeError); !message.empty())
                warnings.push_back(std::move(message));
        // Dates, timestamps and numbers read the same whatever the client's language settings.
        try {
            execute("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS' "
                    "NLS_TIMESTAMP_FORMAT = 'YYYY-MM-DD HH24:MI:SS.FF' "
                    "NLS_TIMESTAMP_TZ_FORMAT = 'YYYY-MM-DD HH24:MI:SS.FF TZR' "
                    "NLS_NUMERIC_CHARACTERS = '.,'");
        } catch (...) {
            // The server session ends here; none is left open behind a failed log-on.
            close();
            throw;
        }
    }
    ~OracleSession() override { close(); }

    bool isOpen() const override { return svc != nullptr && !lost; }

    void close() noexcept override {
        serverOutput_.reset(); // its statement goes before the session
        // A lost connection is not logged off (a dead network could hold the call up); freeing
        // the environment frees what the client holds of it.
        if (svc && !lost)
            f.OCILogoff(svc, err);
        svc = nullptr;
        release();
    }

    std::int64_t execute(std::string_view sql) override { return executeRead(sql, nullptr); }
    std::int64_t execute(std::string_view sql, const std::vector<Token> &tokens) override {
        return executeRead(sql, &tokens);
    }
    std::unique_ptr<Cursor> open(std::string_view sql) override { return openRead(sql, nullptr); }
    std::unique_ptr<Cursor> open(std::string_view sql, const std::vector<Token> &tokens) override {
        return openRead(sql, &tokens);
    }
    std::int64_t execute(std::string_view sql, const std::vector<Token> &tokens,
                         const BindValues &binds) override {
        return executeRead(sql, &tokens, &binds);
    }
    std::unique_ptr<Cursor> open(std::string_view sql, const std::vector<Token> &tokens,
                                 const BindValues &binds) override {
        return openRead(sql, &tokens, &binds);
    }

    // The statement prepared, with the values of its placeholders bound.
    static void bindValues(Statement &statement, std::string_view sql,
                           const std::vector<Token> *read, const BindValues *binds) {
        if (binds && !binds->empty())
            statement.bind(bindNames(read && covers(*read, sql) ? *read : tokenize(sql)), *binds);
    }

    std::int64_t executeRead(std::string_view sql, const std::vector<Token> *read,
                             const BindValues *binds = nullptr) {
        Statement statement(*this, serverText(sql, read));
        bindValues(statement, sql, read, binds);
        if (statement.isQuery()) {
            statement.run(0, kDefault);
            return 0;
        }
        change(statement, sql);
        return statement.rowCount();
    }

    std::unique_ptr<Cursor> openRead(std::string_view sql, const std::vector<Token> *read,
                                     const BindValues *binds = nullptr) {
        auto statement = std::make_unique<Statement>(*this, serverText(sql, read));
        bindValues(*statement, sql, read, binds);
        if (!statement->isQuery()) {
            change(*statement, sql);
            return std::make_unique<OracleCursor>(nullptr, 0);
        }
        statement->run(0, kDefault);
        return std::make_unique<OracleCursor>(std::move(statement), fetchRows.load());
    }

    void interrupt() noexcept override {
        interrupted = true;
        if (svc && !lost) {
            breakSent_ = true;
            f.OCIBreak(svc, breakErr_);
        }
    }
    void clearInterrupt() noexcept override {
        // A break that reached no running call may still wait for the next one: reset.
        if (breakSent_.exchange(false) && svc && !lost)
            f.OCIReset(svc, breakErr_);
        interrupted = false;
    }
    std::vector<std::string> takeWarnings() override { return std::exchange(warnings, {}); }
    bool abandonRunningCall() noexcept override { return OracleConnection::abandonRunningCall(); }

    bool setServerOutput(bool on) override {
        if (on == (serverOutput_ != nullptr))
            return true;
        if (!on)
            serverOutput_.reset();
        enableServerOutput(*this, on);
        if (on)
            serverOutput_ = std::make_unique<ServerOutputReader>(*this);
        return true;
    }
    std::vector<std::string> takeServerOutput() override {
        return serverOutput_ ? serverOutput_->read() : std::vector<std::string>{};
    }

    void setAutoCommit(bool on) override {
        if (on && uncommitted_)
            commit();
        autoCommit_ = on;
    }
    bool autoCommit() const noexcept override { return autoCommit_; }
    void commit() override {
        checkInterrupted();
        check(serverCall([&] { return f.OCITransCommit(svc, err, kDefault); }));
        uncommitted_ = false;
    }
    void rollback() override {
        checkInterrupted();
        check(serverCall([&] { return f.OCITransRollback(svc, err, kDefault); }));
        uncommitted_ = false;
    }
    bool hasUncommittedChanges() const noexcept override { return uncommitted_ && !lost; }

private:
    OCIError *breakErr_ = nullptr;
    std::atomic<bool> breakSent_{false};
    bool autoCommit_ = true;
    std::atomic<bool> uncommitted_{false};
    std::unique_ptr<ServerOutputReader> serverOutput_; // while the output is on

    // Runs a statement that is not a query: committed when it succeeds under autocommit; in
    // manual mode its changes wait, except that DDL and COMMIT or ROLLBACK leave none waiting.
    void change(Statement &statement, std::string_view sql) {
        if (autoCommit_) {
            statement.run(1, kCommitOnSuccess);
            return;
        }
        const ub2 type = statement.type();
        // ALTER SESSION and ALTER SYSTEM change settings, not data, and commit nothing.
        const bool settings = type == kStmtAlter && (leadingWords(sql, 2) == "ALTER SESSION" ||
                                                     leadingWords(sql, 2) == "ALTER SYSTEM");
        const bool definition = type == kStmtCreate || type == kStmtDrop ||
                                (type == kStmtAlter && !settings) ||
                                (type == kStmtUnknown && leadingWords(sql, 1) != "EXPLAIN");
        if (definition)
            uncommitted_ = false; // Oracle commits before DDL, whatever becomes of it
        statement.run(1, kDefault);
        if (type == kStmtCommit || type == kStmtRollback)
            uncommitted_ = false;
        else if (!definition && !settings)
            uncommitted_ = true;
    }

    void release() noexcept {
        if (breakErr_)
            f.OCIHandleFree(breakErr_, kHtypeError);
        breakErr_ = nullptr;
        if (err)
            f.OCIHandleFree(err, kHtypeError);
        err = nullptr;
        if (env)
            f.OCIHandleFree(env, kHtypeEnv);
        env = nullptr;
    }
};

} // namespace

void setOracleClientLibrary(std::string path) {
    setClientLibraryPath(std::move(path));
}

void setOracleFetchRows(int rows) {
    fetchRows = std::clamp(rows, 1, 100000);
}

int oracleFetchRows() {
    return fetchRows.load();
}

std::unique_ptr<Session> openOracleSession(const ConnectionSettings &settings) {
    const Client &loaded = client();
    if (!loaded.functions)
        throw AppError(kErrGeneral, kOracleSource, loaded.problem);
    return std::make_unique<OracleSession>(*loaded.functions, settings);
}

} // namespace bm::db
