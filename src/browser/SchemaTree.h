#pragma once

// The schema object tree: Tables, Views and Sessions, each filled from the data dictionary when
// it is expanded, every table with its Columns, Indexes, Constraints and Triggers folders. A
// table or view is opened (double-click, Enter, the pop-up menu's Open) as "open this SQL".
// A folder is read on the connection worker: meanwhile it shows a waiting or loading node, and
// a read that fails leaves the reason in the folder and in a status message.

#include "browser/KeyedTree.h"

#include <QHash>
#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
namespace bm {
class AppError;
}
namespace bm::db {
class Recordset;
}

class SchemaTree : public QObject {
    Q_OBJECT
public:
    // The tree and the pop-up menu (with its one item, Open) belong to the main window.
    SchemaTree(QTreeWidget *tree, QMenu *popup, QAction *open, QObject *parent = nullptr);

    void Initialise_Schema_Tree();
    void trvObjects_Expand(QTreeWidgetItem *node);
    void Load_Tables(QTreeWidgetItem *folder);
    // The tables' comments as their nodes' tooltips (table name -> node key).
    void showTableComments(const QHash<QString, QString> &keys);
    void Load_Views(QTreeWidgetItem *folder);
    void Load_Sessions(QTreeWidgetItem *folder);
    void Load_TableColumns(QTreeWidgetItem *folder, const QString &table);
    void Load_TableIndexes(QTreeWidgetItem *folder, const QString &table);
    void Load_TableConstraints(QTreeWidgetItem *folder, const QString &table);
    void Load_TableTriggers(QTreeWidgetItem *folder, const QString &table);
    // Reloads every expanded folder, as View > Refresh does while the tree has the focus.
    void Refresh_Active_Tree();
    // Asks for the selected table or view to be opened; nothing for any other node.
    void Open_Table();

    // The generated key of a node with this text: the text and a counter that runs from 1 to
    // 1000000 and round again, taking the next value while a key is already in use.
    QString Set_Node_Key(const QString &text);
    qint32 NodeKeyCounter = 0;

    KeyedTree &nodes() { return nodes_; }

    // The texts of the node a folder shows while its read waits behind a running query, and
    // while it runs.
    static constexpr const char *kWaitingText = "Waiting for the running query\u2026";
    static constexpr const char *kLoadingText = "Loading\u2026";
    // The tag of that node, and of the node that gives the reason a read failed.
    static constexpr const char *kLoadingTag = "LOADING";
    static constexpr const char *kFailedTag = "FAILED";
    // No folder is being read.
    bool idle() const { return reads_.isEmpty(); }

signals:
    void openSql(const QString &sql);
    // A line for the status bar: why a folder could not be read.
    void status(const QString &text);

private:
    using Builder = std::function<QList<QTreeWidgetItem *>(bm::db::Recordset &rows)>;
    bool openable() const;
    // Reads the folder's rows on the connection worker and puts the nodes build makes from
    // them under the folder; meanwhile the folder shows a waiting or loading node.
    void readFolder(QTreeWidgetItem *folder, const QString &sql, const char *label, Builder build,
                    std::function<void(QTreeWidgetItem *, const bm::AppError &)> failed = {});
    // One node a row of the statement's result, with the text the row gives.
    template <class Text>
    void loadRows(QTreeWidgetItem *folder, const QString &sql, const char *label, const char *image,
                  const char *tag, Text text);
    void showFailure(QTreeWidgetItem *folder, const QString &what, const bm::AppError &error);

    KeyedTree nodes_;
    // The read each folder (by key) waits for: a newer read of a folder replaces an older one.
    QHash<QString, quint64> reads_;
    // Where each folder's read is on the connection worker, to stop it.
    QHash<QString, const void *> readers_;
    quint64 lastRead_ = 0;
};
