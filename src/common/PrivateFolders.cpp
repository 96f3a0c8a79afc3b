#include "PrivateFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

bool makePrivateFolder(const QString &path) {
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
}

void makeProgramFoldersPrivate() {
    for (const auto location :
         {QStandardPaths::AppDataLocation, QStandardPaths::AppConfigLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && !makePrivateFolder(folder))
            QTextStream(stderr) << "Brindlemark: the folder " << folder
                                << " could not be made private to its user." << Qt::endl;
    }
}
