/*
 * Keeps a list of recently used files, newest first, capped at kMaximum and stored under one
 * settings key, and mirrors it into a menu. Each change saves the list and then rebuilds the menu.
 * Choosing an item emits open with the full path; a path no longer on disk is first dropped from
 * the list.
 */
#include "RecentFiles.h"

#include "settings/ProgramSettings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {
const char *const kKey = "RecentFiles/Files";
} // namespace

RecentFiles::RecentFiles(QMenu *menu, QObject *parent) : QObject(parent), menu_(menu) {
    // Stored entries that are empty, repeated or beyond the cap are dropped on load.
    for (const QString &path : programSettings()->value(kKey).toStringList())
        if (!path.isEmpty() && files_.size() < kMaximum && !files_.contains(path))
            files_.append(path);
    rebuild();
}

void RecentFiles::add(const QString &path) {
    if (path.isEmpty())
        return;
    // Made absolute so the same file reached by different relative paths is listed once, moved to
    // the top.
    const QString full = QFileInfo(path).absoluteFilePath();
    files_.removeAll(full);
    files_.prepend(full);
    while (files_.size() > kMaximum)
        files_.removeLast();
    save();
    rebuild();
}

void RecentFiles::remove(const QString &path) {
    files_.removeAll(path);
    save();
    rebuild();
}

void RecentFiles::save() {
    programSettings()->setValue(kKey, files_);
}

void RecentFiles::rebuild() {
    menu_->clear();
    int number = 0;
    for (const QString &path : files_) {
        ++number;
        // "&1 report.sql": the number is the key; the folder shows as the tip.
        QAction *item = menu_->addAction(
            QString("&%1 %2").arg(number).arg(QFileInfo(path).fileName().replace('&', "&&")));
        item->setObjectName(QString("mnuFileRecent%1").arg(number));
        item->setToolTip(QDir::toNativeSeparators(path));
        item->setStatusTip(QDir::toNativeSeparators(path));
        connect(item, &QAction::triggered, this, [this, path] {
            if (!QFileInfo::exists(path)) {
                remove(path); // the open reports that it has gone
            }
            emit open(path);
        });
    }
    if (files_.isEmpty()) {
        QAction *none = menu_->addAction("(none)");
        none->setEnabled(false);
    }
    // The submenu stays enabled even when the list is empty, showing the disabled "(none)" item.
    menu_->menuAction()->setEnabled(true);
}
