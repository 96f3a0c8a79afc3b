#pragma once

// The connections logged on with lately, most recent first: a user name and a data source each,
// never a password. Kept in the program's settings for the log-on dialog to offer.

#include <QList>
#include <QString>

struct RecentConnection {
    QString user;
    QString dataSource;
    // Its password is in the desktop's secret store (never here).
    bool passwordKept = false;
    // The same connection, whether or not its password is kept.
    bool operator==(const RecentConnection &other) const {
        return user == other.user && dataSource == other.dataSource;
    }
};

QList<RecentConnection> recentConnections();
// Puts the connection first (once), keeping the ten most recent.
void rememberConnection(const RecentConnection &connection);
void forgetConnection(const RecentConnection &connection);
