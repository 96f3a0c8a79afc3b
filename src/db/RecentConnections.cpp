/*
 * Keeps the recent-connection list as an array group in the program settings. Every change reads
 * the whole list back through recentConnections(), edits it in memory and has store() replace the
 * group as a whole. Entries with an empty data source, or a user and data source already read, are
 * skipped on reading, so they are gone after the next write.
 */
#include "RecentConnections.h"

#include "settings/ProgramSettings.h"

namespace {

constexpr int kKept = 10;
const char *const kGroup = "RecentConnections";

void store(const QList<RecentConnection> &connections) {
    const auto settings = programSettings();
    // The old group is removed first, so entries past the new size that a longer earlier list left
    // behind do not survive.
    settings->remove(kGroup);
    settings->beginWriteArray(kGroup, static_cast<int>(connections.size()));
    for (int i = 0; i < connections.size(); ++i) {
        settings->setArrayIndex(i);
        settings->setValue("user", connections[i].user);
        settings->setValue("dataSource", connections[i].dataSource);
        settings->setValue("passwordKept", connections[i].passwordKept);
    }
    settings->endArray();
}

} // namespace

QList<RecentConnection> recentConnections() {
    const auto settings = programSettings();
    QList<RecentConnection> connections;
    const int count = settings->beginReadArray(kGroup);
    for (int i = 0; i < count; ++i) {
        settings->setArrayIndex(i);
        RecentConnection connection{settings->value("user").toString(),
                                    settings->value("dataSource").toString(),
                                    settings->value("passwordKept", false).toBool()};
        // The first of two entries with the same user and data source wins; a later one is skipped
        // even if its passwordKept differs.
        if (!connection.dataSource.isEmpty() && !connections.contains(connection))
            connections.append(connection);
    }
    settings->endArray();
    return connections;
}

void rememberConnection(const RecentConnection &connection) {
    QList<RecentConnection> connections = recentConnections();
    // Removing before prepending keeps one entry per user and data source, and the new entry's
    // passwordKept replaces the old one's.
    connections.removeAll(connection);
    connections.prepend(connection);
    store(connections.mid(0, kKept));
}

void forgetConnection(const RecentConnection &connection) {
    QList<RecentConnection> connections = recentConnections();
    connections.removeAll(connection);
    store(connections);
}
