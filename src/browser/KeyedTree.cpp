/*
 * Wraps a QTreeWidget so that each node carries a key, a tag and an add order in its item data,
 * with a hash from key to node for lookup. make builds a detached node and registers its key at
 * once. add and attach put nodes into the tree, and removeChildren and clear keep the hash in step
 * with what is deleted. Each image's icon is loaded once and reused. The file also holds the
 * helpers that write names and literals for SQL.
 */
#include "browser/KeyedTree.h"

#include "common/Icons.h"
#include "sql/SqlTokenizer.h"

#include <QFont>
#include <QPalette>
#include <QTreeWidget>
#include <algorithm>

namespace {
// Per-item data roles, all kept in column 0, for the key, the tag and the add order.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;
constexpr int kOrderRole = Qt::UserRole + 2;
} // namespace

QTreeWidgetItem *KeyedTree::make(const QString &key, const QString &text, const QString &image,
                                 const QString &tag) {
    // Only non-empty keys must be unique. Notes and placeholders use an empty key and never enter
    // byKey_.
    if (!key.isEmpty() && byKey_.contains(key))
        return nullptr;
    auto *node = new QTreeWidgetItem({text});
    node->setData(0, kKeyRole, key);
    node->setData(0, kTagRole, tag);
    // added_ only grows, even across clear(), so nodes made first, second and third carry 1, 2 and
    // 3, and nodesInOrder can sort by it.
    node->setData(0, kOrderRole, ++added_);
    if (!image.isEmpty()) {
        auto icon = icons_.find(image);
        if (icon == icons_.end())
            icon = icons_.insert(image, iconFor(image));
        node->setIcon(0, *icon);
    }
    if (!key.isEmpty())
        byKey_.insert(key, node);
    return node;
}

QTreeWidgetItem *KeyedTree::add(QTreeWidgetItem *parent, const QString &key, const QString &text,
                                const QString &image, const QString &tag) {
    QTreeWidgetItem *node = make(key, text, image, tag);
    if (node)
        attach(parent, {node});
    return node;
}

void KeyedTree::attach(QTreeWidgetItem *parent, const QList<QTreeWidgetItem *> &nodes) {
    if (parent)
        parent->addChildren(nodes);
    else
        tree_->addTopLevelItems(nodes);
}

// Drops the keys of the node and of its whole subtree. The value check leaves a key alone when it
// now names a different node.
void KeyedTree::forget(QTreeWidgetItem *node) {
    for (int i = 0; i < node->childCount(); ++i)
        forget(node->child(i));
    const QString k = key(node);
    if (!k.isEmpty() && byKey_.value(k) == node)
        byKey_.remove(k);
}

void KeyedTree::removeChildren(QTreeWidgetItem *node) {
    const QList<QTreeWidgetItem *> children = node->takeChildren();
    for (QTreeWidgetItem *child : children) {
        forget(child);
        delete child;
    }
}

void KeyedTree::clear() {
    byKey_.clear();
    tree_->clear();
}

QList<QTreeWidgetItem *> KeyedTree::nodesInOrder() const {
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        nodes.append(*it);
    // The iterator walks depth first; sorting by add order turns that into creation order, so a
    // folder comes before the children loaded into it later.
    std::sort(nodes.begin(), nodes.end(), [](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return a->data(0, kOrderRole).toULongLong() < b->data(0, kOrderRole).toULongLong();
    });
    return nodes;
}

void KeyedTree::markAsNote(QTreeWidgetItem *node) {
    QFont font = node->font(0);
    font.setItalic(true);
    node->setFont(0, font);
    node->setForeground(0, QPalette().brush(QPalette::PlaceholderText));
}

QString KeyedTree::key(const QTreeWidgetItem *node) {
    return node ? node->data(0, kKeyRole).toString() : QString();
}

QString KeyedTree::tag(const QTreeWidgetItem *node) {
    return node ? node->data(0, kTagRole).toString() : QString();
}

QString sqlName(const QString &name) {
    return QString::fromStdString(bm::sql::sqlName(name.toStdString()));
}

QString sqlLiteralText(const QString &text) {
    // Example: O'Brien becomes O''Brien; the caller supplies the surrounding quotation marks.
    QString doubled = text;
    return doubled.replace('\'', "''");
}
