#pragma once

#include <QObject>
#include <QUrl>

#include "protocol/records.h"
#include "protocol/result.h"
#include "server/connection.h"

class QTabWidget;
class QWidget;

namespace zerda {

class WebPanel;

// The "Sanal Pos" tab: every time it is shown, the account's balance and a one-time link are asked
// for and the distributor's card-payment page opened with them on the secure web base, in the
// tab's browser where it can run, otherwise in Chrome.
class PaymentTab : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QTabWidget* pages = nullptr;
        QWidget* tab = nullptr;       // ss
        QWidget* stockTab = nullptr;  // sstoklistesi
        WebPanel* sitem = nullptr;
        Connection* bagc = nullptr;
        const TSonucBilgisi* sbilgi = nullptr;
    };

    explicit PaymentTab(Parts parts, QObject* parent = nullptr);

    void ssShow();
    // What opens the page: the account's balance text and a one-time link key the server gives
    // the session's user for it.
    struct Opening {
        QString balance;
        QString link;
    };
    // Both on a clone of the connection, on a worker.
    static Result<Opening> CariDurumAl(Connection& clone, int carino);

    // The payment page's address on the secure web base, each value encoded as a query
    // component, so that a firm named "Yılmaz & Oğulları #2" arrives whole.
    static QUrl paymentAddress(const QString& webBase, int carino, const QString& firm,
                               const QString& balance, const QString& link);

Q_SIGNALS:
    // The balance and the link have come, or not: the page is opened or the failure shown.
    void loaded();

private:
    void openPaymentPage(const Result<Opening>& opening);

    Parts m_parts;
};

}  // namespace zerda
