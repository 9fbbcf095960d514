/*
 * Parses the administrator's command line for the application server, fills in options from an INI
 * configuration file, and hands the named command to its handler in a fixed table. Most handlers
 * open the database named by --db, do their work, often inside one transaction, and print a short
 * report. When a handler marked as changing data returns 0, runCommandLine records the command in
 * the audit trail. Usage errors print the message and the usage text and give exit status 2; other
 * errors give status 1. The serve command runs the HTTP server, with a separate thread that stops
 * it on SIGTERM or SIGINT and reloads its TLS certificate on SIGHUP.
 */
#include "appserver/cli.h"

#include <pthread.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <thread>

#include "appserver/audit.h"
#include "appserver/backup.h"
#include "appserver/commandline.h"
#include "appserver/configfile.h"
#include "appserver/copyto.h"
#include "appserver/database.h"
#include "appserver/demodata.h"
#include "appserver/httpserver.h"
#include "appserver/listings.h"
#include "appserver/methods.h"
#include "appserver/metrics.h"
#include "appserver/orders.h"
#include "appserver/outbox.h"
#include "appserver/passwords.h"
#include "appserver/promotioncommands.h"
#include "appserver/promotions.h"
#include "appserver/signing.h"
#include "appserver/webpages.h"
#include "protocol/errors.h"
#include "protocol/pricing.h"
#include "protocol/tdate.h"

