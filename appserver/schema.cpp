#include "appserver/schema.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "appserver/database.h"
#include "appserver/passwords.h"
#include "protocol/turkish.h"

namespace zerda::appserver {

// Version 1: accounts, users bound to workstations, the catalogue, basket, orders, account
// movements with invoices and collections, announcements, adverts, banners, settings and the
// outbox of requests and mails.
static const QStringList kVersion1 = {
    QStringLiteral(R"(CREATE TABLE saticilar (
        saticino INTEGER PRIMARY KEY, adi TEXT NOT NULL, telefon TEXT NOT NULL DEFAULT '',
        mail TEXT NOT NULL DEFAULT ''))"),
    QStringLiteral(R"(CREATE TABLE cariler (
        carino INTEGER PRIMARY KEY, carikod TEXT NOT NULL UNIQUE, cariadi TEXT NOT NULL,
        adres1 TEXT NOT NULL DEFAULT '', adres2 TEXT NOT NULL DEFAULT '', ilce TEXT NOT NULL DEFAULT '',
        sehir TEXT NOT NULL DEFAULT '', ulke TEXT NOT NULL DEFAULT 'TÜRKİYE',
        tel1 TEXT NOT NULL DEFAULT '', tel2 TEXT NOT NULL DEFAULT '', gsm TEXT NOT NULL DEFAULT '',
        fax1 TEXT NOT NULL DEFAULT '', fax2 TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '',
        vergidairesi TEXT NOT NULL DEFAULT '', vergino TEXT NOT NULL DEFAULT '',
        yetkili TEXT NOT NULL DEFAULT '', anagrup TEXT NOT NULL DEFAULT '',
        altgrup TEXT NOT NULL DEFAULT '', ozelkod TEXT NOT NULL DEFAULT '',
        saticino INTEGER REFERENCES saticilar(saticino),
        ind1 REAL NOT NULL DEFAULT 0, ind2 REAL NOT NULL DEFAULT 0, ind3 REAL NOT NULL DEFAULT 0,
        ind4 REAL NOT NULL DEFAULT 0, vade_gun INTEGER NOT NULL DEFAULT 30))"),
    QStringLiteral(R"(CREATE TABLE kullanicilar (
        sirano INTEGER PRIMARY KEY, adi TEXT NOT NULL UNIQUE, sifre TEXT NOT NULL,
        mail TEXT NOT NULL DEFAULT '', musteritipi INTEGER NOT NULL CHECK (musteritipi BETWEEN 1 AND 4),
        aktif INTEGER NOT NULL DEFAULT 1, carino INTEGER REFERENCES cariler(carino),
        saticino INTEGER REFERENCES saticilar(saticino), bilgisayarid TEXT UNIQUE,
        surum INTEGER NOT NULL DEFAULT 3))"),
    QStringLiteral(R"(CREATE TABLE stoklar (
        stokno INTEGER PRIMARY KEY, barkod TEXT NOT NULL, barkodno INTEGER NOT NULL DEFAULT 0,
        adi TEXT NOT NULL, finishkod TEXT NOT NULL DEFAULT '', ureticikodu TEXT NOT NULL DEFAULT '',
        oemno TEXT NOT NULL DEFAULT '', oem1 TEXT NOT NULL DEFAULT '', oem2 TEXT NOT NULL DEFAULT '',
        oem3 TEXT NOT NULL DEFAULT '', oem4 TEXT NOT NULL DEFAULT '', digeradi TEXT NOT NULL DEFAULT '',
        dpkod TEXT NOT NULL DEFAULT '', pkod TEXT NOT NULL DEFAULT '', marka TEXT NOT NULL DEFAULT '',
        model TEXT NOT NULL DEFAULT '', anagrup TEXT NOT NULL DEFAULT '', ozelkod TEXT NOT NULL DEFAULT '',
        birim TEXT NOT NULL DEFAULT 'ADET', kdv REAL NOT NULL DEFAULT 20,
        listefiyat REAL NOT NULL DEFAULT 0, kampfiyat REAL NOT NULL DEFAULT 0,
        yeni INTEGER NOT NULL DEFAULT 0, kampanyali INTEGER NOT NULL DEFAULT 0,
        durum INTEGER NOT NULL DEFAULT 1 CHECK (durum BETWEEN 0 AND 5),
        kalan REAL NOT NULL DEFAULT 0, alinansiparis REAL NOT NULL DEFAULT 0,
        verilensiparis REAL NOT NULL DEFAULT 0))"),
    QStringLiteral("CREATE INDEX stoklar_barkod ON stoklar(barkod)"),
    QStringLiteral(R"(CREATE TABLE stok_resimleri (
        stokno INTEGER PRIMARY KEY REFERENCES stoklar(stokno), resim BLOB NOT NULL))"),
    QStringLiteral("CREATE TABLE teslim_sekilleri (id INTEGER PRIMARY KEY, adi TEXT NOT NULL)"),
    QStringLiteral("CREATE TABLE kargo_cinsleri (id INTEGER PRIMARY KEY, adi TEXT NOT NULL)"),
    QStringLiteral(R"(CREATE TABLE kargo_firmalari (
        id INTEGER PRIMARY KEY, kargocinsi INTEGER NOT NULL REFERENCES kargo_cinsleri(id),
        adi TEXT NOT NULL))"),
    QStringLiteral(R"(CREATE TABLE sepet (
        sirano INTEGER PRIMARY KEY, carino INTEGER NOT NULL REFERENCES cariler(carino),
        stokno INTEGER NOT NULL REFERENCES stoklar(stokno), miktar REAL NOT NULL,
        fiyat REAL NOT NULL, kdv REAL NOT NULL, ind1 REAL NOT NULL DEFAULT 0,
        ind2 REAL NOT NULL DEFAULT 0, ind3 REAL NOT NULL DEFAULT 0, ind4 REAL NOT NULL DEFAULT 0,
        sec INTEGER NOT NULL DEFAULT 0, verenid INTEGER, kampanyali INTEGER NOT NULL DEFAULT 0,
        tarih REAL NOT NULL, saat TEXT NOT NULL DEFAULT ''))"),
    QStringLiteral("CREATE INDEX sepet_carino ON sepet(carino)"),
    QStringLiteral(R"(CREATE TABLE siparisler (
        siparisno INTEGER PRIMARY KEY, carino INTEGER NOT NULL REFERENCES cariler(carino),
        tarih REAL NOT NULL, saat TEXT NOT NULL DEFAULT '',
        teslimid INTEGER REFERENCES teslim_sekilleri(id), kargoid INTEGER REFERENCES kargo_cinsleri(id),
        kargofirmaid INTEGER REFERENCES kargo_firmalari(id), aciklama TEXT NOT NULL DEFAULT '',
        verenid INTEGER, durum INTEGER NOT NULL DEFAULT 0, bizim_mesaj TEXT NOT NULL DEFAULT '',
        satici_notu TEXT NOT NULL DEFAULT ''))"),
    QStringLiteral("CREATE INDEX siparisler_carino ON siparisler(carino)"),
    QStringLiteral(R"(CREATE TABLE siparis_satirlari (
        id INTEGER PRIMARY KEY, siparisno INTEGER NOT NULL REFERENCES siparisler(siparisno),
        stokno INTEGER NOT NULL REFERENCES stoklar(stokno), miktar REAL NOT NULL,
        teslim_edilen REAL NOT NULL DEFAULT 0, fiyat REAL NOT NULL, kdv REAL NOT NULL,
        ind1 REAL NOT NULL DEFAULT 0, ind2 REAL NOT NULL DEFAULT 0, ind3 REAL NOT NULL DEFAULT 0,
        ind4 REAL NOT NULL DEFAULT 0))"),
    QStringLiteral("CREATE INDEX siparis_satirlari_siparis ON siparis_satirlari(siparisno)"),
    QStringLiteral(R"(CREATE TABLE cari_hareketler (
        id INTEGER PRIMARY KEY, carino INTEGER NOT NULL REFERENCES cariler(carino),
        tarih REAL NOT NULL, vade REAL NOT NULL, belge_turu TEXT NOT NULL, belgeno TEXT NOT NULL,
        aciklama TEXT NOT NULL DEFAULT '', borc REAL NOT NULL DEFAULT 0,
        alacak REAL NOT NULL DEFAULT 0))"),
    QStringLiteral("CREATE INDEX cari_hareketler_carino ON cari_hareketler(carino, tarih)"),
    QStringLiteral(R"(CREATE TABLE faturalar (
        idno INTEGER PRIMARY KEY, carino INTEGER NOT NULL REFERENCES cariler(carino),
        hareket_id INTEGER NOT NULL REFERENCES cari_hareketler(id), tarih REAL NOT NULL,
        belgeno TEXT NOT NULL, ara_toplam REAL NOT NULL, iskonto_toplam REAL NOT NULL,
        kdv_toplam REAL NOT NULL, genel_toplam REAL NOT NULL))"),
    QStringLiteral(R"(CREATE TABLE fatura_satirlari (
        id INTEGER PRIMARY KEY, fatura_idno INTEGER NOT NULL REFERENCES faturalar(idno),
        stokno INTEGER NOT NULL REFERENCES stoklar(stokno), miktar REAL NOT NULL,
        fiyat REAL NOT NULL, kdv REAL NOT NULL, ind1 REAL NOT NULL DEFAULT 0,
        tutar REAL NOT NULL))"),
    QStringLiteral(R"(CREATE TABLE tahsilatlar (
        idno INTEGER PRIMARY KEY, carino INTEGER NOT NULL REFERENCES cariler(carino),
        hareket_id INTEGER NOT NULL REFERENCES cari_hareketler(id), tarih REAL NOT NULL,
        tur TEXT NOT NULL, tutar REAL NOT NULL, aciklama TEXT NOT NULL DEFAULT ''))"),
    QStringLiteral(R"(CREATE TABLE duyurular (
        sirano INTEGER PRIMARY KEY, sira INTEGER NOT NULL, baslik TEXT NOT NULL,
        resim BLOB NOT NULL, arama TEXT NOT NULL DEFAULT ''))"),
    QStringLiteral(R"(CREATE TABLE reklamlar (
        sirano INTEGER PRIMARY KEY, sira INTEGER NOT NULL, baslik TEXT NOT NULL,
        resim BLOB NOT NULL, arama TEXT NOT NULL DEFAULT ''))"),
    QStringLiteral(R"(CREATE TABLE bannerlar (
        no INTEGER PRIMARY KEY CHECK (no BETWEEN 1 AND 3), resim BLOB NOT NULL))"),
    QStringLiteral("CREATE TABLE ayarlar (anahtar TEXT PRIMARY KEY, deger TEXT NOT NULL)"),
    QStringLiteral(R"(CREATE TABLE giden_kutusu (
        id INTEGER PRIMARY KEY, zaman TEXT NOT NULL, yontem TEXT NOT NULL, idsi TEXT NOT NULL,
        baslik TEXT NOT NULL, konu TEXT NOT NULL DEFAULT '', icerik TEXT NOT NULL))"),
};

