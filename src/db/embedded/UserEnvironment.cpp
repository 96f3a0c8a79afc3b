// SYS_CONTEXT on the embedded engine: the USERENV namespace's parameters a session has (its
// user, schema, database, machine, operating-system user, session id and the language and
// formats of the session); ORA-02003 for a parameter USERENV does not have. An application
// context the engine never sets answers null, as an unset one does in Oracle.

#include "db/embedded/UserEnvironment.h"

#include "db/embedded/FunctionGuard.h"
#include "db/embedded/SessionFormats.h"
#include "db/embedded/SessionRegistry.h"
#include "db/embedded/SqlValues.h"
#include "sql/SqlTokenizer.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace bm::db {

namespace {

// USERENV's value of a parameter (upper case): a text, null, or not a parameter at all.
std::optional<std::optional<std::string>> userEnvironment(const UserEnvironment &env,
                                                          const std::string &parameter) {
    using Value = std::optional<std::string>;
    const auto is = [&](std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (parameter == name)
                return true;
        return false;
    };
    if (is({"SESSION_USER", "CURRENT_USER", "CURRENT_SCHEMA", "AUTHENTICATED_IDENTITY"}))
        return Value(env.user);
    if (is({"DB_NAME", "DB_UNIQUE_NAME", "INSTANCE_NAME", "SERVICE_NAME", "CON_NAME"}))
        return Value(env.database);
    if (is({"SESSION_USERID", "CURRENT_USERID", "CURRENT_SCHEMAID"}))
        return Value(std::to_string(kEmbeddedUserId));
    if (is({"SID", "SESSIONID"}))
        return Value(std::to_string(env.sid));
    if (is({"HOST", "SERVER_HOST", "TERMINAL"}))
        return Value(hostName());
    if (is({"OS_USER"}))
        return Value(osUser());
    if (is({"LANGUAGE"}))
        return Value("AMERICAN_AMERICA.AL32UTF8");
    if (is({"LANG"}))
        return Value("US");
    if (is({"NLS_TERRITORY"}))
        return Value("AMERICA");
    if (is({"NLS_DATE_LANGUAGE"}))
        return Value("AMERICAN");
    if (is({"NLS_CALENDAR"}))
        return Value("GREGORIAN");
    if (is({"NLS_SORT"}))
        return Value("BINARY");
    if (is({"NLS_CURRENCY"}))
        return Value("$");
    if (is({"NLS_DATE_FORMAT"}))
        return Value(env.formats ? env.formats->dateFormat : std::string());
    if (is({"ISDBA"}))
        return Value("FALSE");
    if (is({"DATABASE_ROLE"}))
        return Value("PRIMARY");
    if (is({"AUTHENTICATION_METHOD"}))
        return Value("PASSWORD");
    // Set by a client that says so (DBMS_APPLICATION_INFO, a proxy, a network address): none.
    if (is({"MODULE", "ACTION", "CLIENT_INFO", "CLIENT_IDENTIFIER", "PROXY_USER", "IP_ADDRESS",
            "NETWORK_PROTOCOL", "ENTRYID", "BG_JOB_ID", "FG_JOB_ID"}))
        return Value();
    return std::nullopt;
}

void sysContextFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    const auto &env = *static_cast<const UserEnvironment *>(sqlite3_user_data(ctx));
    if (isNullish(argv[0]) || isNullish(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string space = sql::upperAscii(textOf(argv[0]));
    const std::string parameter = sql::upperAscii(textOf(argv[1]));
    if (space != "USERENV") {
        sqlite3_result_null(ctx);
        return;
    }
    const auto value = userEnvironment(env, parameter);
    if (!value)
        throw std::runtime_error("ORA-02003: invalid USERENV parameter");
    if (!*value) {
        sqlite3_result_null(ctx);
        return;
    }
    // At most the length asked (256 bytes unless said, 4000 at most).
    long long length = argc > 2 && !isNullish(argv[2]) ? sqlite3_value_int64(argv[2]) : 256;
    length = std::clamp(length, 1LL, 4000LL);
    std::string text = **value;
    if (static_cast<long long>(text.size()) > length)
        text.resize(static_cast<std::size_t>(length));
    resultText(ctx, text);
}

} // namespace

std::string databaseNameOf(const std::string &location) {
    std::string path = location.starts_with("file:") ? location.substr(5) : location;
    path = path.substr(0, path.find('?'));
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return sql::upperAscii(name);
}

void registerSysContext(sqlite3 *db, const UserEnvironment *environment) {
    for (int n = 2; n <= 3; ++n)
        sqlite3_create_function(db, "SYS_CONTEXT", n, SQLITE_UTF8,
                                const_cast<UserEnvironment *>(environment),
                                guarded<sysContextFunction>, nullptr, nullptr);
}

} // namespace bm::db
