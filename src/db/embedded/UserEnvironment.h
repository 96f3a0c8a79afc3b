#pragma once

// What SYS_CONTEXT('USERENV', …) answers for an embedded session.

#include <sqlite3.h>
#include <string>

namespace bm::db {

struct SessionFormats;

// The user of an embedded database (it has one): its number, as UID, SYS_CONTEXT and the
// dictionary's USER_ID give it. Oracle numbers the users an installation makes itself below 100.
inline constexpr int kEmbeddedUserId = 100;

struct UserEnvironment {
    std::string user;     // the log-on user, upper case
    std::string database; // the data source's name, upper case
    int sid = 0;
    const SessionFormats *formats = nullptr; // the session's, for NLS_DATE_FORMAT
};

// The database's name as SYS_CONTEXT gives it: the file's name without its folder and
// extension (a URI's options left aside), upper case.
std::string databaseNameOf(const std::string &location);

// SYS_CONTEXT(namespace, parameter[, length]); the environment lives as long as the connection.
void registerSysContext(sqlite3 *db, const UserEnvironment *environment);

} // namespace bm::db