namespace zerda::appserver {

namespace {

// Written to the error stream after the message of every usage error, by runCommandLine's
// UsageError handler.
const char* kUsage =
    "Kullanım:\n"
    "  zerda-appserver --db DOSYA init-demo [--items N]\n"
    "  zerda-appserver --db DOSYA bind-workstation KIMLIK KULLANICI\n"
    "  zerda-appserver --db DOSYA users\n"
    "  zerda-appserver --db DOSYA outbox\n"
    "  zerda-appserver --db DOSYA export-mail NUMARA DOSYA.eml\n"
    "  zerda-appserver --db DOSYA copy-to postgresql://KULLANICI@SUNUCU:KAPI/VERITABANI\n"
    "  zerda-appserver --db DOSYA backup YEDEK_DOSYASI   (sunucu çalışırken de)\n"
    "  zerda-appserver --db DOSYA restore YEDEK_DOSYASI  (boş bir veritabanına)\n"
    "  zerda-appserver --db DOSYA promotions\n"
    "  zerda-appserver --db DOSYA set-scrolling-text METIN\n"
    "  zerda-appserver --db DOSYA add-announcement --title BASLIK [--action EYLEM] --picture "
    "JPEG\n"
    "  zerda-appserver --db DOSYA add-advert --title BASLIK [--action EYLEM] --picture JPEG\n"
    "  zerda-appserver --db DOSYA remove-announcement NUMARA\n"
    "  zerda-appserver --db DOSYA remove-advert NUMARA\n"
    "  zerda-appserver --db DOSYA set-banner header|top|bottom DOSYA   (header, top: GIF; "
    "bottom: BMP)\n"
    "  zerda-appserver --db DOSYA clear-banner header|top|bottom\n"
    "  zerda-appserver --db DOSYA orders [--last N]\n"
    "  zerda-appserver --db DOSYA deliver SIPARIS [SATIR MIKTAR]\n"
    "  zerda-appserver --db DOSYA balance-changes [--last N]\n"
    "  zerda-appserver --db DOSYA audit [--last N]        (denetim kaydı)\n"
    "  zerda-appserver --db DOSYA set-version KULLANICI SURUM\n"
    "  zerda-appserver --db DOSYA set-installer DOSYA_YOLU [--sign ANAHTAR_DOSYASI --version "
    "SURUM [--valid-days GUN]]\n"
    "  zerda-appserver keygen ANAHTAR_DOSYASI\n"
    "  zerda-appserver --db DOSYA set-password KULLANICI      (yeni şifre standart girdiden)\n"
    "  zerda-appserver --db DOSYA approve-request NUMARA\n"
    "  zerda-appserver --db DOSYA serve [--listen ADRES] [--port N] [--tls-cert PEM --tls-key "
    "PEM]\n"
    "                  [--connections-per-address N]   (bir adresin açık bağlantıları, "
    "varsayılan 64)\n"
    "                  [--trusted-proxy ADRES[,ADRES]]  (X-Forwarded-For başlığına güvenilen "
    "dengeleyiciler)\n"
    "                  [--request-deadline SANIYE]   (bir isteğin gelip bitmesi için en uzun "
    "süre, varsayılan 30)\n"
    "                  [--workers N]   (istekleri yanıtlayan iş parçacıkları, varsayılan 8)\n"
    "                  [--metrics-from ADRES[,ADRES]]  (/metrics okuyabilen adresler, varsayılan "
    "127.0.0.1,::1)\n"
    "                  [--request-log on|off]   (her istek için bir günlük satırı, varsayılan on)\n"
    "  zerda-appserver --config AYAR_DOSYASI [...] KOMUT   (serve seçenekleri ve --db bir INI "
    "dosyasından;\n"
    "                  komut satırındakiler önce gelir)\n"
    "DOSYA bir SQLite dosyası ya da bir PostgreSQL veritabanının adresidir:\n"
    "  postgresql://KULLANICI@SUNUCU:KAPI/VERITABANI (eksik kısımlar PG* ortam "
    "değişkenlerinden)\n";

// A password on the command line shows in the process list and the shell's history.
void refusePasswordIn(const QString& address) {
    if (isPostgresAddress(address) && !QUrl(address).password().isEmpty())
        throw UsageError(
            QStringLiteral("Veritabanının şifresi adreste yazılmaz: PGPASSWORD ortam "
                           "değişkeniyle ya da PGPASSFILE şifre dosyasıyla "
                           "(~/.pgpass) veriniz"));
}

// The first word that is not an option becomes the command, and later ones become positional
// words, wherever options stand between them. For example, "--db x.db deliver --last 5 12" gives
// the command deliver, the positional word 12 and the options --db and --last.
CommandLine parse(const QStringList& arguments) {
    CommandLine line;
    // Every option takes exactly one value. Any other word starting with "--" is rejected, so
    // there are no bare flags.
    static const QStringList valued = {QStringLiteral("--db"),
                                       QStringLiteral("--items"),
                                       QStringLiteral("--listen"),
                                       QStringLiteral("--port"),
                                       QStringLiteral("--last"),
                                       QStringLiteral("--sign"),
                                       QStringLiteral("--tls-cert"),
                                       QStringLiteral("--tls-key"),
                                       QStringLiteral("--title"),
                                       QStringLiteral("--action"),
                                       QStringLiteral("--picture"),
                                       QStringLiteral("--connections-per-address"),
                                       QStringLiteral("--trusted-proxy"),
                                       QStringLiteral("--request-deadline"),
                                       QStringLiteral("--version"),
                                       QStringLiteral("--valid-days"),
                                       QStringLiteral("--config"),
                                       QStringLiteral("--workers"),
                                       QStringLiteral("--metrics-from"),
                                       QStringLiteral("--request-log")};
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // The next argument is taken as the value even when it starts with "--". In "--title
        // --picture a.jpg", the title becomes "--picture".
        if (valued.contains(a)) {
            // A value-taking option as the last argument, such as a trailing "--port", is a usage
            // error rather than an empty value.
            if (i + 1 >= arguments.size())
                throw UsageError(QStringLiteral("%1 bir değer ister").arg(a));
            line.options.insert(a, arguments.at(++i));
        } else if (a.startsWith(QStringLiteral("--"))) {
            throw UsageError(QStringLiteral("Bilinmeyen seçenek: %1").arg(a));
        } else if (line.command.isEmpty()) {
            line.command = a;
        } else {
            line.positional << a;
        }
    }
    // The configuration file fills in what the command line leaves out.
    if (line.options.contains(QStringLiteral("--config"))) {
        // Values from the file are added only for keys missing from the command line, so a
        // command-line value always wins over the file.
        const QHash<QString, QString> file =
            readConfigFile(line.options.value(QStringLiteral("--config")));
        for (auto it = file.cbegin(); it != file.cend(); ++it)
            if (!line.options.contains(it.key()))
                line.options.insert(it.key(), it.value());
    }
    // Validation runs after the merge, so values from the file and from the command line are
    // checked the same way. Only keys in configurableOptions are checked here; the rest are left
    // to the command that reads them.
    for (auto it = line.options.cbegin(); it != line.options.cend(); ++it)
        if (configurableOptions().contains(it.key()))
            if (const QString why = complaintAbout(it.key(), it.value()); !why.isEmpty())
                throw UsageError(QStringLiteral("%1: %2").arg(it.key(), why));
    // Read after the merge, so --db may come from the configuration file.
    line.database = line.options.value(QStringLiteral("--db"));
    // This check runs even for keygen, whose database address is normally empty and then passes.
    refusePasswordIn(line.database);
    // Reached only after all options were accepted, so an unknown option is reported before a
    // missing command.
    if (line.command.isEmpty())
        throw UsageError(QStringLiteral("Bir komut verin"));
    // Only making a signing key needs no database.
    if (line.database.isEmpty() && line.command != QLatin1String("keygen"))
        throw UsageError(QStringLiteral("--db DOSYA (ya da postgresql://...) gerekli"));
    return line;
}

// Rejects positional words, removes an existing SQLite file and its -wal and -shm companions,
// writes the demo data, then prints counts and the fixed demo logins.
int initDemo(const CommandLine& line) {
    expectPositional(line, 0);
    // The default is 20000 items, and the accepted range is 1 to 2000000.
    const int items = line.number(QStringLiteral("--items"), 20000, 1, 2000000);
    // A file is made anew; a PostgreSQL database must hold no data yet, which the demo's writing
    // checks.
    if (!isPostgresAddress(line.database))
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            if (QFile::exists(line.database + suffix) && !QFile::remove(line.database + suffix))
                throw Error(QStringLiteral("%1 silinemedi").arg(line.database + suffix));
    // The printed time covers opening the database and writing the demo data, not the file
    // removal.
    QElapsedTimer timer;
    timer.start();
    Database database(line.database);
    DemoOptions options;
    options.items = items;
    const DemoSummary s = createDemoData(database, options);
    out() << QStringLiteral("Örnek veritabanı hazır: %1 (%2 ms)\n")
                 .arg(displayedAddress(line.database))
                 .arg(timer.elapsed())
          << QStringLiteral(
                 "  %1 stok (%2 resimli), %3 cari, %4 kullanıcı, %5 sipariş, %6 cari hareket\n")
                 .arg(s.items)
                 .arg(s.pictures)
                 .arg(s.accounts)
                 .arg(s.users)
                 .arg(s.orders)
                 .arg(s.movements)
          << QStringLiteral("Örnek kullanıcılar (ad / şifre / tip):\n");
    for (const DemoUser& u : fixedDemoUsers())
        out() << QStringLiteral("  %1 / %2 / %3 (%4)\n")
                     .arg(QLatin1String(u.name), QLatin1String(u.password))
                     .arg(u.customerType)
                     .arg(QString::fromUtf8(u.role));
    return 0;
}

// The user name is trimmed and upper-cased, so "ali" binds user ALI. The workstation id is kept as
// typed but must not be empty or contain a space.
int bindWorkstation(const CommandLine& line) {
    expectPositional(line, 2);
    const QString id = line.positional.at(0).trimmed();
    const QString user = line.positional.at(1).trimmed().toUpper();
    if (id.isEmpty() || id.contains(QLatin1Char(' ')))
        throw Error(QStringLiteral("İş istasyonu kimliği boş olamaz ve boşluk içeremez"));
    Database database(line.database);
    // The existence check and both updates share one transaction, so a missing user throws before
    // any binding is touched.
    database.transaction([&](QSqlDatabase& db) {
        if (!scalar(db, QStringLiteral("SELECT 1 FROM kullanicilar WHERE adi = ?"), {user})
                 .isValid())
            throw Error(QStringLiteral("%1 adında bir kullanıcı yok").arg(user));
        // A workstation belongs to one user: an earlier binding of it is released.
        Query(
            db,
            QStringLiteral(
                "UPDATE kullanicilar SET bilgisayarid = NULL WHERE bilgisayarid = ? AND adi <> ?"))
            .bind(id)
            .bind(user)
            .exec();
        // A user bound to another workstation has that id simply replaced, so each user keeps at
        // most one.
        Query(db, QStringLiteral("UPDATE kullanicilar SET bilgisayarid = ? WHERE adi = ?"))
            .bind(id)
            .bind(user)
            .exec();
    });
    out() << QStringLiteral("%1 iş istasyonu %2 kullanıcısına bağlandı\n").arg(id, user);
    return 0;
}

// Delivers an order, all that is open of it or a quantity of one line, as the warehouse would.
int deliverOrder(const CommandLine& line) {
    // Takes one word (the order) or three (order, line, quantity); two words are refused. With one
    // word, orderLine and quantity stay 0 when passed to deliver.
    if (line.positional.size() != 1 && line.positional.size() != 3)
        throw UsageError(
            QStringLiteral("deliver komutu bir sipariş numarası, isterseniz bir satır "
                           "numarası ve miktar ister"));
    // toInt rejects text like "12a" or "3.5", and zero or negative numbers are refused too. The
    // label names the argument in the message.
    auto whole = [](const QString& text, const QString& what) {
        bool ok = false;
        const int v = text.toInt(&ok);
        if (!ok || v <= 0)
            throw UsageError(QStringLiteral("%1 pozitif bir tam sayı olmalı").arg(what));
        return v;
    };
    const int order = whole(line.positional.at(0), QStringLiteral("Sipariş numarası"));
    int orderLine = 0;
    double quantity = 0;
    if (line.positional.size() == 3) {
        orderLine = whole(line.positional.at(1), QStringLiteral("Satır numarası"));
        bool ok = false;
        // The C locale expects a dot, so "2.5" is accepted and the Turkish form "2,5" is refused.
        quantity = QLocale::c().toDouble(line.positional.at(2), &ok);
        if (!ok)
            throw UsageError(QStringLiteral("Miktar bir sayı olmalı"));
    }
    Database database(line.database);
    // "depo" is passed to deliver as the one making the delivery.
    database.transaction(
        [&](QSqlDatabase& db) { deliver(db, order, orderLine, quantity, QStringLiteral("depo")); });
    // Read after the transaction has finished, so the report shows the stored result of the
    // delivery.
    QSqlDatabase db = database.connection();
    // Status 4 is shown as partly prepared, and any other status as sent. A missing order gives an
    // empty text here.
    out() << QStringLiteral("%1 numaralı sipariş: %2\n")
                 .arg(order)
                 .arg(scalar(db,
                             QStringLiteral("SELECT CASE durum WHEN 4 THEN 'parçalı hazırlandı' "
                                            "ELSE 'sevk edildi' END FROM siparisler "
                                            "WHERE siparisno = ?"),
                             {order})
                          .toString());
    Query lines(db, QStringLiteral("SELECT l.id, s.barkod, l.miktar, l.teslim_edilen, "
                                   "l.kapatilan FROM siparis_satirlari l JOIN stoklar s "
                                   "ON s.stokno = l.stokno WHERE l.siparisno = ? ORDER BY l.id"));
    lines.bind(order).exec();
    // Output uses Turkish number formatting, so 2.5 prints as "2,5", although input used the C
    // locale.
    const QLocale turkish(QLocale::Turkish);
    while (lines.next()) {
        // Open quantity is ordered minus delivered minus closed, floored at zero. Ordered 10,
        // delivered 4, closed 3 gives 3; ordered 5, delivered 6 gives 0, not -1.
        const double open = std::max(
            0.0, lines.value(2).toDouble() - lines.value(3).toDouble() - lines.value(4).toDouble());
        out() << QStringLiteral("  satır %1 %2: sipariş %3, teslim %4, açık %5\n")
                     .arg(lines.value(0).toInt())
                     .arg(printable(lines.value(1).toString()),
                          turkish.toString(lines.value(2).toDouble()),
                          turkish.toString(lines.value(3).toDouble()), turkish.toString(open));
    }
    return 0;
}

// Sets the client version expected for one user. The name is upper-cased as in the other user
// commands.
int setVersion(const CommandLine& line) {
    expectPositional(line, 2);
    const QString user = line.positional.at(0).trimmed().toUpper();
    // The second word must be a whole number of at least 1, or the given message is reported.
    const int version =
        line.positionalNumber(1, QStringLiteral("Sürüm 1 ya da daha büyük bir tam sayı olmalı"), 1);
    Database database(line.database);
    // The explicit existence check is needed because an UPDATE matching no row would succeed
    // silently.
    database.transaction([&](QSqlDatabase& db) {
        if (!scalar(db, QStringLiteral("SELECT 1 FROM kullanicilar WHERE adi = ?"), {user})
                 .isValid())
            throw Error(QStringLiteral("%1 adında bir kullanıcı yok").arg(user));
        Query(db, QStringLiteral("UPDATE kullanicilar SET surum = ? WHERE adi = ?"))
            .bind(version)
            .bind(user)
            .exec();
    });
    out()
        << QStringLiteral("%1 kullanıcısının beklenen istemci sürümü: %2\n").arg(user).arg(version);
    return 0;
}

// Reads the whole installer into memory. Without --sign, it is stored with empty manifest and
// signature, and the report says the program will not install it.
int setInstaller(const CommandLine& line) {
    expectPositional(line, 1);
    QFile file(line.positional.at(0));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1 okunamadı: %2").arg(file.fileName(), file.errorString()));
    const QByteArray bytes = file.readAll();
    const QString key = line.options.value(QStringLiteral("--sign"));
    QByteArray manifest, signature;
    int version = 0, days = 0;
    if (!key.isEmpty()) {
        // Presence is tested directly because the default of 0 passed to number() lies below its
        // minimum of 1.
        if (!line.options.contains(QStringLiteral("--version")))
            throw UsageError(
                QStringLiteral("İmzalı bir kurulum dosyası --version SURUM ister: "
                               "programlar yalnızca kendi sürümlerinden yenisini "
                               "kurar"));
        version = line.number(QStringLiteral("--version"), 0, 1, 1000000);
        // Validity defaults to 30 days, with a range of 1 to 3650. The expiry is the current UTC
        // time plus that many days.
        days = line.number(QStringLiteral("--valid-days"), 30, 1, 3650);
        manifest = installerManifest(QString::fromLatin1(kInstallerName), bytes, version,
                                     QDateTime::currentDateTimeUtc().addDays(days));
        // The manifest is what gets signed; it is built from the installer's name, bytes, version
        // and expiry.
        signature = signDetached(manifest, key);
    }
    // The file is read and any signing done before the database is opened.
    Database database(line.database);
    storeInstaller(database, bytes, manifest, signature);
    out() << QStringLiteral("Kurulum dosyası yüklendi: %1 bayt, %2\n")
                 .arg(bytes.size())
                 .arg(key.isEmpty() ? QStringLiteral("imzasız (program onu kurmaz)")
                                    : QStringLiteral("sürüm %1 için imzalı, %2 gün geçerli")
                                          .arg(version)
                                          .arg(days));
    return 0;
}

// A new key pair for signing installers; the program is given the public key.
int keygen(const CommandLine& line) {
    // This is the only command parse lets through without --db. An existing key path is never
    // overwritten; only that path is checked, not the .pub file.
    expectPositional(line, 1);
    const QString path = line.positional.at(0);
    if (QFile::exists(path))
        throw Error(QStringLiteral("%1 zaten var; üzerine yazılmaz").arg(path));
    // The returned public key text is printed for the administrator to hand to the program.
    const QString publicKey = makeSigningKey(path);
    out() << QStringLiteral(
                 "İmza anahtarı: %1 (gizli), açık anahtar: %1.pub\n"
                 "Programa verilecek açık anahtar: ZERDA_UPDATE_PUBLIC_KEY=%2\n")
                 .arg(path, publicKey);
    return 0;
}

// Shared by set-password and approve-request. Exactly one changed row is required; zero rows means
// no user of that name and raises an error inside the caller's transaction.
void setUserPassword(QSqlDatabase& db, const QString& user, const QString& hash) {
    Query q(db, QStringLiteral("UPDATE kullanicilar SET sifre_ozeti = ? WHERE adi = ?"));
    q.bind(hash).bind(user).exec();
    if (q.raw().numRowsAffected() != 1)
        throw Error(QStringLiteral("%1 adında bir kullanıcı yok").arg(user));
}

// The new password is read from standard input, so that it shows neither in the process list
// nor in the shell's history. Letters are stored upper-case, as the login box sends them.
int setPassword(const CommandLine& line) {
    expectPositional(line, 1);
    const QString user = line.positional.at(0).trimmed().toUpper();
    QTextStream in(stdin);
    // Only the first line of standard input is used. A trailing carriage return from Windows-style
    // input is removed so it does not become part of the password.
    QString password = in.readLine();
    if (password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    // A password of only spaces is refused, but the length check after it counts spaces: "   abc"
    // has length 6.
    if (password.trimmed().isEmpty())
        throw Error(QStringLiteral("Şifre boş olamaz (standart girdiden okunur)"));
    if (password.size() < kShortestPassword)
        throw Error(QStringLiteral("Şifre en az %1 karakter olmalı").arg(kShortestPassword));
    // The upper-cased password is hashed before the database is opened, matching what the login
    // box sends.
    const QString hash = hashPassword(password.toUpper());
    Database database(line.database);
    database.transaction([&](QSqlDatabase& db) { setUserPassword(db, user, hash); });
    out() << QStringLiteral("%1 kullanıcısının şifresi değiştirildi\n").arg(user);
    return 0;
}

// The database copied into an empty PostgreSQL one, checked table by table.
int copyTo(const CommandLine& line) {
    // The target PostgreSQL address gets the same password-in-address check as --db.
    expectPositional(line, 1);
    refusePasswordIn(line.positional.at(0));
    Database database(line.database);
    // Per-table results are printed only after copyToPostgres returns.
    const QList<CopiedTable> tables = copyToPostgres(database, line.positional.at(0));
    // A 64-bit total, so summed row counts of large tables do not overflow.
    qint64 rows = 0;
    for (const CopiedTable& t : tables) {
        out() << QStringLiteral("%1: %2 satır, %3 sayı sütununun toplamı tutuyor\n")
                     .arg(t.name)
                     .arg(t.rows)
                     .arg(t.checkedSums);
        rows += t.rows;
    }
    out() << QStringLiteral(
                 "Kopyalandı: %1 tablo, %2 satır; satır sayıları ve toplamlar iki "
                 "veritabanında aynı\n")
                 .arg(tables.size())
                 .arg(rows);
    return 0;
}

int backupCommand(const CommandLine& line) {
    expectPositional(line, 1);
    // The report text comes from backUp itself. Per the usage text, this also works while the
    // server is running.
    out() << backUp(line.database, line.positional.at(0)) << '\n';
    return 0;
}

int restoreCommand(const CommandLine& line) {
    expectPositional(line, 1);
    // Per the usage text, the target database is expected to be empty; the report text comes from
    // restore.
    out() << restore(line.database, line.positional.at(0)) << '\n';
    return 0;
}

// One outbox entry saved as an e-mail file the administrator can open or pass on.
int exportMail(const CommandLine& line) {
    expectPositional(line, 2);
    // The entry number is the first word; the second is the output file name.
    const int id = line.positionalNumber(0, QStringLiteral("Kayıt numarası bir sayı olmalı"));
    Database database(line.database);
    const QByteArray message = mailMessage(database.connection(), id);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an open,
    // short-write or commit failure leaves any existing file unchanged.
    QSaveFile file(line.positional.at(1));
    if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size() || !file.commit())
        throw Error(QStringLiteral("%1 yazılamadı: %2").arg(file.fileName(), file.errorString()));
    out()
        << QStringLiteral("%1 numaralı kayıt %2 dosyasına yazıldı\n").arg(id).arg(file.fileName());
    return 0;
}

// Gives a user the password wanted in a request of the outbox: the user who sent the request, or
// for a request from the web form the user it names.
int approveRequest(const CommandLine& line) {
    expectPositional(line, 1);
    const int id = line.positionalNumber(0, QStringLiteral("İstek numarası bir tam sayı olmalı"));
    Database database(line.database);
    QString user;
    // All checks and the password change happen in one transaction, so any refusal changes
    // nothing.
    database.transaction([&](QSqlDatabase& db) {
        const QVariant content =
            scalar(db, QStringLiteral("SELECT icerik FROM giden_kutusu WHERE id = ?"), {id});
        if (!content.isValid())
            throw Error(QStringLiteral("%1 numaralı bir istek yok").arg(id));
        // Content that is not a JSON object yields an empty object here instead of an exception,
        // and the hash check below then refuses it.
        const QJsonObject request = QJsonDocument::fromJson(content.toString().toUtf8()).object();
        const QString hash = request.value(QStringLiteral("sifre_ozeti")).toString();
        if (!isPasswordHash(hash))
            throw Error(QStringLiteral("%1 numaralı istekte istenen bir şifre yok").arg(id));
        // Only the hash is stored, so the length comes from the request's own field. A missing
        // field reads as 0 and is refused.
        if (request.value(QStringLiteral("sifre_uzunlugu")).toInt() < kShortestPassword)
            throw Error(QStringLiteral("%1 numaralı istekteki şifre en az %2 karakter değil; "
                                       "kullanıcıdan yeni bir istek isteyiniz")
                            .arg(id)
                            .arg(kShortestPassword));
        // The sending user in _kullanici is preferred. Otherwise the name typed in the web form is
        // trimmed and upper-cased, as the other user commands do.
        user = request.value(QStringLiteral("_kullanici")).toString();
        if (user.isEmpty())
            user = request.value(QStringLiteral("kullaniciadi")).toString().trimmed().toUpper();
        setUserPassword(db, user, hash);
    });
    out() << QStringLiteral("%1 numaralı istekteki şifre %2 kullanıcısına verildi\n")
                 .arg(id)
                 .arg(user);
    return 0;
}

// A renewed certificate, read on SIGHUP; a bad one is reported and the current one kept.
void reloadCertificate(HttpServer& server) {
    // Called only from the signal thread. Both outcomes, and the HTTP-only case, are logged rather
    // than thrown, so one bad certificate does not stop the server.
    if (!server.secure()) {
        logEvent(QStringLiteral("yeniden_yukleme"),
                 QStringLiteral("HTTPS kapalı; yeniden okunacak sertifika yok"));
        return;
    }
    try {
        server.reloadCertificate();
        logEvent(QStringLiteral("yeniden_yukleme"), QStringLiteral("sertifika yeniden okundu"));
    } catch (const Error& e) {
        logEvent(QStringLiteral("yeniden_yukleme_hatasi"),
                 QStringLiteral("%1; eski sertifika kullanılmaya devam ediyor").arg(e.message()));
    }
}

// Binds the server, runs it on this thread until stopped, and uses one helper thread for signals
// and one for the startup line.
int serve(const CommandLine& line) {
    expectPositional(line, 0);
    const QString address =
        line.options.value(QStringLiteral("--listen"), QStringLiteral("127.0.0.1"));
    // Port defaults to 9090 and may be 0 to 65535. The announcement prints server.port() rather
    // than this requested value.
    const int port = line.number(QStringLiteral("--port"), 9090, 0, 65535);

    // SIGTERM and SIGINT are taken by one thread that stops the server, and SIGHUP by the same
    // thread, which reads the certificate again; every other thread, the workers included, has
    // them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    // Blocked before the database, server or any thread is created, so every thread made later
    // inherits the mask. The signals can then reach the process only through sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Database database(line.database);
    MethodTable methods;
    // Every process on the database holds back the same guesser.
    PasswordAuthenticator authenticator(GuessPolicy{}, countsInDatabase(database));
    // Each password check event goes to the audit trail with user and address. Failed passwords
    // are also counted in the metrics.
    authenticator.onCheck = [&database](const QString& event, const QString& user,
                                        const QString& address) {
        if (event == QLatin1String("hatali_sifre"))
            ++metrics().failedLogins;
        audit(database, {event, user, address, QString()});
    };
    HttpServerOptions options;
    options.tlsCertificate = line.options.value(QStringLiteral("--tls-cert"));
    options.tlsKey = line.options.value(QStringLiteral("--tls-key"));
    for (const QString& proxy : line.options.value(QStringLiteral("--trusted-proxy"))
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts))
        options.trustedProxies << proxy.trimmed();
    options.connectionsPerAddress = line.number(QStringLiteral("--connections-per-address"),
                                                options.connectionsPerAddress, 1, 100000);
    options.workers = line.number(QStringLiteral("--workers"), options.workers, 1, 256);
    // Given addresses replace the defaults entirely; without the option, the defaults in
    // HttpServerOptions stay.
    if (line.options.contains(QStringLiteral("--metrics-from"))) {
        options.metricsFrom.clear();
        for (const QString& from : line.options.value(QStringLiteral("--metrics-from"))
                                       .split(QLatin1Char(','), Qt::SkipEmptyParts))
            options.metricsFrom << from.trimmed();
    }
    // Here, any value other than exactly "on" turns the request log off.
    options.requestLog = line.options.value(QStringLiteral("--request-log"),
                                            QStringLiteral("on")) == QLatin1String("on");
    // The default is the options' own deadline in whole seconds, and the accepted range is 1 to
    // 3600 seconds.
    options.requestDeadline = std::chrono::seconds(line.number(
        QStringLiteral("--request-deadline"),
        int(std::chrono::duration_cast<std::chrono::seconds>(options.requestDeadline).count()), 1,
        3600));
    HttpServer server(database, methods, authenticator, options);
    // Binding comes before the helper threads exist, so an exception from it leaves no thread to
    // join.
    server.bind(address, port);
    // A stop asked for before the server has begun accepting would be lost: it is repeated until
    // the serving loop has ended.
    std::atomic<bool> finished{false};
    // Reloads the certificate for each SIGHUP. The first other signal, or a sigwait failure, moves
    // it to the stop loop, which calls stop every 50 ms until run has returned.
    std::thread signalWaiter([&] {
        int signal = 0;
        // The finished test also ends this loop when the wake-up SIGTERM arrives after the server
        // has ended; the stop loop then does nothing.
        while (sigwait(&stopSignals, &signal) == 0 && signal == SIGHUP && !finished)
            reloadCertificate(server);
        while (!finished) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // The address is announced once calls are accepted.
    std::thread announcer([&] {
        // Polls every 5 ms. If the server ends before it ever runs, nothing is printed.
        while (!server.isRunning() && !finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (finished)
            return;
        out() << QStringLiteral(
                     "Zerda B2B uygulama sunucusu dinliyor: %4://%1:%2/ (veritabanı %3)\n")
                     .arg(address)
                     .arg(server.port())
                     .arg(displayedAddress(database.path()),
                          server.secure() ? QStringLiteral("https") : QStringLiteral("http"));
        out().flush();
    });
    // Blocks this thread until the server stops.
    server.run();
    // Set before waking the signal thread so that both helper loops see the end.
    finished = true;
    // Wakes the signal thread if it is still waiting: it waits for the signal in sigwait with the
    // signal blocked, so the signal wakes it and never ends it.
    // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread)
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    // Both threads capture server, database and finished by reference, so they must be joined
    // before those go out of scope.
    signalWaiter.join();
    announcer.join();
    out() << QStringLiteral("Sunucu durduruldu\n");
    return 0;
}

// What an administrator's command did, for the audit trail: the command and its values, without
// the database's address (which may hold a password).
QString commandDetail(const CommandLine& line) {
    // Positional words are recorded as typed. For example, "--db x.db set-version ali 3" is
    // recorded as "set-version ali 3", without the upper-casing done by the command.
    QStringList words{line.command};
    words << line.positional;
    for (auto it = line.options.cbegin(); it != line.options.cend(); ++it)
        if (it.key() != QLatin1String("--db"))
            words << it.key() << it.value();
    return words.join(QLatin1Char(' '));
}

// One entry in the dispatch table: the command name, its handler and whether a successful run is
// audited.
struct Command {
    const char* name;
    int (*run)(const CommandLine&);
    bool changes;  // recorded in the audit trail when it succeeds
};

// Looked up by exact name in runCommandLine. Only entries with the changes flag set are written to
// the audit trail.
constexpr Command kCommands[] = {
    {"init-demo", initDemo, true},
    {"bind-workstation", bindWorkstation, true},
    {"users", listUsers, false},
    {"outbox", listOutbox, false},
    {"copy-to", copyTo, false},
    {"backup", backupCommand, false},
    {"restore", restoreCommand, false},
    {"export-mail", exportMail, false},
    {"promotions", listPromotions, false},
    {"set-scrolling-text", setScrollingTextCommand, true},
    {"add-announcement", addAnnouncement, true},
    {"add-advert", addAdvert, true},
    {"remove-announcement", removeAnnouncement, true},
    {"remove-advert", removeAdvert, true},
    {"set-banner", setBannerCommand, true},
    {"clear-banner", clearBannerCommand, true},
    {"orders", listOrders, false},
    {"deliver", deliverOrder, true},
    {"balance-changes", listBalanceChanges, false},
    {"audit", listAudit, false},
    {"serve", serve, false},
    {"set-version", setVersion, true},
    {"set-installer", setInstaller, true},
    {"keygen", keygen, false},
    {"set-password", setPassword, true},
    {"approve-request", approveRequest, true},
};

}  // namespace

// Returns 0 on success, 1 for an Error and 2 for a usage error.
int runCommandLine(const QStringList& arguments) {
    try {
        const CommandLine line = parse(arguments);
        for (const Command& command : kCommands) {
            if (line.command != QLatin1String(command.name))
                continue;
            // A nonzero result is returned without an audit entry. The handlers shown here return
            // 0 or throw.
            const int result = command.run(line);
            if (result == 0 && command.changes) {
                // A new connection is opened for the audit entry. --db is always present here,
                // since parse exempts only keygen, which is not marked as changing.
                Database database(line.database);
                audit(database,
                      {QStringLiteral("yonetici"), QString(), QString(), commandDetail(line)},
                      AuditLog::TableOnly);
            }
            return result;
        }
        // Reached only after parse has succeeded. "foo" without --db therefore reports the missing
        // --db, not the unknown command.
        throw UsageError(QStringLiteral("Bilinmeyen komut: %1").arg(line.command));
    } catch (const UsageError& e) {
        // The usage text follows the message, and the exit status is 2.
        err() << e.message() << '\n' << kUsage;
        return 2;
    } catch (const Error& e) {
        // Non-usage failures print only the message, without the usage text.
        err() << QStringLiteral("Hata: ") << e.message() << '\n';
        return 1;
    }
}

}  // namespace zerda::appserver