// Version 2: files the server hands out (the client's installer).
static const QStringList kVersion2 = {
    QStringLiteral(
        "CREATE TABLE dosyalar (ad TEXT PRIMARY KEY, icerik BLOB NOT NULL, zaman TEXT NOT NULL)"),
};

QString foldedSql(const QString& expression) {
    // Only ASCII letters are upper-cased by SQLite; the Turkish ones are replaced first, as the
    // program folds them.
    QString sql = expression;
    for (const TurkishFold& f : kTurkishFolds)
        sql = QStringLiteral("replace(%1, '%2', '%3')")
                  .arg(sql, QString(QChar(f.letter)), QString(QChar(f.plain).toUpper()));
    return QStringLiteral("upper(%1)").arg(sql);
}

QString compactSql(const QString& expression) {
    QString sql = expression;
    for (const char* separator : {" ", "-", ".", "/"})
        sql = QStringLiteral("replace(%1, '%2', '')").arg(sql, QLatin1String(separator));
    return sql;
}

QString stockSearchText(const QString& prefix) {
    auto column = [&](const char* name) { return prefix + QLatin1String(name); };
    QStringList words, codes;
    for (const char* name : {"barkod", "adi", "finishkod", "ureticikodu", "oemno", "oem1", "oem2",
                             "oem3", "oem4", "digeradi"})
        words << column(name);
    for (const char* name :
         {"barkod", "finishkod", "ureticikodu", "oemno", "oem1", "oem2", "oem3", "oem4"})
        codes << column(name);
    // The parts are kept apart by a unit separator, which no search word holds.
    const QString glue = QStringLiteral(" || char(31) || ");
    return foldedSql(words.join(glue) + glue + compactSql(codes.join(glue)));
}

