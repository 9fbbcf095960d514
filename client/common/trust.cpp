#include "common/trust.h"

#include <QSslConfiguration>

#include "common/settings.h"

namespace zerda {

void applyConfiguredTrust() {
    static QString applied;
    const QString file = Settings::text(Setting::CaFile);
    if (file == applied)
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // A file that can't be read trusts nothing rather than falling back to the system's.
    configuration.setCaCertificates(file.isEmpty() ? QSslConfiguration::systemCaCertificates()
                                                   : QSslCertificate::fromPath(file, QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(configuration);
    applied = file;
}

bool trustedByProgram(const QList<QSslCertificate>& chain, const QString& host) {
    applyConfiguredTrust();
    return !chain.isEmpty() && QSslCertificate::verify(chain, host).isEmpty();
}

}  // namespace zerda
