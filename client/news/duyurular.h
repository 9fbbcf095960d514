#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include "server/connection.h"

class QTabWidget;
class QWidget;

namespace zerda {

class TServerMethods1Client;

class TcxGridBandedView;

// One announcement as the tab shows it: the picture read from its bytes, the title and the
// action.
struct AnnouncementRow {
    QImage resim;
    QString baslik;
    QString arama;
};

// The "Duyurular" tab: the distributor's announcement pictures, loaded on a background task every
// time the tab is shown. Double-clicking one leads where its action says.
class Duyurular : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QTabWidget* pages = nullptr;
        QWidget* tab = nullptr;   // sTabSheetduyuru
        QWidget* grid = nullptr;  // cxGridduyuru
        TcxGridBandedView* view = nullptr;
        QWidget* gif = nullptr;  // gifduyuru
        Connection* bagc = nullptr;
    };

    explicit Duyurular(Parts parts, QObject* parent = nullptr);

    void sTabSheetduyuruShow();
    // The announcements with their pictures decoded, on the caller's worker.
    static QList<AnnouncementRow> DuyurulariAl(TServerMethods1Client& proxy);
    void cxGridduyuruBandedDuyuruDblClick();
    bool loading() const { return m_loads > 0; }

Q_SIGNALS:
    // An action to carry out: "#KAMPANYA#", "#YENİ#" or a search text, as it stands.
    void actionRequested(const QString& arama);
    void loadFinished(bool hata);

private:
    void buildColumns();
    void writeRows(const QList<AnnouncementRow>& rows);

    Parts m_parts;
    int m_loads = 0;
};

}  // namespace zerda
