/*
 * Runs the log-on dialog that asks for a user name, password and service name. Recent connections
 * feed case-insensitive completers, prefill the fields from the first one and fill the Recent menu
 * each time it opens, where a connection can be chosen or forgotten. Remember password works only
 * while the secret store gives no reason it is unavailable. cancelled_ records whether OK or a
 * cancel closed the dialog.
 */
#include "frmLogin.h"

#include "common/CentreForm.h"
#include "common/DialogButtons.h"
#include "common/Icons.h"
#include "common/Prompt.h"
#include "common/SelectTextOnFocus.h"
#include "db/RecentConnections.h"
#include "settings/SecretStore.h"

#include <QCheckBox>
#include <QCompleter>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

frmLogin::frmLogin(QWidget *parent) : QDialog(parent) {
    setObjectName("frmLogin");
    setWindowTitle("Brindlemark Database Login");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    Picture1 = new QLabel(this);
    Picture1->setObjectName("Picture1");
    Picture1->setPixmap(iconFor("brindlemark").pixmap(48, 48));
    Picture1->setAccessibleName("Brindlemark logo");
    // Each text field is a FocusSelectLineEdit owned by the dialog, with an object name so it can
    // be found by that name.
    const auto field = [this](const char *name) {
        auto *edit = new FocusSelectLineEdit(this);
        edit->setObjectName(name);
        return edit;
    };
    txtUserId = field("txtUserId");
    txtPassword = field("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    txtServiceName = field("txtServiceName");
    // What to type on a first start: the bundled sample database answers to "demo".
    txtServiceName->setPlaceholderText("demo");
    lblHint = new QLabel("An Oracle net service name, an SQLite file,\nor demo for the sample "
                         "database.",
                         this);
    lblHint->setObjectName("lblHint");
    lblHint->setAccessibleDescription(lblHint->text());
    cmdRecent = new QToolButton(this);
    cmdRecent->setObjectName("cmdRecent");
    cmdRecent->setText("&Recent");
    cmdRecent->setAccessibleName("Recent connections");
    cmdRecent->setToolTip("Connections used lately (user name and service name)");
    cmdRecent->setPopupMode(QToolButton::InstantPopup);
    // The menu is emptied and rebuilt on every aboutToShow, so it leaves out connections forgotten
    // since the dialog opened.
    recentMenu_ = new QMenu(cmdRecent);
    recentMenu_->setObjectName("mnuRecentConnections");
    cmdRecent->setMenu(recentMenu_);
    connect(recentMenu_, &QMenu::aboutToShow, this, &frmLogin::fillRecentMenu);
    const QList<RecentConnection> recent = recentConnections();
    cmdRecent->setEnabled(!recent.isEmpty());
    // Each user and source appears once, in the order of the recent list, even when several
    // connections share it.
    QStringList users, sources;
    for (const RecentConnection &connection : recent) {
        if (!users.contains(connection.user))
            users << connection.user;
        if (!sources.contains(connection.dataSource))
            sources << connection.dataSource;
    }
    for (auto [edit, words] : {std::pair{txtUserId, users}, std::pair{txtServiceName, sources}}) {
        auto *completer = new QCompleter(words, edit);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        edit->setCompleter(completer);
    }
    chkRemember = new QCheckBox("Re&member password", this);
    chkRemember->setObjectName("chkRemember");
    chkRemember->setAccessibleName("Remember password");
    // An empty reason means the store can be used; otherwise the box is disabled and the reason
    // becomes its tooltip and accessible description.
    const QString unavailable = SecretStore::current().unavailableReason();
    if (unavailable.isEmpty()) {
        chkRemember->setToolTip("Keeps the password in the desktop's secret store");
    } else {
        chkRemember->setEnabled(false);
        chkRemember->setToolTip(unavailable);
        chkRemember->setAccessibleDescription(unavailable);
    }
    // Must come after chkRemember is made, because choose unticks it and may tick it again.
    if (!recent.isEmpty())
        choose(recent.first());
    const DialogButtons buttons = makeDialogButtons(this, "OK", "Cancel");
    cmdOK = buttons.ok;
    cmdCancel = buttons.cancel;
    // OK clears cancelled_ before accept, so the caller sees a log-on that was not cancelled.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        cancelled_ = false;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::reject);

    auto *fields = new QFormLayout;
    auto *userRow = new QHBoxLayout;
    userRow->addWidget(txtUserId, 1);
    userRow->addWidget(cmdRecent);
    auto *userLabel = new QLabel("&User Name:", this);
    userLabel->setBuddy(txtUserId);
    fields->addRow(userLabel, userRow);
    fields->addRow("&Password:", txtPassword);
    fields->addRow("&Service Name:", txtServiceName);
    fields->addRow(lblHint);
    fields->addRow(chkRemember);
    auto *top = new QHBoxLayout;
    top->addWidget(Picture1, 0, Qt::AlignTop);
    top->addLayout(fields);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons.row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(txtUserId, txtPassword);
    setTabOrder(txtPassword, txtServiceName);
    setTabOrder(txtServiceName, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, cmdRecent);
}

void frmLogin::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    Centre_Form(this);
    focusFirstField(Qt::OtherFocusReason);
}

