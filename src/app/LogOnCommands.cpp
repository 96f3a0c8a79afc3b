// Logging on and off: the Connect and Disconnect commands.

#include "MDIMain.h"
#include "browser/SchemaNames.h"
#include "browser/SchemaTree.h"
#include "common/Prompt.h"
#include "common/SelectTextOnFocus.h"
#include "db/ConnectionWorker.h"
#include "db/RecentConnections.h"
#include "db/frmLogin.h"
#include "db/modDatabase.h"
#include "favourites/FavouritesTree.h"
#include "query/frmBindVariables.h"
#include "settings/SecretStore.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>

bool MDIMain::Connected() const {
    return ConnectionWorker::instance().connectionOpen();
}

void MDIMain::mnuFileConnect_Click() {
    // A failed log-on asks again, with what was typed and the password to type again, until
    // it succeeds or the user cancels.
    while (!logOnOnce()) {
        if (!login_)
            return;
    }
}

bool MDIMain::logOnOnce() {
    // A dialog kept from an earlier Cancel comes back with what was typed into it.
    if (!login_)
        login_ = std::make_unique<frmLogin>(this);
    const int result = bm::Prompt::current().showDialog(*login_);
    login_->hide();
    if (login_->Cancelled() || result != QDialog::Accepted)
        return true;
    if (!settleUncommittedChanges())
        return true;
    Close_Connection();
    frmBindVariables::forgetValues(); // values of the session that ended
    schemaNames_->clear();            // the names of another connection
    schemaNames_->setConnected(false);
    UserID = login_->txtUserId->text();
    ServiceName = login_->txtServiceName->text();
    Build_Connection_String(ServiceName, UserID, login_->txtPassword->text());
    // The password to keep, until the log-on has succeeded; wiped either way.
    QString keep = login_->chkRemember->isChecked() ? login_->txtPassword->text() : QString();
    const bool wantsKept = login_->chkRemember->isChecked();
    login_.reset(); // the password goes with the dialog

    // What the log-on learns on the worker, with the plan table made in the same job.
    bool readOnly = false;
    QString planTableProblem;
    const bool opened = Open_Connection([&](bm::db::Connection &connection) {
        readOnly = connection.readOnly();
        if (!readOnly)
            planTableProblem = Create_Plan_Table(connection);
    });
    const bool kept = opened && keepPassword(wantsKept, keep);
    keep.fill(QChar(0));
    if (!opened) {
        statusPanel(2)->clear();
        statusPanel(3)->clear();
        updateCommandStates();
        login_ = std::make_unique<frmLogin>(this);
        login_->retry(UserID, ServiceName);
        return false;
    }
    rememberConnection({UserID, ServiceName, kept});
    // A password about to expire, say: told at once, since no window shows messages yet.
    if (const QStringList warnings = Take_Warnings(); !warnings.isEmpty())
        bm::Prompt::current().message(
            QMessageBox::Information, QMessageBox::Ok, QCoreApplication::applicationName(),
            "Logged on to \"" + ServiceName + "\"; the database says:\n\n" + warnings.join('\n'));
    schemaNames_->setConnected(true);
    statusPanel(2)->setText(ServiceName);
    statusPanel(3)->setText(UserID);
    if (readOnly)
        bm::Prompt::current().message(
            QMessageBox::Information, QMessageBox::Ok, QCoreApplication::applicationName(),
            "The database \"" + ServiceName +
                "\" is open read-only: queries run and plans are shown, but changes are "
                "refused.");
    else if (!planTableProblem.isEmpty())
        bm::Prompt::current().message(
            QMessageBox::Warning, QMessageBox::Ok, QCoreApplication::applicationName(),
            "Logged on to \"" + ServiceName +
                "\", but the plan table could not be created, so execution plans may not "
                "be shown:\n\n" +
                planTableProblem);
    New_Query();
    findChild<SchemaTree *>()->Initialise_Schema_Tree();
    favourites_->Initialise_Query_Tree();
    updateCommandStates();
    return true;
}

bool MDIMain::keepPassword(bool wanted, const QString &password) {
    SecretStore &store = SecretStore::current();
    const QString key = passwordKey(UserID, ServiceName);
    QString why;
    if (!wanted) {
        // Not wanted any longer: out of the store, if it was there.
        const QList<RecentConnection> recent = recentConnections();
        const qsizetype at = recent.indexOf(RecentConnection{UserID, ServiceName});
        if (at >= 0 && recent[at].passwordKept && !store.remove(key, &why))
            bm::Prompt::current().message(
                QMessageBox::Warning, QMessageBox::Ok, QCoreApplication::applicationName(),
                "The password could not be taken out of the secret store: " + why);
        return false;
    }
    if (store.store(key, password, &why))
        return true;
    bm::Prompt::current().message(QMessageBox::Warning, QMessageBox::Ok,
                                  QCoreApplication::applicationName(),
                                  "Logged on, but the password could not be kept in the secret "
                                  "store: " +
                                      why);
    return false;
}

void MDIMain::mnuFileDisconnect_Click() {
    if (!settleUncommittedChanges())
        return;
    Close_Connection();
    schemaNames_->clear();
    schemaNames_->setConnected(false);
    updateCommandStates();
    statusPanel(2)->setText("DISCONNECTED");
    statusPanel(3)->clear();
}
