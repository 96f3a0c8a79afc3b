/*
 * Drives the schema browser: three root folders for tables, views and sessions, each read lazily
 * on the connection worker when expanded. Every unread folder holds a DUMMY child so that it shows
 * an expand button. Expanding a folder replaces its children with a waiting note and calls
 * readFolder. readFolder records the read's number in reads_ and its reader in readers_, both
 * under the folder's key. An answer is used only while that number is still current; it is then
 * built into a batch of detached nodes and attached at once. Collapsing a folder mid-read stops
 * the read, and Refresh_Active_Tree reloads every open folder in place.
 */
#include "browser/SchemaTree.h"

#include "common/OpenGestures.h"

#include "common/ErrorReport.h"
#include "db/BackgroundRead.h"
#include "db/ConnectionWorker.h"

#include <QTreeWidget>

namespace {

// The column is looked up by name for each row; a null value gives an empty text.
QString fieldText(bm::db::Recordset &rows, const char *field) {
    const auto value = rows.value(rows.fieldIndex(field));
    return value ? QString::fromUtf8(value->data(), qsizetype(value->size())) : QString();
}

// A name between the quotation marks of a literal: marks inside it doubled, so that a quoted
// identifier holding one cannot end the literal.
QString tableClause(const char *prefix, const QString &table) {
    // Example: prefix "... TABLE_NAME = '" with table O'X gives "... TABLE_NAME = 'O''X'".
    return prefix + sqlLiteralText(table) + "'";
}

} // namespace

SchemaTree::SchemaTree(QTreeWidget *tree, QMenu *popup, QAction *open, QObject *parent)
    : QObject(parent), nodes_(tree) {
    connect(tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *node) { trvObjects_Expand(node); });
    // Closing a folder whose read waits or runs (a slow dictionary, a dead network) stops the
    // read; opening it again reads afresh.
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *node) {
        const QString key = KeyedTree::key(node);
        // readers_ holds a key only while that folder's read is outstanding, so collapsing a
        // folder that has finished loading does nothing.
        if (const void *reader = readers_.value(key)) {
            // The read's number goes first, so an answer that still arrives finds no match in
            // current() and is dropped.
            reads_.remove(key);
            readers_.remove(key);
            ConnectionWorker::instance().stop(reader);
            nodes_.removeChildren(node);
            nodes_.add(node, QString(), QString(), QString(), "DUMMY"); // keeps its expand button
        }
    });
    // Both the open command and the popup menu are offered only on a table or view node.
    new OpenGestures(
        tree, popup, open,
        {[this] { Open_Table(); }, [this] { return openable(); }, [this] { return openable(); }});
}

// A key is the text plus a counter that runs from 1 to 1000000 and then wraps to 1. For example,
// text Emp after a counter of 41 gives Emp42. Blank text uses X as its base.
QString SchemaTree::Set_Node_Key(const QString &text) {
    const QString base = text.trimmed().isEmpty() ? QStringLiteral("X") : text;
    QString key;
    do {
        NodeKeyCounter = NodeKeyCounter == 1000000 ? 1 : NodeKeyCounter + 1;
        key = base + QString::number(NodeKeyCounter);
    } while (nodes_.contains(key)); // a name that ends in digits could meet another's key
    return key;
}

void SchemaTree::Initialise_Schema_Tree() {
    runReporting("..MDIMain.Initialise_Schema_Tree", [&] {
        nodes_.clear();
        reads_.clear(); // answers to reads of the old tree are of no use
        readers_.clear();
        // Fixed keys for the root folders, each with a fixed-key DUMMY child, so they can be
        // expanded before anything has been read.
        const struct {
            const char *key, *text, *dummy, *tag;
        } folders[] = {{"T12345", "Tables", "TABLES_DUMMYNODE", "TABLES"},
                       {"V12345", "Views", "VIEWS_DUMMYNODE", "VIEWS"},
                       {"S12345", "Sessions", "SESSIONS_DUMMYNODE", "SESSIONS"}};
        for (const auto &f : folders) {
            QTreeWidgetItem *folder = nodes_.add(nullptr, f.key, f.text, "folderclosed", f.tag);
            nodes_.add(folder, f.dummy, QString(), QString(), "DUMMY");
        }
    });
}

