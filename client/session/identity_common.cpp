// The identity functions that are the same on every platform.
#include <httplib.h>

#include <QFile>
#include <QMutex>
#include <QThread>
#include <QUrl>

#include "common/guarded.h"
#include "common/settings.h"
#include "protocol/errors.h"
#include "server/calls.h"
#include "server/connection.h"
#include "session/identity.h"

namespace zerda {

namespace {

// A function-local static, built from the platform defaults on first use. identitySources hands
// out a copy by value, so callers hold their own functions.
Guarded<IdentitySources>& currentSources() {
    static Guarded<IdentitySources> sources{defaultIdentitySources()};
    return sources;
}

// Removes characters up to and including the blank at both ends.
QString trimControlAndBlank(const QString& text) {
    // Only code points at or below U+0020 are removed, so "\t 4A5B \r\n" gives "4A5B", while a
    // blank between the characters stays.
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

}  // namespace

IdentitySources identitySources() {
    return currentSources().get();
}

void setIdentitySources(IdentitySources sources) {
    currentSources().set(std::move(sources));
}

// The disk serial comes first. The adapter address is tried only when the serial is blank or its
// look-up throws a std::exception. Inner blanks are then removed, so " WD-AB 12 " becomes
// "WD-AB12". The result is empty when neither source gives anything.
QString BilgisayarIdAl() {
    QString id;
    try {
        id = trimControlAndBlank(DiskSeriNoAl());
    } catch (const std::exception&) {
        id.clear();
    }
    if (id.trimmed().isEmpty()) {
        try {
            id = trimControlAndBlank(MacAdresiAl());
        } catch (const std::exception&) {
            id.clear();
        }
    }
    id.remove(QLatin1Char(' '));
    return id;
}

QString DisIpAl(const std::function<bool()>& cancelled) {
    return DisIpAl(Settings::text(Setting::IpLookupBase), cancelled);
}

QString DisIpAl(const QString& serviceBase, const std::function<bool()>& cancelled) {
    const QUrl base(serviceBase);
    QString path = base.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path += QStringLiteral("/ip.php");
    const QString origin =
        base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toString(QUrl::FullyEncoded);
    ignoreBrokenPipes();
    for (;;) {
        // Cancellation is checked before each request and after each failure, so a cancel during a
        // request is seen only after it returns or times out.
        if (cancelled && cancelled())
            return {};
        // A fresh client every attempt: nothing of a failed connection is kept.
        httplib::Client client(origin.toStdString());
        if (const QString ca = Settings::text(Setting::CaFile); !ca.isEmpty())
            client.set_ca_cert_path(QFile::encodeName(ca).toStdString());
        client.set_connection_timeout(std::chrono::milliseconds(kDisIpConnectTimeoutMs));
        client.set_read_timeout(std::chrono::milliseconds(kDisIpReadTimeoutMs));
        client.set_tcp_nodelay(true);
        if (client.is_valid()) {
            const httplib::Result res = client.Get(path.toStdString());
            // Asking again would meet the same certificate: the user learns why, and the
            // address stays unknown.
            if (!res && res.error() == httplib::Error::SSLServerVerification) {
                showConnectionMessage(certificateRefusedMessage(base.authority()));
                return {};
            }
            // Any 200 body is taken as the address after trimming; its form is not checked.
            if (res && res->status == 200) {
                client.stop();
                return trimControlAndBlank(
                    QString::fromUtf8(res->body.data(), qsizetype(res->body.size())));
            }
        }
        if (cancelled && cancelled())
            return {};
        QThread::msleep(kDisIpPauseMs);
    }
}

}  // namespace zerda