QString compactStockCode(const QString& prefix) {
    return compactSql(foldedSql(prefix + QStringLiteral("barkod")));
}

// Version 3: the stock search index. Every item's codes and names, folded the way the client's
// search box folds what is typed (Turkish letters to their plain forms, upper case), then its
// codes once more without blanks, dashes, dots and slashes, in a trigram index that finds any
// part of three letters or more. Triggers keep it with the items. Codes of one or two letters
// are found by the start of the compact stock code, through an index on that expression.
// Version 4: a cargo company's warning, shown when a dealer chooses it.
static const QStringList kVersion4 = {
    QStringLiteral("ALTER TABLE kargo_firmalari ADD COLUMN uyari TEXT NOT NULL DEFAULT ''"),
};

static QStringList version3() {
    const QString searchText = stockSearchText(QStringLiteral("new."));
    return {
        QStringLiteral("CREATE VIRTUAL TABLE stok_arama USING fts5(metin, tokenize='trigram')"),
        QStringLiteral("INSERT INTO stok_arama (rowid, metin) SELECT stokno, %1 FROM stoklar")
            .arg(stockSearchText(QString())),
        QStringLiteral("CREATE TRIGGER stoklar_arama_ekle AFTER INSERT ON stoklar BEGIN "
                       "INSERT INTO stok_arama (rowid, metin) VALUES (new.stokno, %1); END")
            .arg(searchText),
        QStringLiteral("CREATE TRIGGER stoklar_arama_sil AFTER DELETE ON stoklar BEGIN "
                       "DELETE FROM stok_arama WHERE rowid = old.stokno; END"),
        QStringLiteral("CREATE TRIGGER stoklar_arama_degistir AFTER UPDATE ON stoklar BEGIN "
                       "DELETE FROM stok_arama WHERE rowid = old.stokno; "
                       "INSERT INTO stok_arama (rowid, metin) VALUES (new.stokno, %1); END")
            .arg(searchText),
        QStringLiteral("CREATE INDEX stoklar_kisa_kod ON stoklar(%1)")
            .arg(compactStockCode(QString())),
    };
}

