/*
 * Creates the program's data and configuration folders with owner-only permissions, and strips
 * group and other access from files already inside them. A failure is written to standard error
 * and the next folder or file is tried; nothing is raised.
 */
#include "PrivateFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

bool makePrivateFolder(const QString &path) {
    if (!QDir().mkpath(path))
        return false;
    // Owner read, write and execute; execute is what lets the user enter the folder. Only the last
    // folder of the path is changed here, not any parents that mkpath created.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
}

void makeProgramFoldersPrivate() {
    for (const auto location :
         {QStandardPaths::AppDataLocation, QStandardPaths::AppConfigLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // An empty location means the platform gives none of this kind, so it is skipped.
        if (folder.isEmpty())
            continue;
        if (!makePrivateFolder(folder)) {
            QTextStream(stderr) << "Brindlemark: the folder " << folder
                                << " could not be made private to its user." << Qt::endl;
            continue;
        }
        // Files an earlier version left readable by others become the user's alone too.
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            // Only files with any group or other read or write bit are rewritten. They are set to
            // owner read and write alone, which also drops every execute bit.
            if (QFileInfo(file).permissions() &
                    (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                     QFileDevice::WriteOther) &&
                !QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                QTextStream(stderr) << "Brindlemark: the file " << file
                                    << " could not be made private to its user." << Qt::endl;
        }
    }
}
