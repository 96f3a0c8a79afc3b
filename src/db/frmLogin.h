#pragma once

// The log-on dialog: user name, password (masked) and net service name. The connections used
// lately are offered: the last one filled in, the others on the Recent button and as
// completions of the fields; none keeps a password.

#include <QDialog>

class FocusSelectLineEdit;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget *parent = nullptr);

    // False after OK, true after Cancel, Escape or the close box.
    bool Cancelled() const { return cancelled_; }

    FocusSelectLineEdit *txtUserId;
    FocusSelectLineEdit *txtPassword;
    FocusSelectLineEdit *txtServiceName;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QLabel *Picture1;
    // The line under the fields that says what the service name may be.
    QLabel *lblHint;
    // The recent connections: choosing one fills the user and service name; "Forget" takes
    // the one shown off the list.
    QToolButton *cmdRecent;
    // Keeps the password in the desktop's secret store; disabled, saying why, without one.
    QCheckBox *chkRemember;

    // After a failed log-on: what was typed, the password to type again.
    void retry(const QString &user, const QString &service);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void reject() override;

private:
    // The user name, or the password when the user name is there already.
    void focusFirstField(Qt::FocusReason reason);
    void fillRecentMenu();
    // Fills the fields from a recent connection, its password from the secret store if kept.
    void choose(const struct RecentConnection &connection);
    bool cancelled_ = false;
    QMenu *recentMenu_;
};
