#pragma once

// Where a remembered password is kept: only the desktop's secret store (GNOME Keyring, KWallet,
// anything speaking the Secret Service), never a file of the program's. The program uses the
// desktop's; tests install one of their own.

#include <QString>

#include <optional>

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Why no password can be kept here, for the user; empty when it can.
    virtual QString unavailableReason() = 0;
    // Each returns false (read: nothing) with the reason in why when the store refused.
    virtual bool store(const QString &key, const QString &secret, QString *why) = 0;
    virtual std::optional<QString> read(const QString &key, QString *why) = 0;
    virtual bool remove(const QString &key, QString *why) = 0;

    // The store in use: the desktop's unless another was installed.
    static SecretStore &current();
    // Installs a store (nullptr: the desktop's again); the caller keeps it alive.
    static void install(SecretStore *store);
};

// The key a connection's password is kept under.
QString passwordKey(const QString &user, const QString &dataSource);
