// Session and identity: who is bound to a workstation, account details, requests and mails to
// the outbox, and the start-up counters.
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "appserver/methods.h"
#include "appserver/orders.h"
#include "appserver/outbox.h"
#include "appserver/passwords.h"
#include "appserver/sqltable.h"
#include "protocol/records.h"

namespace zerda::appserver {

namespace {

// The client version this server expects; another one makes the client update itself.
constexpr int kExpectedClientVersion = 3;

TSonucBilgisi sessionFor(QSqlDatabase db, const QString& workstation) {
    TSonucBilgisi s;
    s.setBILGISAYARID(workstation);
    s.setVersion(kExpectedClientVersion);
    if (workstation.isEmpty())
        return s;
    Query q(db,
            QStringLiteral(
                "SELECT k.sirano, k.adi, k.mail, k.musteritipi, k.aktif, k.surum, "
                "       COALESCE(c.carino, 0), COALESCE(c.carikod, ''), COALESCE(c.cariadi, ''), "
                "       COALESCE(s.saticino, 0), COALESCE(s.adi, ''), COALESCE(s.telefon, ''), "
                "COALESCE(s.mail, '') "
                "FROM kullanicilar k "
                "LEFT JOIN cariler c ON c.carino = k.carino "
                "LEFT JOIN saticilar s ON s.saticino = CASE WHEN k.musteritipi IN (1, 2) THEN "
                "k.saticino "
                "                                           ELSE c.saticino END "
                "WHERE k.bilgisayarid = ?"));
    q.bind(workstation).exec();
    if (!q.next())
        return s;  // unknown workstation: Varmi stays false
    s.setSirano(q.value(0).toInt());
    s.setADI(q.value(1).toString());
    s.setKullanicimail(q.value(2).toString());
    s.setMusteriTipi(q.value(3).toInt());
    s.setAKTIF(q.value(4).toInt());
    s.setVersion(q.value(5).toInt());
    s.setCARINO(q.value(6).toInt());
    s.setcarikod(q.value(7).toString());
    s.setCariAdi(q.value(8).toString());
    s.setSaticiNo(q.value(9).toInt());
    s.setSaticiAdi(q.value(10).toString());
    s.setSaticiTelefon(q.value(11).toString());
    s.setSaticiMail(q.value(12).toString());
    s.setVarmi(true);
    return s;
}

// The details of a user's account; the password is not among them.
TMobilCariBilgisi accountDetails(QSqlDatabase db, int sirano) {
    TMobilCariBilgisi a;
    Query q(db, QStringLiteral(
                    "SELECT k.adi, k.mail, k.bilgisayarid, c.carino, c.carikod, "
                    "c.cariadi, c.adres1, "
                    "       c.adres2, c.ilce, c.sehir, c.ulke, c.tel1, c.tel2, c.gsm, c.fax1, "
                    "c.fax2, c.email, "
                    "       c.vergidairesi, c.vergino, c.yetkili, c.anagrup, c.altgrup, c.ozelkod, "
                    "       s.adi, s.telefon, s.mail, "
                    "       (SELECT COALESCE(SUM(borc), 0) FROM cari_hareketler h WHERE h.carino = "
                    "c.carino), "
                    "       (SELECT COALESCE(SUM(alacak), 0) FROM cari_hareketler h WHERE h.carino "
                    "= c.carino) "
                    "FROM kullanicilar k "
                    "LEFT JOIN cariler c ON c.carino = k.carino "
                    "LEFT JOIN saticilar s ON s.saticino = CASE WHEN k.musteritipi IN (1, 2) THEN "
                    "k.saticino "
                    "                                           ELSE c.saticino END "
                    "WHERE k.sirano = ?"));
    q.bind(sirano).exec();
    if (!q.next())
        return a;
    int i = 0;
    auto text = [&] { return q.value(i++).toString(); };
    a.setKULLANICIADI(text());
    a.setMAIL(text());
    a.setBILGISAYARID(text());
    a.setCARINO(q.value(i++).toInt());
    a.setCARIKOD(text());
    a.setCARIADI(text());
    a.setADRES1(text());
    a.setADRES2(text());
    a.setILCE(text());
    a.setSEHIR(text());
    a.setULKE(text());
    a.setTEL1(text());
    a.setTEL2(text());
    a.setGSM(text());
    a.setFAX1(text());
    a.setFAX2(text());
    a.setEMAIL(text());
    a.setVERGIDAIRESI(text());
    a.setVERGINO(text());
    a.setYETKILI(text());
    a.setAnaGrup(text());
    a.setAltGrup(text());
    a.setOzelKod(text());
    a.setSATICIADI(text());
    a.setSATICITELEFON(text());
    a.setSATICIMAIL(text());
    const double debit = q.value(i++).toDouble();
    const double credit = q.value(i++).toDouble();
    a.setTLBORC(debit);
    a.setTLALACAK(credit);
    a.setTLBAKIYE(std::round((debit - credit) * 100.0) / 100.0);
    return a;
}

// Puts a request or mail into the outbox, where the distributor's staff read it. The workstation
// and the user are the caller's own, whatever the call says; a wanted password is kept only as
// its hash, made of the upper-case form that the login box produces.
void toOutbox(Database& database, const MethodInfo& method, const Arguments& args,
              const CallContext& context) {
    const Caller& caller = *context.caller;
    QJsonObject content;
    int index = 0;
    for (const ParamInfo& p : method.params) {
        const QString value = args.text(index++);
        if (QLatin1String(p.name) == QLatin1String("sifre") && value.size() > 500)
            throw CallError(400, QStringLiteral("%1: \"sifre\" en çok 500 karakter olabilir")
                                     .arg(QLatin1String(method.name)));
        // The request form's password is the one wanted; the mail form's is the session's own.
        if (QLatin1String(p.name) == QLatin1String("sifre") && !value.isEmpty() &&
            value.size() < kShortestPassword &&
            QLatin1String(method.name) == QLatin1String("MailGonserCari"))
            throw CallError(400, QStringLiteral("%1: yeni şifre en az %2 karakter olmalı")
                                     .arg(QLatin1String(method.name))
                                     .arg(kShortestPassword));
        if (QLatin1String(p.name) == QLatin1String("sifre")) {
            content.insert(QStringLiteral("sifre_ozeti"),
                           value.isEmpty() ? QString() : hashPassword(value.toUpper()));
            content.insert(QStringLiteral("sifre_uzunlugu"), int(value.size()));
        } else
            content.insert(QLatin1String(p.name), value);
    }
    content.insert(QStringLiteral("idsi"), caller.workstation);
    content.insert(QStringLiteral("_kullanici"), caller.name);
    // The mail says who wrote it from the account's own records, whatever the form carried.
    const TMobilCariBilgisi a = accountDetails(database.connection(), caller.sirano);
    content.insert(
        QStringLiteral("_hesap"),
        QJsonObject{{QStringLiteral("carikod"), a.CARIKOD()},
                    {QStringLiteral("cariadi"), a.CARIADI()},
                    {QStringLiteral("adres"),
                     QStringList{a.ADRES1(), a.ADRES2()}.join(QLatin1Char(' ')).trimmed()},
                    {QStringLiteral("ilce"), a.ILCE()},
                    {QStringLiteral("sehir"), a.SEHIR()},
                    {QStringLiteral("telefon"), a.TEL1()},
                    {QStringLiteral("eposta"), a.EMAIL()},
                    {QStringLiteral("vergidairesi"), a.VERGIDAIRESI()},
                    {QStringLiteral("vergino"), a.VERGINO()},
                    {QStringLiteral("yetkili"), a.YETKILI()}});
    content.insert(QStringLiteral("_istemci"), context.clientAddress);
    addToOutbox(database,
                {QLatin1String(method.name), caller.workstation, args.text(1),
                 content.value(QStringLiteral("konu")).toString(), context.clientAddress, content});
}

constexpr std::chrono::seconds kCatalogueCountsAge{5};

// A count of the account's rows, through a statement the thread keeps prepared.
int count(QSqlDatabase db, const QString& sql, int account) {
    Query& q = keptQuery(db, sql);
    q.bind(account).exec();
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

}  // namespace

void addSessionMethods(MethodTable& table) {
    // Open to everyone, since the login asks it before anything else. The whole record, with the
    // password, travels back only to whoever proved the credentials of the user bound to that
    // workstation. Anybody else learns only what the login needs before the password: whether the
    // workstation is known (an unknown one opens the request form); the version it gets is this
    // server's, so that no update starts before the password is proven.
    table.add("BuyukGetir", Rule::open(),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  QSqlDatabase db = context.database.connection();
                  const QString workstation = args.text(0);
                  std::optional<Caller> caller;
                  if (context.credentials.given)
                      caller = context.authenticator.verify(db, context.credentials,
                                                            context.clientAddress, context.waited);
                  else
                      context.authenticator.admitLookup(context.clientAddress, context.waited);
                  TSonucBilgisi s = sessionFor(db, workstation);
                  if (!s.Varmi() && !workstation.isEmpty())
                      context.authenticator.failedLookup(context.clientAddress);
                  if (caller && s.Varmi() && caller->name == s.ADI()) {
                      s.setSIFRE(caller->password);
                  } else {
                      TSonucBilgisi bare;
                      bare.setBILGISAYARID(workstation);
                      bare.setVarmi(s.Varmi());
                      bare.setVersion(kExpectedClientVersion);
                      s = bare;
                  }
                  writeRecord(reply, std::optional(s));
              });

