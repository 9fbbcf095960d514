#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace zerda {

// The certificates the program trusts on HTTPS: the system's, or instead those of the configured
// CA file (settings: CaFile). Put into Qt's default TLS configuration, which the picture and
// download requests use; call before making such a request, it is cheap when nothing changed.
void applyConfiguredTrust();

// Whether the certificate chain, offered for the host, verifies against what the program trusts.
// The embedded browser, which keeps a store of its own, asks this about a certificate it doubts.
bool trustedByProgram(const QList<QSslCertificate>& chain, const QString& host);

}  // namespace zerda