// Version 5: passwords are kept only as Argon2id hashes, those of the users and the wanted ones of
// the requests in the outbox; card-payment receipts, each of a collection.
static void version5(QSqlDatabase& db) {
    execute(db, QStringLiteral(
                    "ALTER TABLE kullanicilar ADD COLUMN sifre_ozeti TEXT NOT NULL DEFAULT ''"));
    QList<int> users;
    QStringList clear;
    {
        Query q(db, QStringLiteral("SELECT sirano, sifre FROM kullanicilar ORDER BY sirano"));
        q.exec();
        while (q.next()) {
            users << q.value(0).toInt();
            clear << q.value(1).toString();
        }
    }
    const QStringList hashes = hashPasswords(clear);
    Query update(db, QStringLiteral("UPDATE kullanicilar SET sifre_ozeti = ? WHERE sirano = ?"));
    for (qsizetype i = 0; i < users.size(); ++i)
        update.bind(hashes.at(i)).bind(users.at(i)).exec();
    execute(db, QStringLiteral("ALTER TABLE kullanicilar DROP COLUMN sifre"));

    QList<std::pair<int, QJsonObject>> requests;
    {
        Query q(db, QStringLiteral("SELECT id, icerik FROM giden_kutusu ORDER BY id"));
        q.exec();
        while (q.next()) {
            const QJsonObject content =
                QJsonDocument::fromJson(q.value(1).toString().toUtf8()).object();
            if (content.contains(QStringLiteral("sifre")))
                requests.append({q.value(0).toInt(), content});
        }
    }
    Query rewrite(db, QStringLiteral("UPDATE giden_kutusu SET icerik = ? WHERE id = ?"));
    for (auto& [id, content] : requests) {
        const QString wanted = content.take(QStringLiteral("sifre")).toString();
        content.insert(QStringLiteral("sifre_ozeti"),
                       wanted.isEmpty() ? QString() : hashPassword(wanted.toUpper()));
        content.insert(QStringLiteral("sifre_uzunlugu"), int(wanted.size()));
        rewrite.bind(QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact)))
            .bind(id)
            .exec();
    }

    // The sender's address beside every request, and an index for the daily limits.
    execute(db,
            QStringLiteral("ALTER TABLE giden_kutusu ADD COLUMN istemci TEXT NOT NULL DEFAULT ''"));
    execute(db, QStringLiteral("CREATE INDEX giden_kutusu_idsi ON giden_kutusu(idsi, zaman)"));
    execute(db,
            QStringLiteral("CREATE INDEX giden_kutusu_istemci ON giden_kutusu(istemci, zaman)"));

    // The start-up counters count the new and the campaign items: an index each, so that they
    // read those few rows instead of the whole catalogue.
    execute(db, QStringLiteral("CREATE INDEX stoklar_yeni ON stoklar(yeni)"));
    execute(db, QStringLiteral("CREATE INDEX stoklar_kampanyali ON stoklar(kampanyali)"));

    execute(db, QStringLiteral(R"(CREATE TABLE sanalpos_makbuzlari (
        sirano INTEGER PRIMARY KEY,
        tahsilat_idno INTEGER NOT NULL REFERENCES tahsilatlar(idno)))"));
}

