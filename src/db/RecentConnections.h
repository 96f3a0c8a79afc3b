#pragma once

// The connections logged on with lately, most recent first: a user name and a data source each,
// never a password. Kept in the program's settings for the log-on dialog to offer.

#include <QList>
#include <QString>

struct RecentConnection {
    QString user;
    QString dataSource;
    bool operator==(const RecentConnection &) const = default;
};

QList<RecentConnection> recentConnections();
// Puts the connection first (once), keeping the ten most recent.
void rememberConnection(const RecentConnection &connection);
void forgetConnection(const RecentConnection &connection);