    // The wrong passwords tried for the caller's user since it was last told, told once.
    table.add("FailedLoginCount", Rule::anyUser(),
              [](const Arguments&, JsonWriter& reply, CallContext& context) {
                  reply.integer(context.authenticator.takeWrongPasswords(context.caller->name));
              });

    // Only the caller's own details: by its user number, or by its own workstation.
    table.add("MobilCariBilgisiGetir", Rule::anyUser(),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  const Caller& caller = *context.caller;
                  const int sirano = args.integer(0);
                  if (sirano > 0 ? sirano != caller.sirano : args.text(1) != caller.workstation)
                      throw CallError(
                          403, QStringLiteral("MobilCariBilgisiGetir: bu işlem için yetkiniz yok "
                                              "(yalnızca kendi bilgilerinizi alabilirsiniz)"));
                  TMobilCariBilgisi a =
                      accountDetails(context.database.connection(), caller.sirano);
                  a.setBILGISAYARID(caller.workstation);
                  a.setSIFRE(caller.password);
                  writeRecord(reply, std::optional(a));
              });

    for (const char* name : {"MailGonserCari", "MailGonserCariNormal"}) {
        const MethodInfo* method = findServerMethod(QString::fromLatin1(name));
        table.add(
            name, Rule::anyUser(),
            [method](const Arguments& args, JsonWriter& reply, CallContext& context) {
                if (args.text(1).trimmed().isEmpty())
                    throw CallError(
                        400,
                        QStringLiteral("%1: başlık boş olamaz").arg(QLatin1String(method->name)));
                toOutbox(context.database, *method, args, context);
                reply.integer(1);
            });
    }

