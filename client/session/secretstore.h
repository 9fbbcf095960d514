#pragma once

#include <QString>
#include <optional>

namespace zerda {

// Where a remembered password is kept: the desktop's secret store (the keyring or wallet of the
// session), never a file of the program's. Each secret is kept under a key of the program's.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret kept under the key; nothing when none is, or the store can't be reached.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Keeps the secret under the key, or forgets the key's secret when it is empty; false when
    // the store can't be reached.
    virtual bool write(const QString& key, const QString& secret) = 0;
};

// The store in use: the desktop's unless a test put another in its place.
SecretStore& secretStore();
// For tests: a store of their own, or nullptr for the desktop's again.
void setSecretStore(SecretStore* store);

}  // namespace zerda
