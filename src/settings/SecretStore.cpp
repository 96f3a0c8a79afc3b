/*
 * Keeps passwords in the desktop's secret store through QtKeychain, or in a store that a test
 * installs. current() returns the installed store when there is one, or else a single
 * DesktopSecretStore made on first use. Each operation builds a QtKeychain job under one fixed
 * service name and runs it to the end on a local event loop, so the call blocks until the store
 * answers. unavailableReason checks for the session bus, then for a Secret Service or KWallet
 * daemon that is running or can be started.
 */
#include "SecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace {

constexpr const char *kService = "Brindlemark";

// The desktop's store through QtKeychain; never its plain-file fallback.
class DesktopSecretStore final : public SecretStore {
public:
    QString unavailableReason() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return "There is no desktop session bus, so no secret store (such as GNOME Keyring "
                   "or KWallet) can keep the password.";
        QDBusConnectionInterface *services = bus.interface();
        // A service that the bus can start on demand counts as present, as well as one that is
        // already running.
        const QStringList activatable = services->activatableServiceNames().value();
        for (const char *name :
             {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5"})
            if (services->isServiceRegistered(name).value() || activatable.contains(name))
                return {};
        return "No secret store (such as GNOME Keyring or KWallet) runs on this desktop, so the "
               "password cannot be remembered safely.";
    }

    bool store(const QString &key, const QString &secret, QString *why) override {
        QKeychain::WritePasswordJob job(kService);
        job.setKey(key);
        job.setTextData(secret);
        return run(job, why);
    }

    std::optional<QString> read(const QString &key, QString *why) override {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(key);
        if (!run(job, why))
            return std::nullopt;
        return job.textData();
    }

    bool remove(const QString &key, QString *why) override {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(key);
        // Deleting a key that was never stored counts as success.
        return run(job, why) || job.error() == QKeychain::EntryNotFound;
    }

private:
    // Runs a job to its end: the store may ask the user to unlock it meanwhile.
    static bool run(QKeychain::Job &job, QString *why) {
        // The job lives on the caller's stack, so it must not delete itself when it finishes.
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        // Blocks here until finished fires; the nested loop keeps handling other events meanwhile.
        loop.exec();
        if (job.error() == QKeychain::NoError)
            return true;
        if (why)
            *why = job.errorString();
        return false;
    }
};

SecretStore *&installed() {
    static SecretStore *store = nullptr;
    return store;
}

} // namespace

SecretStore &SecretStore::current() {
    static DesktopSecretStore desktop;
    return installed() ? *installed() : desktop;
}

void SecretStore::install(SecretStore *store) {
    installed() = store;
}

QString passwordKey(const QString &user, const QString &dataSource) {
    // For example, user u1 and data source db1 give the key "u1@db1".
    return user + "@" + dataSource;
}
