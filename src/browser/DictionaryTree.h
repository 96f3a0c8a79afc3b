#pragma once

// The data dictionary tree: the USER views of the dictionary, one flat level, read the first time
// the Dictionary tab is shown while connected. A view is opened as "open this SQL". The read runs
// on the connection worker; meanwhile the tree shows a waiting or loading node, and a failed read
// leaves its reason there and in a status message.

#include "browser/KeyedTree.h"

#include <QObject>

class QAction;
class QMenu;
class QTreeWidget;

class DictionaryTree : public QObject {
    Q_OBJECT
public:
    DictionaryTree(QTreeWidget *tree, QMenu *popup, QAction *open, QObject *parent = nullptr);

    void Load_Dictionary();
    // True until a load has succeeded (and again after clear()): the tab loads the tree only
    // while it is empty.
    bool empty() const { return !loaded_ && !reading_; }
    bool idle() const { return !reading_; }
    // Forgets the tree (a new log-on).
    void clear();
    // Asks for the selected view to be opened; nothing when none is selected.
    void Open_Table();

signals:
    void openSql(const QString &sql);
    void status(const QString &text);

private:
    KeyedTree nodes_;
    bool loaded_ = false;
    bool reading_ = false;
    quint64 read_ = 0;
};