// Dispatches on the expanded node's tag. Other tags, such as TABLE or a DUMMY node, load nothing.
void SchemaTree::trvObjects_Expand(QTreeWidgetItem *node) {
    const QString tag = KeyedTree::tag(node);
    // What the folder showed goes at once; a waiting or loading node stands in for it.
    const auto reload = [&](auto load) {
        nodes_.removeChildren(node);
        load();
    };
    // For a table's sub-folder the parent is the table node, whose text is the table name the
    // query filters on.
    const QString table = node->parent() ? node->parent()->text(0) : QString();
    if (tag == "TABLES")
        reload([&] { Load_Tables(node); });
    else if (tag == "VIEWS")
        reload([&] { Load_Views(node); });
    else if (tag == "SESSIONS")
        reload([&] { Load_Sessions(node); });
    else if (tag == "TABLE_COLUMNS")
        reload([&] { Load_TableColumns(node, table); });
    else if (tag == "TABLE_INDEXES")
        reload([&] { Load_TableIndexes(node, table); });
    else if (tag == "TABLE_CONSTRAINTS")
        reload([&] { Load_TableConstraints(node, table); });
    else if (tag == "TABLE_TRIGGERS")
        reload([&] { Load_TableTriggers(node, table); });
}

// build turns the answer's rows into detached nodes; failed, when given, replaces the default
// failure note.
void SchemaTree::readFolder(QTreeWidgetItem *folder, const QString &sql, const char *label,
                            Builder build,
                            std::function<void(QTreeWidgetItem *, const bm::AppError &)> failed) {
    const QString key = KeyedTree::key(folder);
    // lastRead_ only grows, so each read of any folder gets its own number.
    const quint64 read = ++lastRead_;
    reads_.insert(key, read);
    // The folder as it is when the answer comes: gone or read again meanwhile, the answer is
    // of no use.
    const auto current = [this, key, read]() -> QTreeWidgetItem * {
        // The node is looked up by key rather than captured as a pointer: a clear or a reload may
        // have deleted it before the answer arrives.
        return reads_.value(key) == read ? nodes_.find(key) : nullptr;
    };
    // Forgets the read only while it is still the folder's latest, so a stale answer never removes
    // a newer read's entries.
    const auto settle = [this, key, read] {
        if (reads_.value(key) == read) {
            reads_.remove(key);
            readers_.remove(key);
        }
    };
    QTreeWidgetItem *placeholder =
        nodes_.add(folder, QString(), QString::fromUtf8(kWaitingText), QString(), kLoadingTag);
    KeyedTree::markAsNote(placeholder);
    BackgroundRead job;
    job.sql = sql;
    job.label = label;
    // Relabels the folder only while it still shows nothing but the placeholder.
    job.started = [current] {
        if (QTreeWidgetItem *node = current())
            if (node->childCount() == 1 && KeyedTree::tag(node->child(0)) == kLoadingTag)
                node->child(0)->setText(0, QString::fromUtf8(kLoadingText));
    };
    // current() is called before settle(), because settle() removes the entry that current()
    // checks.
    job.done = [this, current, settle, build](std::shared_ptr<bm::db::Recordset> rows) {
        QTreeWidgetItem *node = current();
        settle();
        if (!node)
            return;
        QTreeWidget *tree = nodes_.widget();
        // Built out of sight and shown once: a schema of thousands of tables stays quick.
        tree->setUpdatesEnabled(false);
        // Drops the placeholder, then attaches the whole batch built from the rows.
        nodes_.removeChildren(node);
        nodes_.attach(node, build(*rows));
        tree->setUpdatesEnabled(true);
    };
    // Same guard as done: a folder that was collapsed, cleared or read again ignores this failure.
    job.failed = [this, current, settle, failed](const bm::AppError &error) {
        QTreeWidgetItem *node = current();
        settle();
        if (!node)
            return;
        nodes_.removeChildren(node);
        if (failed)
            failed(node, error);
        else
            showFailure(node, node->text(0), error);
    };
    bool waits = false;
    // The reader handle stored here is what the collapse handler passes to ConnectionWorker::stop.
    readers_.insert(key, readInBackground(this, std::move(job), &waits));
    if (!waits)
        placeholder->setText(0, QString::fromUtf8(kLoadingText));
}

