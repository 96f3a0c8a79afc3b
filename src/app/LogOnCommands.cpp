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

#include <QAction>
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
    login_.reset(); // the password goes with the dialog

    // What the log-on learns on the worker, with the plan table made in the same job.
    bool readOnly = false;
    QString planTableProblem;
    const bool opened = Open_Connection([&](bm::db::Connection &connection) {
        readOnly = connection.readOnly();
        if (!readOnly)
            planTableProblem = Create_Plan_Table(connection);
    });
    if (!opened) {
        statusPanel(2)->clear();
        statusPanel(3)->clear();
        updateCommandStates();
        login_ = std::make_unique<frmLogin>(this);
        login_->retry(UserID, ServiceName);
        return false;
    }
    rememberConnection({UserID, ServiceName});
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
