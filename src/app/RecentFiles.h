#pragma once

// File > Recent Files: the last eight query files opened or saved, newest first, kept in the
// program's settings across runs. Choosing one opens it; a file that has gone leaves the list.

#include <QObject>
#include <QStringList>

class QMenu;

class RecentFiles : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaximum = 8;

    // The submenu, placed by the main window in its File menu.
    explicit RecentFiles(QMenu *menu, QObject *parent = nullptr);

    // A file opened or saved: to the top of the list.
    void add(const QString &path);
    QStringList files() const { return files_; }

signals:
    void open(const QString &path);

private:
    void remove(const QString &path);
    void save();
    void rebuild();

    QMenu *menu_;
    QStringList files_;
};