void SchemaTree::showFailure(QTreeWidgetItem *folder, const QString &what,
                             const bm::AppError &error) {
    const QString reason = QString::fromStdString(error.description());
    KeyedTree::markAsNote(nodes_.add(folder, QString(), reason, QString(), kFailedTag));
    emit status(what + " could not be read: " + reason);
}

template <class Text>
void SchemaTree::loadRows(QTreeWidgetItem *folder, const QString &sql, const char *label,
                          const char *image, const char *tag, Text text) {
    readFolder(folder, sql, label, [this, image, tag, text](bm::db::Recordset &rows) {
        QList<QTreeWidgetItem *> batch;
        for (; !rows.eof(); rows.moveNext()) {
            const QString name = text(rows);
            // Each row gets a fresh key from Set_Node_Key, so rows with equal names still get
            // separate nodes.
            batch.append(nodes_.make(Set_Node_Key(name), name, image, tag));
        }
        return batch;
    });
}

// Each table node gets four sub-folders, each with a DUMMY child; their tags route their expansion
// to the per-table loads.
void SchemaTree::Load_Tables(QTreeWidgetItem *folder) {
    readFolder(folder, "SELECT * FROM USER_TABLES WHERE TABLE_NAME <>'PLAN_TABLE'",
               "..MDIMain.Load_Tables", [this](bm::db::Recordset &rows) {
                   static const char *const kFolders[][2] = {{"Columns", "TABLE_COLUMNS"},
                                                             {"Indexes", "TABLE_INDEXES"},
                                                             {"Constraints", "TABLE_CONSTRAINTS"},
                                                             {"Triggers", "TABLE_TRIGGERS"}};
                   QList<QTreeWidgetItem *> batch;
                   // Maps each name to its fresh node key, so that the comments read later can
                   // find the nodes.
                   QHash<QString, QString> keys; // table name -> its node's key
                   for (; !rows.eof(); rows.moveNext()) {
                       const QString name = fieldText(rows, "TABLE_NAME");
                       const QString key = Set_Node_Key(name);
                       keys.insert(name, key);
                       QTreeWidgetItem *table = nodes_.make(key, name, "table", "TABLE");
                       for (const auto &f : kFolders) {
                           QTreeWidgetItem *sub =
                               nodes_.add(table, Set_Node_Key(f[0]), f[0], "folderclosed", f[1]);
                           nodes_.add(sub, Set_Node_Key(QString()), QString(), QString(), "DUMMY");
                       }
                       batch.append(table);
                   }
                   // Comments are asked for from inside the build, only after some tables have
                   // come back.
                   if (!keys.isEmpty())
                       showTableComments(keys);
                   return batch;
               });
}

void SchemaTree::showTableComments(const QHash<QString, QString> &keys) {
    // The tables' comments (COMMENT ON TABLE) as their nodes' tooltips, read after the tables.
    BackgroundRead job;
    job.sql = "SELECT TABLE_NAME, COMMENTS FROM USER_TAB_COMMENTS WHERE COMMENTS IS NOT NULL";
    job.label = "..SchemaTree.showTableComments";
    // Comments on tables outside keys are ignored, and a table whose node has gone since is
    // skipped by find().
    job.done = [this, keys](std::shared_ptr<bm::db::Recordset> rows) {
        for (; !rows->eof(); rows->moveNext()) {
            const auto key = keys.constFind(fieldText(*rows, "TABLE_NAME"));
            if (key == keys.constEnd())
                continue;
            if (QTreeWidgetItem *node = nodes_.find(*key)) {
                const QString comment = fieldText(*rows, "COMMENTS");
                node->setToolTip(0, comment);
                node->setData(0, Qt::AccessibleDescriptionRole, comment);
            }
        }
    };
    job.failed = [this](const bm::AppError &error) {
        emit status("The tables' comments could not be read: " +
                    QString::fromStdString(error.description()));
    };
    readInBackground(this, std::move(job));
}

void SchemaTree::Load_Views(QTreeWidgetItem *folder) {
    loadRows(folder, "SELECT VIEW_NAME FROM USER_VIEWS", "..MDIMain.Load_Views", "view", "VIEW",
             [](bm::db::Recordset &rows) { return fieldText(rows, "VIEW_NAME"); });
}

