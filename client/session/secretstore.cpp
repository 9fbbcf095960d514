#include "session/secretstore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace zerda {

namespace {

const QString kService = QStringLiteral("Zerda Otomotiv B2B");
// A store that does not answer in this time counts as one that can't be reached.
constexpr int kWaitMs = 5000;

// Runs the job to its end in a loop of its own, at most for the wait; true when it finished
// without an error.
bool finished(QKeychain::Job& job) {
    job.setAutoDelete(false);
    // Never a file of its own in place of the desktop's store.
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    job.start();
    if (!done)
        loop.exec();
    return done && job.error() == QKeychain::NoError;
}

class DesktopStore : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(key);
        if (!finished(job))
            return std::nullopt;
        return job.textData();
    }
    bool write(const QString& key, const QString& secret) override {
        if (secret.isEmpty()) {
            QKeychain::DeletePasswordJob job(kService);
            job.setKey(key);
            return finished(job) || job.error() == QKeychain::EntryNotFound;
        }
        QKeychain::WritePasswordJob job(kService);
        job.setKey(key);
        job.setTextData(secret);
        return finished(job);
    }
};

SecretStore* g_store = nullptr;

}  // namespace

SecretStore& secretStore() {
    static DesktopStore desktop;
    return g_store ? *g_store : desktop;
}

void setSecretStore(SecretStore* store) {
    g_store = store;
}

}  // namespace zerda