void frmLogin::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    // Each time the dialog becomes the active window the first field to type in has the focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        focusFirstField(Qt::ActiveWindowFocusReason);
}

// Example: with user and service filled and the password empty, as after retry or after choosing a
// connection whose password was not kept, the password field gets the focus; any other mix focuses
// the user name.
void frmLogin::focusFirstField(Qt::FocusReason reason) {
    if (!txtUserId->text().isEmpty() && !txtServiceName->text().isEmpty() &&
        txtPassword->text().isEmpty())
        txtPassword->setFocus(reason);
    else
        txtUserId->setFocus(reason);
}

void frmLogin::retry(const QString &user, const QString &service) {
    txtUserId->setText(user);
    txtServiceName->setText(service);
    txtPassword->clear();
}

// The box starts unticked and the password empty; the store is read only for a connection marked
// as keeping its password while the box is enabled, and when the read fails both stay as they are.
void frmLogin::choose(const RecentConnection &connection) {
    txtUserId->setText(connection.user);
    txtServiceName->setText(connection.dataSource);
    txtPassword->clear();
    chkRemember->setChecked(false);
    if (!connection.passwordKept || !chkRemember->isEnabled())
        return;
    QString why;
    if (const auto kept = SecretStore::current().read(
            passwordKey(connection.user, connection.dataSource), &why)) {
        txtPassword->setText(*kept);
        chkRemember->setChecked(true);
    }
}

void frmLogin::fillRecentMenu() {
    recentMenu_->clear();
    for (const RecentConnection &connection : recentConnections()) {
        QAction *choose = recentMenu_->addAction(connection.user + " @ " + connection.dataSource);
        // The lambda captures its connection by value, so the action still works after the recent
        // list changes.
        connect(choose, &QAction::triggered, this, [this, connection] {
            this->choose(connection);
            focusFirstField(Qt::OtherFocusReason);
        });
    }
    const QList<RecentConnection> recent = recentConnections();
    // A Forget entry appears only when a recent connection equals one built from the typed user
    // and service name.
    const qsizetype at =
        recent.indexOf(RecentConnection{txtUserId->text(), txtServiceName->text()});
    if (at >= 0) {
        const RecentConnection shown = recent[at];
        recentMenu_->addSeparator();
        QAction *forget =
            recentMenu_->addAction("&Forget " + shown.user + " @ " + shown.dataSource);
        forget->setObjectName("mnuForgetConnection");
        connect(forget, &QAction::triggered, this, [this, shown] {
            QString why;
            // When removing a kept password fails, a warning is shown, but the connection is
            // forgotten anyway; the Recent button is then disabled if no connections are left.
            if (shown.passwordKept &&
                !SecretStore::current().remove(passwordKey(shown.user, shown.dataSource), &why))
                bm::Prompt::current().message(
                    QMessageBox::Warning, QMessageBox::Ok, windowTitle(),
                    "The password of " + shown.user + " @ " + shown.dataSource +
                        " could not be taken out of the secret store: " + why);
            forgetConnection(shown);
            cmdRecent->setEnabled(!recentConnections().isEmpty());
        });
    }
}

void frmLogin::reject() {
    // Cancel, Escape and the close box all cancel the log-on.
    cancelled_ = true;
    QDialog::reject();
}
