#include "appserver/demodata.h"

#include "appserver/passwords.h"
#include "appserver/postgresschema.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QVariant>
#include <cmath>

#include "appserver/database.h"
#include "appserver/demoorders.h"
#include "appserver/demovocabulary.h"
#include "appserver/pictures.h"
#include "appserver/promotionpictures.h"
#include "appserver/webpages.h"
#include "protocol/tdate.h"

namespace zerda::appserver {

namespace {

using namespace demo;

QString phone(Random& r, const QString& area) {
    return QStringLiteral("0 (%1) %2 %3 %4").arg(area, r.digits(3), r.digits(2), r.digits(2));
}

void insertSalespeople(QSqlDatabase& db) {
    const QList<QStringList> people = {
        {QStringLiteral("Mehmet Yıldız"), QStringLiteral("0 (532) 410 21 01"),
         QStringLiteral("mehmet.yildiz@zerdaotomotiv.com.tr")},
        {QStringLiteral("Ayşe Korkmaz"), QStringLiteral("0 (533) 410 21 02"),
         QStringLiteral("ayse.korkmaz@zerdaotomotiv.com.tr")},
        {QStringLiteral("Hasan Erdem"), QStringLiteral("0 (535) 410 21 03"),
         QStringLiteral("hasan.erdem@zerdaotomotiv.com.tr")},
        {QStringLiteral("Elif Güneş"), QStringLiteral("0 (542) 410 21 04"),
         QStringLiteral("elif.gunes@zerdaotomotiv.com.tr")},
        {QStringLiteral("Murat Tekin"), QStringLiteral("0 (544) 410 21 05"),
         QStringLiteral("murat.tekin@zerdaotomotiv.com.tr")},
    };
    Query q(db, QStringLiteral(
                    "INSERT INTO saticilar (saticino, adi, telefon, mail) VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < people.size(); ++i)
        q.bind(i + 1).bind(people[i][0]).bind(people[i][1]).bind(people[i][2]).exec();
}

int insertAccounts(QSqlDatabase& db, Random& r, int count) {
    Query q(db,
            QStringLiteral(
                "INSERT INTO cariler (carino, carikod, cariadi, adres1, adres2, ilce, sehir, tel1, "
                "tel2, gsm, "
                "fax1, email, vergidairesi, vergino, yetkili, anagrup, altgrup, ozelkod, saticino, "
                "ind1, ind2, "
                "ind3, ind4, vade_gun) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int carino = 1; carino <= count; ++carino) {
        const City& city = r.pick(cities());
        const QString district = r.pick(city.districts);
        const QString surname = r.pick(kSurnames);
        QString name;
        if (carino == 1)
            name = QStringLiteral("DEMO OTO YEDEK PARÇA TİC. LTD. ŞTİ.");
        else if (carino == 2)
            name = QStringLiteral("BAYİ DÖRT OTOMOTİV SAN. VE TİC. A.Ş.");
        else
            name =
                QStringLiteral("%1 %2 %3")
                    .arg(surname, r.pick(kFirmWords),
                         r.chance(0.5) ? QStringLiteral("LTD. ŞTİ.") : QStringLiteral("TİC. A.Ş."));
        static const QList<QList<double>> discounts = {{10, 5, 0, 0},  {15, 5, 2, 0},
                                                       {20, 0, 0, 0},  {12.5, 5, 3, 1},
                                                       {25, 10, 0, 0}, {5, 0, 0, 0}};
        const QList<double>& d = r.pick(discounts);
        const QString area = city.areaCode;
        q.bind(carino)
            .bind(QStringLiteral("120.%1.%2")
                      .arg(1 + carino / 1000, 2, 10, QLatin1Char('0'))
                      .arg(carino % 1000, 3, 10, QLatin1Char('0')))
            .bind(name)
            .bind(QStringLiteral("%1 SANAYİ SİTESİ %2. BLOK NO:%3")
                      .arg(district)
                      .arg(r.between(1, 30))
                      .arg(r.between(1, 120)))
            .bind(QStringLiteral("%1 CAD. %2. SOK.").arg(r.pick(kSurnames)).arg(r.between(1, 60)))
            .bind(district)
            .bind(city.name)
            .bind(phone(r, area))
            .bind(r.chance(0.5) ? phone(r, area) : QStringLiteral(""))
            .bind(QStringLiteral("0 (5%1) %2 %3 %4")
                      .arg(r.digits(2), r.digits(3), r.digits(2), r.digits(2)))
            .bind(phone(r, area))
            .bind(QStringLiteral("bilgi@cari%1.com.tr").arg(carino))
            .bind(QStringLiteral("%1 V.D.").arg(district))
            .bind(r.digits(10))
            .bind(QStringLiteral("%1 %2").arg(r.pick(kFirstNames), surname))
            .bind(r.chance(0.7) ? QStringLiteral("BAYİ") : QStringLiteral("SERVİS"))
            .bind(city.name)
            .bind(r.chance(0.2) ? QStringLiteral("ÖZEL") : QStringLiteral(""))
            .bind(1 + (carino - 1) % 5)
            .bind(d[0])
            .bind(d[1])
            .bind(d[2])
            .bind(d[3])
            .bind(r.pick(QList<int>{30, 45, 60, 90}))
            .exec();
    }
    return count;
}

int insertUsers(QSqlDatabase& db, Random& r, int accounts) {
    struct User {
        QString name, password, mail;
        int type = 3, active = 1;
        QVariant account, salesperson, workstation;
    };
    const QVariant none = QVariant(QMetaType::fromType<int>());
    const QVariant noWorkstation = QVariant(QMetaType::fromType<QString>());
    QList<User> users = {
        {QStringLiteral("DEMO"), QStringLiteral("1234"), QStringLiteral("demo@cari1.com.tr"), 3, 1,
         1, 1, noWorkstation},
        {QStringLiteral("BAYI4"), QStringLiteral("1234"), QStringLiteral("bayi4@cari2.com.tr"), 4,
         1, 2, 2, noWorkstation},
        {QStringLiteral("SATICI"), QStringLiteral("1234"),
         QStringLiteral("mehmet.yildiz@zerdaotomotiv.com.tr"), 2, 1, none, 1, noWorkstation},
        {QStringLiteral("TEMSILCI"), QStringLiteral("1234"),
         QStringLiteral("ayse.korkmaz@zerdaotomotiv.com.tr"), 1, 1, none, 2, noWorkstation},
    };
    // One user for each further account, bound to a workstation of its own.
    for (int carino = 3; carino <= accounts; ++carino) {
        User u;
        u.name = QStringLiteral("BAYI%1").arg(carino, 3, 10, QLatin1Char('0'));
        u.password = r.digits(4);
        u.mail = QStringLiteral("siparis@cari%1.com.tr").arg(carino);
        u.type = r.chance(0.2) ? 4 : 3;
        u.active = r.chance(0.95) ? 1 : 0;
        u.account = carino;
        u.salesperson = 1 + (carino - 1) % 5;
        u.workstation = QStringLiteral("WD-WCC%1").arg(r.digits(8));
        users << u;
    }
    QStringList passwords;
    for (const User& u : users)
        passwords << u.password;
    const QStringList hashes = hashPasswords(passwords);
    Query q(db, QStringLiteral("INSERT INTO kullanicilar (sirano, adi, sifre_ozeti, mail, "
                               "musteritipi, aktif, carino, saticino, bilgisayarid, surum) "
                               "VALUES (?,?,?,?,?,?,?,?,?,3)"));
    int sirano = 1;
    for (qsizetype i = 0; i < users.size(); ++i) {
        const User& u = users.at(i);
        q.bind(sirano++)
            .bind(u.name)
            .bind(hashes.at(i))
            .bind(u.mail)
            .bind(u.type)
            .bind(u.active)
            .bind(u.account)
            .bind(u.salesperson)
            .bind(u.workstation)
            .exec();
    }
    return sirano - 1;
}

Raster partPicture(Random& r, int width, int height) {
    Raster pic(width, height);
    const Rgb light{uint8_t(r.between(215, 250)), uint8_t(r.between(215, 250)),
                    uint8_t(r.between(225, 255))};
    pic.verticalGradient({255, 255, 255}, light);
    const Rgb metal{uint8_t(r.between(90, 170)), uint8_t(r.between(90, 170)),
                    uint8_t(r.between(100, 180))};
    const Rgb accent{uint8_t(r.between(20, 220)), uint8_t(r.between(20, 120)),
                     uint8_t(r.between(20, 90))};
    const double cx = width / 2.0, cy = height / 2.0, size = std::min(width, height) * 0.42;
    switch (r.between(0, 2)) {
        case 0:  // a disc with holes, like a brake disc
            pic.fillRing(cx, cy, size, size * 0.35, metal);
            for (int i = 0; i < 5; ++i)
                pic.fillDisc(cx + size * 0.22 * std::cos(i * 1.2566),
                             cy + size * 0.22 * std::sin(i * 1.2566), size * 0.06, light);
            pic.fillRing(cx, cy, size * 0.95, size * 0.9, accent);
            break;
        case 1:  // a box-shaped part
            pic.fillRect(int(cx - size), int(cy - size * 0.6), int(size * 2), int(size * 1.2),
                         metal);
            pic.fillRect(int(cx - size * 0.8), int(cy - size * 0.4), int(size * 1.6),
                         int(size * 0.25), accent);
            break;
        default:  // a cylinder with a ring, like a filter
            pic.fillRect(int(cx - size * 0.55), int(cy - size * 0.9), int(size * 1.1),
                         int(size * 1.8), accent);
            pic.fillRing(cx, cy - size * 0.9, size * 0.55, size * 0.2, metal);
            break;
    }
    return pic;
}

struct ItemsResult {
    int items = 0;
    int pictures = 0;
};

ItemsResult insertItems(QSqlDatabase& db, Random& r, int count) {
    Query item(db, QStringLiteral(
                       "INSERT INTO stoklar (stokno, barkod, barkodno, adi, finishkod, "
                       "ureticikodu, oemno, oem1, oem2, "
                       "oem3, oem4, digeradi, dpkod, pkod, marka, model, anagrup, ozelkod, birim, "
                       "kdv, listefiyat, "
                       "kampfiyat, yeni, kampanyali, durum, kalan, alinansiparis, verilensiparis) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    Query picture(db, QStringLiteral("INSERT INTO stok_resimleri (stokno, resim) VALUES (?, ?)"));
    ItemsResult result;
    for (int stokno = 1; stokno <= count; ++stokno) {
        const PartType& type = r.pick(partTypes());
        const Vehicle& vehicle = r.pick(vehicles());
        const QString model = r.pick(vehicle.models);
        const QString producer = r.pick(kProducers);
        const double list = money(type.basePrice * vehicle.priceFactor * r.real(0.8, 1.3));
        const bool campaign = r.chance(0.06);
        const int state = [&] {
            const double p = r.real(0, 1);
            return p < 0.60 ? 1 : p < 0.72 ? 0 : p < 0.80 ? 2 : p < 0.88 ? 3 : p < 0.94 ? 4 : 5;
        }();
        const QString oem = r.digits(8);
        item.bind(stokno)
            .bind(QStringLiteral("ZR%1").arg(100000 + stokno))
            .bind(stokno * 10 + 1)
            .bind(QStringLiteral("%1 %2 %3").arg(type.name, vehicle.make, model))
            .bind(QStringLiteral("%1-%2").arg(producer.left(2), r.digits(5)))
            .bind(QStringLiteral("%1%2").arg(producer.left(1)).arg(r.digits(6)))
            .bind(oem)
            .bind(oem)
            .bind(r.chance(0.6) ? r.digits(8) : QStringLiteral(""))
            .bind(r.chance(0.3) ? r.digits(10) : QStringLiteral(""))
            .bind(r.chance(0.1) ? r.digits(10) : QStringLiteral(""))
            .bind(r.chance(0.3) ? QStringLiteral("%1 (%2)").arg(type.name, producer)
                                : QStringLiteral(""))
            .bind(QStringLiteral("DP%1").arg(r.digits(5)))
            .bind(QStringLiteral("P%1").arg(r.digits(4)))
            .bind(vehicle.make)
            .bind(model)
            .bind(type.group)
            .bind(producer)
            .bind(type.unit)
            .bind(r.chance(0.03) ? 10.0 : 20.0)
            .bind(list)
            .bind(campaign ? money(list * r.real(0.78, 0.92)) : 0.0)
            .bind(r.chance(0.04) ? 1 : 0)
            .bind(campaign ? 1 : 0)
            .bind(state)
            .bind(state == 1 ? double(r.between(1, 400)) : 0.0)
            .bind(double(r.between(0, 40)))
            .bind(double(r.between(0, 60)))
            .exec();
        if (r.chance(0.12)) {
            picture.bind(stokno).bind(encodeJpeg(partPicture(r, 160, 120), 75)).exec();
            ++result.pictures;
        }
    }
    result.items = count;
    return result;
}

void insertDeliveryAndCargo(QSqlDatabase& db) {
    execute(db, QStringLiteral("INSERT INTO teslim_sekilleri (id, adi) VALUES "
                               "(1, 'Kargo İle Gönderim'), (2, 'Müşteri Teslim Alacak'), "
                               "(3, 'Servis Aracı İle'), (4, 'Ambar İle Gönderim')"));
    execute(db, QStringLiteral(
                    "INSERT INTO kargo_cinsleri (id, adi) VALUES "
                    "(1, 'Anlaşmalı Kargo'), (2, 'Alıcı Ödemeli'), (3, 'Gönderici Ödemeli'), "
                    "(4, 'Ambar')"));
    execute(db,
            QStringLiteral(
                "INSERT INTO kargo_firmalari (id, kargocinsi, adi) VALUES "
                "(1, 1, 'Kartal Kargo'), (2, 1, 'Hızlı Lojistik'), (3, 2, 'Kartal Kargo'), "
                "(4, 2, 'Marmara Kargo'), (5, 3, 'Hızlı Lojistik'), (6, 3, 'Toros Taşımacılık'), "
                "(7, 4, 'Anadolu Ambarı'), (8, 4, 'Ege Nakliyat Ambarı')"));
    execute(db, QStringLiteral("UPDATE kargo_firmalari SET uyari = 'Ambar teslimatı 2-3 iş günü "
                               "sürer; ambardan teslim alınız.' WHERE kargocinsi = 4"));
}

void insertPromotions(QSqlDatabase& db) {
    struct Screen {
        QString title;
        QString line;
        QString action;
    };
    const QList<Screen> announcements = {
        {QStringLiteral("Kış Kampanyası Başladı"),
         QStringLiteral("Kampanyalı ürünleri görmek için çift tıklayın"),
         QStringLiteral("#KAMPANYA#")},
        {QStringLiteral("Yeni Gelen Ürünler"), QStringLiteral("Bu ay kataloğa eklenen parçalar"),
         QStringLiteral("#YENİ#")},
        {QStringLiteral("Fren Balatalarında Stok Yenilendi"),
         QStringLiteral("Tüm binek araç balataları stokta"), QStringLiteral("FREN BALATASI")},
        {QStringLiteral("Filtre Gruplarında Fiyat Güncellemesi"),
         QStringLiteral("Yağ, hava ve polen filtrelerinde yeni fiyatlar"),
         QStringLiteral("FİLTRE")},
        {QStringLiteral("Yılbaşı Tatilinde Sevkiyat Takvimi"),
         QStringLiteral("1 Ocak'ta sevkiyat yapılmayacaktır"), QString()},
    };
    Query a(db,
            QStringLiteral("INSERT INTO duyurular (sira, baslik, resim, arama) VALUES (?,?,?,?)"));
    for (int i = 0; i < announcements.size(); ++i)
        a.bind(i + 1)
            .bind(announcements[i].title)
            .bind(promotionCard(announcements[i].title, announcements[i].line, 200 + i * 37 % 160,
                                600, 400))
            .bind(announcements[i].action)
            .exec();
    const QList<Screen> adverts = {
        {QStringLiteral("Kampanyalı Ürünlerde %20'ye Varan İndirim"),
         QStringLiteral("Akü, silecek ve antifrizde kış fiyatları"), QStringLiteral("#KAMPANYA#")},
        {QStringLiteral("Triger Setlerinde Yeni Modeller"),
         QStringLiteral("Devirdaim pompalı setler stokta"), QStringLiteral("TRİGER SETİ")},
        {QStringLiteral("Yeni Ürünlerimizi İnceleyin"),
         QStringLiteral("Her hafta yeni parçalar kataloğumuzda"), QStringLiteral("#YENİ#")},
    };
    Query ad(db,
             QStringLiteral("INSERT INTO reklamlar (sira, baslik, resim, arama) VALUES (?,?,?,?)"));
    for (int i = 0; i < adverts.size(); ++i)
        ad.bind(i)
            .bind(adverts[i].title)
            .bind(promotionCard(adverts[i].title, adverts[i].line, 10 + i * 100, 600, 400))
            .bind(adverts[i].action)
            .exec();

    Query b(db, QStringLiteral("INSERT INTO bannerlar (no, resim) VALUES (?, ?)"));
    b.bind(1).bind(headerBanner()).exec();
    b.bind(2).bind(topBanner()).exec();
    b.bind(3).bind(bottomStrip()).exec();

    Query s(db, QStringLiteral("INSERT INTO ayarlar (anahtar, deger) VALUES (?, ?)"));
    s.bind(QStringLiteral("kayan_yazi"))
        .bind(QStringLiteral(
            "<b>Zerda Otomotiv</b> B2B sistemine hoş geldiniz. "
            "<font color=\"#1E6FDF\">Kış kampanyası</font> 31 Aralık'a kadar sürüyor. "
            "Saat <b>16:00</b>'ya kadar verilen siparişler aynı gün kargoda."))
        .exec();
}

}  // namespace

void storeInstaller(Database& database, const QByteArray& bytes, const QByteArray& manifest,
                    const QByteArray& manifestSignature) {
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const QString name = QString::fromLatin1(kInstallerName);
    database.transaction([&](QSqlDatabase& db) {
        Query(db, QStringLiteral("DELETE FROM dosyalar WHERE ad IN (?, ?, ?, ?)"))
            .bind(name)
            .bind(name + QStringLiteral(".sig"))
            .bind(name + kManifestSuffix)
            .bind(name + kManifestSuffix + QStringLiteral(".sig"))
            .exec();
        Query insert(db,
                     QStringLiteral("INSERT INTO dosyalar (ad, icerik, zaman) VALUES (?, ?, ?)"));
        insert.bind(name).bind(bytes).bind(now).exec();
        if (!manifest.isEmpty() && !manifestSignature.isEmpty()) {
            insert.bind(name + kManifestSuffix).bind(manifest).bind(now).exec();
            insert.bind(name + kManifestSuffix + QStringLiteral(".sig"))
                .bind(manifestSignature)
                .bind(now)
                .exec();
        }
    });
}

QByteArray demoInstaller() {
    return QByteArrayLiteral(
        "#!/bin/sh\n"
        "# Zerda Otomotiv B2B - ornek kurulum betigi. Gercek bir kurulum yapmaz.\n"
        "echo \"Zerda Otomotiv B2B kurulumu (ornek): $*\"\n"
        "exit 0\n");
}

const QList<DemoUser>& fixedDemoUsers() {
    static const QList<DemoUser> users = {
        {"DEMO", "1234", 3, "bayi"},
        {"BAYI4", "1234", 4, "bayi"},
        {"SATICI", "1234", 2, "satıcı"},
        {"TEMSILCI", "1234", 1, "satıcı"},
    };
    return users;
}

DemoSummary createDemoData(Database& database, const DemoOptions& options) {
    if (options.items < 1)
        throw Error(QStringLiteral("Stok sayısı en az 1 olmalı"));
    DemoSummary summary;
    Random r(options.seed);
    database.transaction([&](QSqlDatabase& db) {
        if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM stoklar")).toInt() > 0)
            throw Error(QStringLiteral(
                "Veritabanı boş değil: örnek veri yalnızca yeni bir veritabanına yazılır"));
        const int accounts = std::clamp(options.items / 100, 20, 300);
        insertSalespeople(db);
        summary.accounts = insertAccounts(db, r, accounts);
        summary.users = insertUsers(db, r, accounts);
        const ItemsResult items = insertItems(db, r, options.items);
        summary.items = items.items;
        summary.pictures = items.pictures;
        insertDeliveryAndCargo(db);
        insertBaskets(db, r, accounts, options.items);
        const OrdersResult orders = insertOrdersAndMovements(db, r, accounts, options.items);
        summary.orders = orders.orders;
        summary.movements = orders.movements;
        // Those rows came with their numbers; the next ones are numbered by the database.
        continueNumbering(db);
        insertStatementVariety(db, accounts);
        insertPromotions(db);
        afterLoading(db);
    });
    storeInstaller(database, demoInstaller());
    return summary;
}

}  // namespace zerda::appserver
