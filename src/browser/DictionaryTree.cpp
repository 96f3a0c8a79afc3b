/*
 * Fills a flat tree with the USER entries of the data dictionary through one background read. A
 * read counter makes any older answer harmless once clear() runs or a new load starts.
 * Load_Dictionary clears the tree and shows a waiting note. The read's started, done and failed
 * callbacks then turn that note into a loading note, the rows, or a failure note plus a status
 * message. OpenGestures gets Open_Table as its open command, "a node is current" as its enabled
 * test, and an always-true test for showing the menu.
 */
#include "browser/DictionaryTree.h"

#include "common/OpenGestures.h"

#include "browser/SchemaTree.h"
#include "db/BackgroundRead.h"

#include <QTreeWidget>

DictionaryTree::DictionaryTree(QTreeWidget *tree, QMenu *popup, QAction *open, QObject *parent)
    : QObject(parent), nodes_(tree) {
    new OpenGestures(tree, popup, open,
                     {[this] { Open_Table(); },
                      [this] { return nodes_.widget()->currentItem() != nullptr; },
                      [] { return true; }}); // a right-click anywhere shows the menu
}

void DictionaryTree::clear() {
    nodes_.clear();
    loaded_ = false;
    reading_ = false;
    ++read_; // an answer still on its way belongs to the old tree
}

void DictionaryTree::Load_Dictionary() {
    clear();
    reading_ = true;
    // Every callback captures this number; once read_ has moved on, each of them returns without
    // touching the tree.
    const quint64 read = read_;
    QTreeWidgetItem *placeholder =
        nodes_.add(nullptr, QString(), QString::fromUtf8(SchemaTree::kWaitingText), QString(),
                   SchemaTree::kLoadingTag);
    KeyedTree::markAsNote(placeholder);
    BackgroundRead job;
    job.sql = "SELECT TABLE_NAME FROM DICTIONARY WHERE TABLE_NAME LIKE 'USER%'";
    job.label = "..MDIMain.Load_Dictionary";
    // The note is relabelled only while the tree still holds nothing but the placeholder.
    job.started = [this, read] {
        if (read == read_ && nodes_.widget()->topLevelItemCount() == 1)
            nodes_.widget()->topLevelItem(0)->setText(0,
                                                      QString::fromUtf8(SchemaTree::kLoadingText));
    };
    job.done = [this, read](std::shared_ptr<bm::db::Recordset> rows) {
        if (read != read_)
            return;
        QTreeWidget *tree = nodes_.widget();
        tree->setUpdatesEnabled(false);
        nodes_.clear();
        QList<QTreeWidgetItem *> batch;
        // A name is both key and text. A duplicate name makes make() return nullptr, and that row
        // is left out.
        for (; !rows->eof(); rows->moveNext()) {
            const auto value = rows->value(0);
            const QString name =
                value ? QString::fromUtf8(value->data(), qsizetype(value->size())) : QString();
            if (QTreeWidgetItem *node = nodes_.make(name, name, "table"))
                batch.append(node);
        }
        nodes_.attach(nullptr, batch);
        tree->setUpdatesEnabled(true);
        loaded_ = true;
        reading_ = false;
    };
    job.failed = [this, read](const bm::AppError &error) {
        if (read != read_)
            return;
        nodes_.clear();
        reading_ = false;
        const QString reason = QString::fromStdString(error.description());
        KeyedTree::markAsNote(
            nodes_.add(nullptr, QString(), reason, QString(), SchemaTree::kFailedTag));
        emit status("The dictionary could not be read: " + reason);
    };
    bool waits = false;
    readInBackground(this, std::move(job), &waits);
    // When readInBackground leaves waits false, the placeholder shows the loading text at once
    // instead of waiting for started.
    if (!waits)
        placeholder->setText(0, QString::fromUtf8(SchemaTree::kLoadingText));
}

void DictionaryTree::Open_Table() {
    const QTreeWidgetItem *node = nodes_.widget()->currentItem();
    // Placeholder and failure notes are added with an empty key, which is how they are told apart
    // from views here.
    if (node && !KeyedTree::key(node).isEmpty()) // not a loading or failure node
        emit openSql("SELECT * FROM " + sqlName(node->text(0)));
}
