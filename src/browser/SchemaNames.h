#pragma once

// The schema's names for completion: tables and views, and each table's columns, read from the
// dictionary on the connection worker the first time they are wanted and kept until the next
// log-on or View > Refresh. Asking never waits: what is not known yet is fetched, and changed()
// says when it has come.

#include "editor/Completion.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

class SchemaNames : public QObject {
    Q_OBJECT
public:
    explicit SchemaNames(QObject *parent = nullptr);

    // The names as known now; fetched when not known yet (while connected).
    QStringList tables();
    QStringList columns(const QString &table);
    // For an editor: these two, bound to this object.
    CompletionNames forEditor();
    // Forgets every name (a new log-on, a refresh).
    void clear();
    // Whether names may be fetched (there is an open connection).
    void setConnected(bool connected) { connected_ = connected; }

signals:
    void changed();

private:
    bool connected_ = false;
    bool tablesAsked_ = false;
    QStringList tables_;
    QHash<QString, QStringList> columns_;
    QSet<QString> columnsAsked_;
    quint64 generation_ = 0; // answers to reads from before a clear() are dropped
};