    table.add(
        "BalonGetir", Rule::anyUser().session(0),
        [](const Arguments&, JsonWriter& reply, CallContext& context) {
            QSqlDatabase db = context.database.connection();
            DataTable counters;
            for (const auto& [name, type] : {std::pair{"SEPETSAYISI", DbxType::Int32},
                                             {"YENISAYISI", DbxType::Int32},
                                             {"KAMPANYASAYISI", DbxType::Int32},
                                             {"DUYURUSAYISI", DbxType::Int32},
                                             {"BAKIYESAYISI", DbxType::Double}}) {
                ColumnInfo info;
                info.name = QLatin1String(name);
                info.type = type;
                counters.addColumn(info);
            }
            counters.appendRow();
            counters.setValue(
                0, 0,
                count(db, QStringLiteral("SELECT COUNT(*) FROM sepet WHERE carino = ?"),
                      context.account));
            // The catalogue's counts are the same for every dealer: read once every few seconds.
            auto catalogueCount = [&](const QString& sql) {
                return context.database.recentScalar(sql, kCatalogueCountsAge).toInt();
            };
            counters.setValue(
                0, 1,
                catalogueCount(QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE yeni = 1")));
            counters.setValue(0, 2,
                              catalogueCount(QStringLiteral(
                                  "SELECT COUNT(*) FROM stoklar WHERE kampanyali = 1")));
            counters.setValue(0, 3,
                              catalogueCount(QStringLiteral("SELECT COUNT(*) FROM duyurular")));
            counters.setValue(
                0, 4,
                double(
                    count(db,
                          // The lines "Bakiyeler" lists: something still open of them.
                          QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari l JOIN siparisler "
                                         "s ON s.siparisno = l.siparisno "
                                         "WHERE s.carino = ? AND %1 > 0")
                              .arg(kOpenQuantity),
                          context.account)));
            counters.writeJson(reply);
        });
}

}  // namespace zerda::appserver