void SchemaTree::Load_TableColumns(QTreeWidgetItem *folder, const QString &table) {
    loadRows(folder,
             tableClause("SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, NULLABLE FROM "
                         "USER_TAB_COLUMNS WHERE TABLE_NAME = '",
                         table),
             "..MDIMain.Load_TableColumns", "column", "COLUMN", [](bm::db::Recordset &rows) {
                 // Example: a row with NAME, VARCHAR2, 30 and N shows as NAME (varchar2(30), Not
                 // Null).
                 return fieldText(rows, "COLUMN_NAME") + " (" +
                        fieldText(rows, "DATA_TYPE").toLower() + "(" +
                        fieldText(rows, "DATA_LENGTH") + "), " +
                        (fieldText(rows, "NULLABLE") == "Y" ? "Null" : "Not Null") + ")";
             });
}

void SchemaTree::Load_TableIndexes(QTreeWidgetItem *folder, const QString &table) {
    loadRows(folder, tableClause("SELECT * FROM USER_INDEXES WHERE TABLE_NAME = '", table),
             "..MDIMain.Load_TableIndexes", "index", "INDEX",
             [](bm::db::Recordset &rows) { return fieldText(rows, "INDEX_NAME"); });
}

void SchemaTree::Load_TableConstraints(QTreeWidgetItem *folder, const QString &table) {
    loadRows(folder, tableClause("SELECT * FROM USER_CONSTRAINTS WHERE TABLE_NAME = '", table),
             "..MDIMain.Load_TableConstraints", "constraint", "CONSTRAINT",
             [](bm::db::Recordset &rows) { return fieldText(rows, "CONSTRAINT_NAME"); });
}

void SchemaTree::Load_TableTriggers(QTreeWidgetItem *folder, const QString &table) {
    loadRows(folder, tableClause("SELECT * FROM USER_TRIGGERS WHERE TABLE_NAME = '", table),
             "..MDIMain.Load_TableTriggers", "trigger", "TRIGGER",
             [](bm::db::Recordset &rows) { return fieldText(rows, "TRIGGER_NAME"); });
}

void SchemaTree::Load_Sessions(QTreeWidgetItem *folder) {
    readFolder(
        folder,
        "select a.spid pid, b.sid sid, b.serial# ser#, b.machine box, b.username username,"
        "b.osuser os_user, b.program program"
        " from v$session b, v$process a "
        " Where b.paddr = a.addr"
        " and    type='USER' and b.username is not null"
        " order  by spid",
        "..MDIMain.Load_Sessions",
        [this](bm::db::Recordset &rows) {
            QList<QTreeWidgetItem *> batch;
            // Session nodes are keyed ID: plus the process id. A second row with the same id makes
            // make() return nullptr and is left out.
            for (; !rows.eof(); rows.moveNext()) {
                QString text =
                    fieldText(rows, "USERNAME") + " (" + fieldText(rows, "PROGRAM") + ")";
                // CR LF pairs are removed from the text before it becomes the node's label.
                text.remove("\r\n");
                if (QTreeWidgetItem *node =
                        nodes_.make("ID:" + fieldText(rows, "PID"), text, "sessions"))
                    batch.append(node);
            }
            return batch;
        },
        [this](QTreeWidgetItem *node, const bm::AppError &error) {
            // Reading the sessions needs rights a user may not have: a placeholder says so, and
            // the status bar says why.
            nodes_.add(node, QString(), "<Not Available>");
            emit status("Sessions could not be read: " +
                        QString::fromStdString(error.description()));
        });
}

// Keys are collected before any reload, because a reload deletes a folder's children at once. A
// key under a reloaded folder is then no longer found and is skipped.
void SchemaTree::Refresh_Active_Tree() {
    QStringList expanded;
    for (QTreeWidgetItem *node : nodes_.nodesInOrder())
        if (node->isExpanded() && !KeyedTree::key(node).isEmpty())
            expanded << KeyedTree::key(node);
    for (const QString &key : expanded)
        if (QTreeWidgetItem *node = nodes_.find(key))
            trvObjects_Expand(node);
}

// With no current node, tag() gives an empty text, so the result is false.
bool SchemaTree::openable() const {
    const QString tag = KeyedTree::tag(nodes_.widget()->currentItem());
    return tag == "TABLE" || tag == "VIEW";
}

void SchemaTree::Open_Table() {
    if (openable())
        emit openSql("SELECT * FROM " + sqlName(nodes_.widget()->currentItem()->text(0)));
}
