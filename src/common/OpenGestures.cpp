/*
 * Turns a tree's gestures into the Rules callbacks. A double-click calls open, and Enter calls
 * open when keyOpens allows it. A right-button release on the viewport, or a keyboard context-menu
 * request, shows the shared pop-up. The pop-up's Open then calls open only for the tree that
 * showed the menu last. The filter watches two objects: the tree for keys and context-menu
 * requests, and its viewport, where mouse events arrive.
 */
#include "common/OpenGestures.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

// Parented to the tree, so the filter object and its connections go when the tree does.
OpenGestures::OpenGestures(QTreeWidget *tree, QMenu *popup, QAction *openItem, Rules rules)
    : QObject(tree), tree_(tree), popup_(popup), rules_(std::move(rules)) {
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { rules_.open(); });
    // One menu serves both trees: it remembers which one showed it.
    connect(openItem, &QAction::triggered, this, [this] {
        // Every OpenGestures sharing this menu receives triggered. Only the one that showPopup
        // stored as owner acts, so Open never opens a node in the other tree.
        if (popup_->property("owner").value<QObject *>() == this)
            rules_.open();
    });
    openItem->setEnabled(true);
    tree_->installEventFilter(this);
    viewport_ = tree_->viewport();
    viewport_->installEventFilter(this);
}

void OpenGestures::showPopup(const QPoint &globalPosition) {
    popup_->setProperty("owner", QVariant::fromValue<QObject *>(this));
    popup_->popup(globalPosition);
}

bool OpenGestures::eventFilter(QObject *watched, QEvent *event) {
    // Compared, not asked of the tree: events still come while the tree is being destroyed.
    if (watched == viewport_ && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton && rules_.menuOnClick())
            showPopup(mouse->globalPosition().toPoint());
    } else if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && rules_.keyOpens()) {
            rules_.open();
            // Returning true consumes the key, so the tree does not handle Enter as well.
            return true;
        }
    } else if (watched == tree_ && event->type() == QEvent::ContextMenu) {
        const auto *menu = static_cast<QContextMenuEvent *>(event);
        // Only a keyboard request is handled here; a right-click is handled by the mouse-release
        // branch above.
        if (menu->reason() == QContextMenuEvent::Keyboard && rules_.keyOpens()) {
            // visualItemRect is in viewport coordinates, so the current item's bottom-left corner
            // is mapped from the viewport to the screen.
            const QRect at = tree_->visualItemRect(tree_->currentItem());
            showPopup(tree_->viewport()->mapToGlobal(at.bottomLeft()));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
