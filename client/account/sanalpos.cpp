#include "account/sanalpos.h"

#include <QTabWidget>

#include "common/asynctask.h"
#include "common/controls.h"
#include "common/desktop.h"
#include "common/mesajgoster.h"
#include "common/settings.h"
#include "common/utils.h"
#include "common/webview.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"

namespace zerda {

PaymentTab::PaymentTab(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {
    whenTabShown(m_parts.pages, m_parts.tab, this, &PaymentTab::ssShow);
    // The tab stays empty until a page is opened in it.
    m_parts.sitem->hide();
}

Result<PaymentTab::Opening> PaymentTab::CariDurumAl(Connection& clone, int carino) {
    return callOn<Opening>(clone, [carino](TServerMethods1Client& proxy) {
        Opening opening;
        opening.balance = proxy.CariDurumVer(carino);
        opening.link = proxy.PaymentPageLink(carino);
        return opening;
    });
}

QUrl PaymentTab::paymentAddress(const QString& webBase, int carino, const QString& firm,
                                const QString& balance, const QString& link) {
    QString base = webBase;
    if (!base.endsWith(u'/'))
        base += u'/';
    const QString query = QStringLiteral("carino=%1&sube=MERKEZ&firmasi=%2&bakiye=%3&link=%4")
                              .arg(carino)
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(firm)),
                                   QString::fromLatin1(QUrl::toPercentEncoding(balance)),
                                   QString::fromLatin1(QUrl::toPercentEncoding(link)));
    return QUrl(base + QStringLiteral("lalekart.html?") + query, QUrl::StrictMode);
}

void PaymentTab::ssShow() {
    // Never a white page, nor the result of an earlier payment, while the new page comes.
    m_parts.sitem->show();
    m_parts.sitem->showLoading(QStringLiteral("Ödeme sayfası açılıyor…"));
    // Asked on a clone of the connection on a worker: the window never waits on the network.
    std::shared_ptr<Connection> clone = m_parts.bagc->CloneConnection();
    const int carino = m_parts.sbilgi->CARINO();
    runThenCallback(
        this, [clone, carino] { return CariDurumAl(*clone, carino); },
        [this](Result<Opening> opening) { openPaymentPage(opening); });
}

void PaymentTab::openPaymentPage(const Result<Opening>& opening) {
    Q_EMIT loaded();
    // Only the embedded page keeps the tab; anything else leaves it empty, as it was.
    m_parts.sitem->hide();
    if (!opening || opening->balance.isEmpty() || opening->link.isEmpty()) {
        // A refusal of the server's is told in its own words.
        if (!opening && opening.failure().kind == Failure::Kind::Server)
            reportFailure(opening.failure());
        else
            MesajGoster(QStringLiteral("Bağlantı Hatası \r\nLütfen Sonra Tekrar Deneyiniz !"),
                        MessageKind::Error, {MessageButton::Ok}, MessageButton::Ok);
        m_parts.pages->setCurrentWidget(m_parts.stockTab);
        return;
    }
    const QUrl url =
        paymentAddress(Settings::text(Setting::WebSecureBase), m_parts.sbilgi->CARINO(),
                       m_parts.sbilgi->CariAdi(), opening->balance, opening->link);
    const QString unsafe = QStringLiteral(
        "Sisteminiz Güvenli Değil\r\nÖdeme Alamıyoruz !\r\nLütfen Windows'u "
        "güncelleyiniz");
    // Card details go over an encrypted connection only.
    if (url.scheme() != QLatin1String("https")) {
        MesajGoster(unsafe, MessageKind::Warning, {MessageButton::Ok}, MessageButton::Ok);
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
        MesajGoster(unsafe, MessageKind::Warning, {MessageButton::Ok}, MessageButton::Ok);
}

}  // namespace zerda