// Version 6: what is closed of an order line's balance and its first price before a change, the
// record of every balance change, and an index for an item's order movements. Versions of the
// order data tell kept answers from stale ones, whichever process changed the data: one for what
// all accounts share (items, accounts, users, delivery and cargo choices), counted up by every
// change of those tables, and one per account, counted up by every change of its orders.
static QStringList version6() {
    QStringList sql = {
        QStringLiteral(
            "ALTER TABLE siparis_satirlari ADD COLUMN kapatilan REAL NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE siparis_satirlari ADD COLUMN ilk_fiyat REAL"),
        QStringLiteral(R"(CREATE TABLE bakiye_degisiklikleri (
        id INTEGER PRIMARY KEY, zaman TEXT NOT NULL, kullanici TEXT NOT NULL,
        satir_id INTEGER NOT NULL REFERENCES siparis_satirlari(id), islem TEXT NOT NULL,
        eski_kalan REAL NOT NULL, yeni_kalan REAL NOT NULL, eski_fiyat REAL NOT NULL,
        yeni_fiyat REAL NOT NULL, eski_ind1 REAL NOT NULL, yeni_ind1 REAL NOT NULL))"),
        QStringLiteral("CREATE INDEX siparis_satirlari_stok ON siparis_satirlari(stokno)"),
        QStringLiteral("CREATE TABLE veri_surumu (ad TEXT PRIMARY KEY, surum INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO veri_surumu (ad, surum) VALUES ('ortak', 0)"),
        QStringLiteral(
            "CREATE TABLE cari_surumu (carino INTEGER PRIMARY KEY, surum INTEGER NOT NULL)"),
    };
    for (const char* table : {"stoklar", "cariler", "kullanicilar", "teslim_sekilleri",
                              "kargo_cinsleri", "kargo_firmalari"})
        for (const char* change : {"INSERT", "UPDATE", "DELETE"})
            sql << QStringLiteral(
                       "CREATE TRIGGER %1_surum_%2 AFTER %3 ON %1 BEGIN "
                       "UPDATE veri_surumu SET surum = surum + 1 WHERE ad = 'ortak'; "
                       "END")
                       .arg(QLatin1String(table), QString::fromLatin1(change).toLower(),
                            QLatin1String(change));
    // An order's account, and an order line's through its order; an update counts for the
    // account before and after it.
    const QString bump = QStringLiteral(
        "INSERT INTO cari_surumu (carino, surum) VALUES (%1, 1) "
        "ON CONFLICT (carino) DO UPDATE SET surum = cari_surumu.surum + 1;");
    auto lineAccount = [](const char* row) {
        return QStringLiteral("(SELECT carino FROM siparisler WHERE siparisno = %1.siparisno)")
            .arg(QLatin1String(row));
    };
    sql << QStringLiteral(
               "CREATE TRIGGER siparisler_surum_insert AFTER INSERT ON siparisler "
               "BEGIN %1 END")
               .arg(bump.arg(QStringLiteral("NEW.carino")))
        << QStringLiteral(
               "CREATE TRIGGER siparisler_surum_update AFTER UPDATE ON siparisler "
               "BEGIN %1 %2 END")
               .arg(bump.arg(QStringLiteral("NEW.carino")), bump.arg(QStringLiteral("OLD.carino")))
        << QStringLiteral(
               "CREATE TRIGGER siparisler_surum_delete AFTER DELETE ON siparisler "
               "BEGIN %1 END")
               .arg(bump.arg(QStringLiteral("OLD.carino")))
        << QStringLiteral(
               "CREATE TRIGGER siparis_satirlari_surum_insert AFTER INSERT ON "
               "siparis_satirlari BEGIN %1 END")
               .arg(bump.arg(lineAccount("NEW")))
        << QStringLiteral(
               "CREATE TRIGGER siparis_satirlari_surum_update AFTER UPDATE ON "
               "siparis_satirlari BEGIN %1 %2 END")
               .arg(bump.arg(lineAccount("NEW")), bump.arg(lineAccount("OLD")))
        << QStringLiteral(
               "CREATE TRIGGER siparis_satirlari_surum_delete AFTER DELETE ON "
               "siparis_satirlari BEGIN %1 END")
               .arg(bump.arg(lineAccount("OLD")));
    return sql;
}

