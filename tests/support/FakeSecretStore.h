#pragma once

// A secret store for tests, where no desktop secret service runs: secrets in memory, and a
// reason to give when it is to seem unavailable.

#include "settings/SecretStore.h"

#include <QMap>

class FakeSecretStore : public SecretStore {
public:
    FakeSecretStore() { SecretStore::install(this); }
    ~FakeSecretStore() override { SecretStore::install(nullptr); }

    QMap<QString, QString> secrets;
    QString reason; // empty: available

    QString unavailableReason() override { return reason; }
    bool store(const QString &key, const QString &secret, QString *why) override {
        if (!reason.isEmpty())
            return refuse(why);
        secrets[key] = secret;
        return true;
    }
    std::optional<QString> read(const QString &key, QString *why) override {
        if (!reason.isEmpty() || !secrets.contains(key)) {
            refuse(why);
            return std::nullopt;
        }
        return secrets[key];
    }
    bool remove(const QString &key, QString *why) override {
        if (!reason.isEmpty())
            return refuse(why);
        secrets.remove(key);
        return true;
    }

private:
    bool refuse(QString *why) const {
        if (why)
            *why = reason.isEmpty() ? QString("Entry not found") : reason;
        return false;
    }
};
