// Manual commit: the Commit and Rollback commands, the status bar's "Uncommitted changes", and
// the question asked before a session with changes ends.

#include "MDIMain.h"
#include "common/ErrorReport.h"
#include "common/Prompt.h"
#include "db/modDatabase.h"
#include "query/frmQuery.h"
#include "settings/CommitMode.h"
#include "sql/AppError.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>

namespace {

// Shows the given text, a blank line, and then the description from bm::currentError(), under the
// application's name with an OK button. Its callers use it inside catch (...), where no exception
// object is at hand.
void warn(const QString &what) {
    bm::Prompt::current().message(
        QMessageBox::Warning, QMessageBox::Ok, QCoreApplication::applicationName(),
        what + "\n\n" + QString::fromStdString(bm::currentError().description()));
}

} // namespace

void MDIMain::mnuQueryCommit_Click() {
    endTransaction(true);
}

void MDIMain::mnuQueryRollback_Click() {
    endTransaction(false);
}

// The second status panel reports the result only when the call did not throw. The command states
// are refreshed either way.
void MDIMain::endTransaction(bool commit) {
    try {
        if (commit)
            Commit_Changes();
        else
            Rollback_Changes();
        statusPanel(1)->setText(commit ? "Commit complete." : "Rollback complete.");
    } catch (...) {
        warn(commit ? "The changes could not be committed; they still wait."
                    : "The changes could not be rolled back.");
    }
    updateCommandStates();
}

// Returns true when the session may end: either nothing waits, or the user's Yes or No was carried
// out. Cancel, or a commit or rollback that throws, returns false so that the caller keeps the
// session.
bool MDIMain::settleUncommittedChanges() {
    if (!Uncommitted_Changes())
        return true;
    const auto answer = bm::Prompt::current().message(
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        QCoreApplication::applicationName(), "Commit the changes of this session?");
    if (answer == QMessageBox::Cancel)
        return false;
    try {
        if (answer == QMessageBox::Yes)
            Commit_Changes();
        else
            Rollback_Changes();
    } catch (...) {
        // Nothing is ended while its changes are neither committed nor rolled back.
        warn(answer == QMessageBox::Yes ? "The changes could not be committed; they still wait."
                                        : "The changes could not be rolled back.");
        updateCommandStates();
        return false;
    }
    updateCommandStates();
    return true;
}

// wasManual is the mode before the option changed; when it equals the current setting, nothing is
// done.
void MDIMain::applyCommitOption(bool wasManual) {
    const bool manual = manualCommit();
    if (manual == wasManual)
        return;
    // Back to automatic: what waits is committed or rolled back first, as the user says.
    if (!manual && !settleUncommittedChanges()) {
        // The user cancelled or the settling failed, so the option goes back to manual and setting
        // and session still agree.
        setManualCommit(true);
        return;
    }
    try {
        Apply_Commit_Mode(manual);
    } catch (...) {
        warn("The session's commit mode could not be changed; it applies from the next log-on.");
    }
    updateCommandStates();
}

// hadUncommittedChanges_ holds the previous call's state. Changes that vanish while there is no
// connection mean the database dropped them, so the user is told once, on that change.
void MDIMain::showTransactionState() {
    const bool uncommitted = Uncommitted_Changes();
    if (!uncommitted && hadUncommittedChanges_ && !Connected())
        bm::Prompt::current().message(
            QMessageBox::Warning, QMessageBox::Ok, QCoreApplication::applicationName(),
            "The connection was lost with changes not committed: the database has rolled them "
            "back.");
    hadUncommittedChanges_ = uncommitted;
    lblUncommitted->setVisible(uncommitted);
}

// True only when changes wait and no query window is running; with nothing uncommitted the result
// is false.
bool MDIMain::transactionIdle() const {
    if (!Uncommitted_Changes())
        return false;
    for (frmQuery *query : queryWindows())
        if (query->running())
            return false;
    return true;
}