// Version 7: a card-payment receipt's masked card number, approval code, time, and its PDF
// document once made; the payment page's forms, each paid once.
static const QStringList kVersion7 = {
    QStringLiteral("ALTER TABLE sanalpos_makbuzlari ADD COLUMN kart TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("ALTER TABLE sanalpos_makbuzlari ADD COLUMN onay_kodu TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("ALTER TABLE sanalpos_makbuzlari ADD COLUMN zaman TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("ALTER TABLE sanalpos_makbuzlari ADD COLUMN pdf BLOB"),
    // The statement finds each movement's document through these.
    QStringLiteral("CREATE INDEX faturalar_hareket ON faturalar(hareket_id)"),
    QStringLiteral("CREATE INDEX tahsilatlar_hareket ON tahsilatlar(hareket_id)"),
    QStringLiteral(R"(CREATE TABLE odeme_formlari (
        belirtec TEXT PRIMARY KEY, carino INTEGER NOT NULL, zaman TEXT NOT NULL,
        kullanildi INTEGER NOT NULL DEFAULT 0, tahsilat_idno INTEGER))"),
};

// Version 8: the counts of failed logins, so that every server process on the database holds back
// the same guesser.
static const QStringList kVersion8 = {
    QStringLiteral(R"(CREATE TABLE giris_denemeleri (
        anahtar TEXT PRIMARY KEY, hatalar INTEGER NOT NULL, son INTEGER NOT NULL))"),
    QStringLiteral("CREATE INDEX giris_denemeleri_son ON giris_denemeleri(son)"),
};

// Version 9: the payment page's one-time links and its forms bound to the user, the address and a
// time limit; the addresses each user logged in from; the wrong passwords a user is told of at the
// next login; the turns of a user's password checks; and the audit trail.
static void version9(QSqlDatabase& db) {
    const bool postgres = db.driverName() == QLatin1String("QPSQL");
    for (const char* sql : {
             "CREATE TABLE odeme_baglantilari (ozet TEXT PRIMARY KEY, carino INTEGER NOT NULL, "
             "sirano INTEGER NOT NULL, gecerlilik INTEGER NOT NULL, "
             "kullanildi INTEGER NOT NULL DEFAULT 0)",
             "ALTER TABLE odeme_formlari ADD COLUMN sirano INTEGER NOT NULL DEFAULT 0",
             "ALTER TABLE odeme_formlari ADD COLUMN adres TEXT NOT NULL DEFAULT ''",
             "ALTER TABLE odeme_formlari ADD COLUMN gecerlilik INTEGER NOT NULL DEFAULT 0",
             "CREATE INDEX odeme_formlari_zaman ON odeme_formlari(zaman)",
             "ALTER TABLE giris_denemeleri ADD COLUMN sira INTEGER NOT NULL DEFAULT 0",
             "CREATE TABLE giris_adresleri (kullanici TEXT NOT NULL, adres TEXT NOT NULL, "
             "son INTEGER NOT NULL, PRIMARY KEY (kullanici, adres))",
             "CREATE TABLE denetim (id INTEGER PRIMARY KEY, zaman TEXT NOT NULL, "
             "olay TEXT NOT NULL, kullanici TEXT NOT NULL DEFAULT '', "
             "adres TEXT NOT NULL DEFAULT '', ayrinti TEXT NOT NULL DEFAULT '')",
         })
        execute(db, QString::fromLatin1(sql));
    // The audit trail is numbered by the database: on PostgreSQL through a sequence of its own,
    // which a database made anew at this version gets with the others.
    if (postgres)
        for (const char* sql : {"CREATE SEQUENCE denetim_id_seq OWNED BY denetim.id",
                                "ALTER TABLE denetim ALTER COLUMN id SET DEFAULT "
                                "nextval('denetim_id_seq')"})
            execute(db, QString::fromLatin1(sql));
}

static SchemaStep statements(const QStringList& sql) {
    return [sql](QSqlDatabase& db) {
        for (const QString& statement : sql)
            execute(db, statement);
    };
}

const QList<SchemaStep>& schemaSteps() {
    static const QList<SchemaStep> steps = {statements(kVersion1),
                                            statements(kVersion2),
                                            statements(version3()),
                                            statements(kVersion4),
                                            version5,
                                            statements(version6()),
                                            statements(kVersion7),
                                            statements(kVersion8),
                                            version9};
    return steps;
}

}  // namespace zerda::appserver
