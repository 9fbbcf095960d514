#include "account/sanalpos.h"

#include <QTabWidget>

#include "common/controls.h"
#include "common/desktop.h"
#include "common/mesajgoster.h"
#include "common/settings.h"
#include "common/utils.h"
#include "common/webview.h"
#include "server/calls.h"
#include "server/proxim.h"

namespace zerda {

SanalPos::SanalPos(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts)) {
    sekmeGorununce(m_parts.pages, m_parts.tab, this, &SanalPos::ssShow);
    // The tab stays empty until a page is opened in it.
    m_parts.sitem->hide();
}

QString SanalPos::CariDurumAl() {
    std::unique_ptr<Connection> clone = m_parts.bagc->CloneConnection();
    if (!BaglantiKur(*clone, 0))
        return {};
    QString balance;
    try {
        balance = TServerMethods1Client(*clone).CariDurumVer(m_parts.sbilgi->CARINO());
    } catch (const std::exception&) {
    }
    clone->Close();
    return balance;
}

QUrl SanalPos::odemeAdresi(const QString& webBase, int carino, const QString& firm,
                           const QString& balance) {
    QString base = webBase;
    if (!base.endsWith(u'/'))
        base += u'/';
    const QString query = QStringLiteral("carino=%1&sube=MERKEZ&firmasi=%2&bakiye=%3")
                              .arg(carino)
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(firm)),
                                   QString::fromLatin1(QUrl::toPercentEncoding(balance)));
    return QUrl(base + QStringLiteral("lalekart.html?") + query, QUrl::StrictMode);
}

void SanalPos::ssShow() {
    const QString balance = CariDurumAl();
    if (balance.isEmpty()) {
        MesajGoster(QStringLiteral("Bağlantı Hatası \r\nLütfen Sonra Tekrar Deneyiniz !"),
                    MesajTipi::Hata, {Dugme::Tamam}, Dugme::Tamam);
        m_parts.pages->setCurrentWidget(m_parts.stockTab);
        return;
    }
    const QUrl url = odemeAdresi(Settings::text(Setting::WebBase), m_parts.sbilgi->CARINO(),
                                 m_parts.sbilgi->CariAdi(), balance);
    const QString unsafe = QStringLiteral(
        "Sisteminiz Güvenli Değil\r\nÖdeme Alamıyoruz !\r\nLütfen Windows'u "
        "güncelleyiniz");
    // Card details go over an encrypted connection only.
    if (url.scheme() != QLatin1String("https")) {
        MesajGoster(unsafe, MesajTipi::Uyari, {Dugme::Tamam}, Dugme::Tamam);
        return;
    }
    if (embeddedBrowserBlocker(currentBrowserEnvironment()).isEmpty()) {
        m_parts.sitem->show();
        m_parts.sitem->Navigate(url);
        return;
    }
    const QString chrome = ChromeYolu().trimmed();
    if (!chrome.isEmpty())
        startDetachedProgram(chrome, {url.toString(QUrl::FullyEncoded)});
    else
        MesajGoster(unsafe, MesajTipi::Uyari, {Dugme::Tamam}, Dugme::Tamam);
}

}  // namespace zerda
