/*
 * Implements TServerMethods1Client. Each server method writes its arguments in order into a
 * RequestWriter, sends them through Connection::Call under the method's name, and reads the reply
 * values by position through the nested Results class. The ZERDA_CALL macros expand to those steps
 * and use the C++ method name itself as the server method name, so renaming a method changes what
 * is called on the server. execute looks up each method's reply kinds on its first call and caches
 * them in m_commands by name. Results throws ProtocolError whenever a reply value is not of the
 * kind the method reads.
 */
#include "server/proxim.h"

#include <QBuffer>
#include <cmath>

namespace zerda {

namespace {

// Overload resolution picks the writer call by the argument's declared type: int is written as
// integer, double as number, QString as string, and an optional record as a record.
void put(RequestWriter& w, int v) {
    w.integer(v);
}
void put(RequestWriter& w, double v) {
    w.number(v);
}
void put(RequestWriter& w, const QString& v) {
    w.string(v);
}
// record receives the optional itself, whether it holds a value or is empty.
template <class R>
void put(RequestWriter& w, const std::optional<R>& v) {
    w.record(v);
}

// The comma fold writes the arguments left to right, so the order in each ZERDA_CALL is the order
// on the wire; SepetSatirSil, for example, writes bilgi, then satirno, then aciklamam.
template <class... Args>
void fill(RequestWriter& w, const Args&... args) {
    (put(w, args), ...);
}

}  // namespace

// The values of one reply, read by position as the kinds the method returns.
class TServerMethods1Client::Results {
public:
    // The method name is kept only for the text of mismatch errors.
    Results(const char* method, std::vector<ReplyValue> values)
        : m_method(QLatin1String(method)), m_values(std::move(values)) {}

    // Integers arrive as JSON numbers: 42.0 passes, while 42.5, a string or null throws.
    qint64 int64(size_t i) const {
        const QJsonValue v = json(i);
        const double d = v.toDouble();
        if (!v.isDouble() || std::trunc(d) != d)
            mismatch(i, "tam sayı");
        return qint64(d);
    }
    int integer(size_t i) const {
        // The range check comes after int64, so 3000000000 throws instead of wrapping to a
        // negative int.
        const qint64 v = int64(i);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            mismatch(i, "32 bitlik tam sayı");
        return int(v);
    }
    bool boolean(size_t i) const {
        const QJsonValue v = json(i);
        if (!v.isBool())
            mismatch(i, "mantıksal değer");
        return v.toBool();
    }
    QString text(size_t i) const {
        const QJsonValue v = json(i);
        // A JSON null reads as an empty QString, not as an error.
        if (v.isNull())
            return {};
        if (!v.isString())
            mismatch(i, "metin");
        return v.toString();
    }
    template <class R>
    std::optional<R> record(size_t i) const {
        // The conversion and its errors are left to unmarshal, which also gets the method name.
        return unmarshal<R>(json(i), m_method);
    }
    // A null table is a table without columns and rows.
    DataTable table(size_t i) {
        // The table is moved out of m_values rather than copied; reading the same index again gets
        // whatever the move left behind.
        if (auto* t = std::get_if<DataTable>(&m_values.at(i)))
            return std::move(*t);
        // A null gives an empty table; any other simple value throws.
        if (json(i).isNull())
            return {};
        mismatch(i, "tablo");
    }
    std::unique_ptr<QIODevice> stream(size_t i) {
        // A null value still gives an open, empty buffer rather than no stream; ReadResultStream
        // then rejects it when the announced size is 0 or differs.
        auto buffer = std::make_unique<QBuffer>();
        if (auto* bytes = std::get_if<QByteArray>(&m_values.at(i)))
            buffer->setData(*bytes);  // shared, not copied
        else if (!json(i).isNull())
            mismatch(i, "akış");
        // The buffer is opened before it is returned, so ReadResultStream's isOpen check and seek
        // pass.
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }

private:
    QJsonValue json(size_t i) const {
        // Only a simple JSON value passes; a table or byte value at a position read as simple
        // throws.
        if (const auto* v = std::get_if<QJsonValue>(&m_values.at(i)))
            return *v;
        mismatch(i, "basit değer");
    }
    [[noreturn]] void mismatch(size_t i, const char* wanted) const {
        // Positions are reported one-based: index 0 appears as value 1.
        throw ProtocolError(QStringLiteral("%1: yanıtın %2. değeri %3 olmalı")
                                .arg(m_method)
                                .arg(i + 1)
                                .arg(QLatin1String(wanted)));
    }

    QString m_method;
    // Each entry is a QJsonValue, a DataTable or a QByteArray, the three alternatives the get_if
    // calls test.
    std::vector<ReplyValue> m_values;
};

TServerMethods1Client::TServerMethods1Client(Connection& connection) : m_connection(connection) {}

TServerMethods1Client::Results TServerMethods1Client::execute(const char* method,
                                                              RequestWriter& params) {
    const QString name = QLatin1String(method);
    // The first call of a method looks it up with findServerMethod and stores its reply kinds;
    // later calls by the same name reuse the cached entry.
    auto it = m_commands.find(name);
    if (it == m_commands.end()) {
        Command command;
        command.method = findServerMethod(name);
        Q_ASSERT(command.method);
        command.replyKinds = command.method->replyKinds();
        it = m_commands.insert(name, command);
    }
    // Call throws ServerError or ConnectionError before any decoding, so an error reply never
    // reaches Results.
    std::string reply = m_connection.Call(name, params.finish());
    return Results(method, decodeReplyInPlace(reply, it->replyKinds));
}

// Declares request and results in the calling method's scope, so each method body holds one
// expansion; #Method turns the method token into the server name string.
#define ZERDA_CALL(Method, ...) \
    RequestWriter request;      \
    fill(request, __VA_ARGS__); \
    Results results = execute(#Method, request)

// For methods without arguments: the untouched writer is finished as it is and sent.
#define ZERDA_CALL0(Method) \
    RequestWriter request;  \
    Results results = execute(#Method, request)

// Session and identity

std::optional<TSonucBilgisi> TServerMethods1Client::BuyukGetir(const QString& idsi) {
    ZERDA_CALL(BuyukGetir, idsi);
    // The record is read from the first reply value.
    return results.record<TSonucBilgisi>(0);
}

int TServerMethods1Client::FailedLoginCount() {
    // With no arguments, the count is read from the first reply value and must fit in an int.
    ZERDA_CALL0(FailedLoginCount);
    return results.integer(0);
}

std::optional<TMobilCariBilgisi> TServerMethods1Client::MobilCariBilgisiGetir(
    int sirano, const QString& _idsi) {
    ZERDA_CALL(MobilCariBilgisiGetir, sirano, _idsi);
    return results.record<TMobilCariBilgisi>(0);
}

int TServerMethods1Client::MailGonserCari(const QString& idsi, const QString& baslik,
                                          const QString& firmaadi, const QString& adres1,
                                          const QString& adres2, const QString& ilce,
                                          const QString& sehir, const QString& telefon,
                                          const QString& fax, const QString& vd, const QString& vn,
                                          const QString& yetkili, const QString& kullaniciadi,
                                          const QString& sifre, const QString& mail,
                                          const QString& kargoambar) {
    // Sixteen strings go in exactly this order; the server reads them by position, not by name.
    ZERDA_CALL(MailGonserCari, idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax,
               vd, vn, yetkili, kullaniciadi, sifre, mail, kargoambar);
    return results.integer(0);
}

int TServerMethods1Client::MailGonserCariNormal(
    const QString& idsi, const QString& baslik, const QString& firmaadi, const QString& adres1,
    const QString& adres2, const QString& ilce, const QString& sehir, const QString& telefon,
    const QString& fax, const QString& vd, const QString& vn, const QString& yetkili,
    const QString& kullaniciadi, const QString& sifre, const QString& mail,
    const QString& kargoambar, const QString& konu) {
    ZERDA_CALL(MailGonserCariNormal, idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon,
               fax, vd, vn, yetkili, kullaniciadi, sifre, mail, kargoambar, konu);
    // The same sixteen strings as MailGonserCari, with konu appended as the seventeenth.
    return results.integer(0);
}

TableReader TServerMethods1Client::BalonGetir(std::optional<TSonucBilgisi> bil) {
    ZERDA_CALL(BalonGetir, bil);
    // The table from the reply is moved into the TableReader.
    return TableReader(results.table(0));
}

// Catalogue

DataPacket TServerMethods1Client::StokAraGetir(const QString& kod,
                                               std::optional<TSonucBilgisi> bilgi) {
    ZERDA_CALL(StokAraGetir, kod, bilgi);
    // DataPacket methods return the table itself instead of wrapping it in a reader.
    return results.table(0);
}

int TServerMethods1Client::StokAraSay(const QString& kod, std::optional<TSonucBilgisi> bilgi) {
    ZERDA_CALL(StokAraSay, kod, bilgi);
    return results.integer(0);
}

std::unique_ptr<QIODevice> TServerMethods1Client::ResimVer5(int stokno, qint64& boy) {
    ZERDA_CALL(ResimVer5, stokno);
    // Stream methods read the size from value 0 before the stream from value 1, so a size of the
    // wrong kind throws before any buffer is made; the size later feeds ReadResultStream's length
    // check.
    boy = results.int64(0);
    return results.stream(1);
}

DataPacket TServerMethods1Client::YenilerVer2(int carino) {
    ZERDA_CALL(YenilerVer2, carino);
    return results.table(0);
}

DataPacket TServerMethods1Client::KampanyaliVer2(int cario, int satici) {
    ZERDA_CALL(KampanyaliVer2, cario, satici);
    return results.table(0);
}

// Basket and ordering

DataPacket TServerMethods1Client::SepetVer2(int carino) {
    ZERDA_CALL(SepetVer2, carino);
    return results.table(0);
}

int TServerMethods1Client::SepetEkle2(std::optional<TSonucBilgisi> bilgim, int carino, int stokno,
                                      const QString& barkod, const QString& stokadi, double miktar,
                                      double kdv, double fiyat, double ind1, int verenid, int k,
                                      double ind2, double ind3, double ind4) {
    // The argument types decide the wire kinds: miktar and the ind values go as numbers, carino,
    // stokno, verenid and k as integers.
    ZERDA_CALL(SepetEkle2, bilgim, carino, stokno, barkod, stokadi, miktar, kdv, fiyat, ind1,
               verenid, k, ind2, ind3, ind4);
    return results.integer(0);
}

int TServerMethods1Client::SepetGuncelle2(std::optional<TSonucBilgisi> bilgim, int carino,
                                          int stokno, const QString& barkod, const QString& stokadi,
                                          double miktar, double kdv, double fiyat, double ind1,
                                          int verenid, int _sepetsirano, double ind2, double ind3,
                                          double ind4) {
    // The same sequence as SepetEkle2, with _sepetsirano in the position of k.
    ZERDA_CALL(SepetGuncelle2, bilgim, carino, stokno, barkod, stokadi, miktar, kdv, fiyat, ind1,
               verenid, _sepetsirano, ind2, ind3, ind4);
    return results.integer(0);
}

int TServerMethods1Client::SepetSatirSil(std::optional<TSonucBilgisi> bilgi, int satirno,
                                         const QString& aciklamam) {
    ZERDA_CALL(SepetSatirSil, bilgi, satirno, aciklamam);
    return results.integer(0);
}

int TServerMethods1Client::SepetHepsiniSil(std::optional<TSonucBilgisi> bilgi) {
    ZERDA_CALL(SepetHepsiniSil, bilgi);
    return results.integer(0);
}

void TServerMethods1Client::SepetSecimGuncelle(int sirano, int secim) {
    ZERDA_CALL(SepetSecimGuncelle, sirano, secim);
    // The reply is still decoded and kind-checked, even though no value is read from it.
    Q_UNUSED(results);
}

TableReader TServerMethods1Client::TeslimVer() {
    ZERDA_CALL0(TeslimVer);
    return TableReader(results.table(0));
}

TableReader TServerMethods1Client::KargoVer() {
    ZERDA_CALL0(KargoVer);
    return TableReader(results.table(0));
}

TableReader TServerMethods1Client::KargolarVer(int gn) {
    ZERDA_CALL(KargolarVer, gn);
    return TableReader(results.table(0));
}

bool TServerMethods1Client::SiparisKaydet(std::optional<TSonucBilgisi> BB, int _carino, int _teslim,
                                          int _kargo, const QString& _aciklama, int _verenid,
                                          int _kargoyeni) {
    ZERDA_CALL(SiparisKaydet, BB, _carino, _teslim, _kargo, _aciklama, _verenid, _kargoyeni);
    // Only a JSON true or false is accepted; a 0 or 1 in the reply throws.
    return results.boolean(0);
}

QString TServerMethods1Client::CariVadeGunGecmismiBul(int carino) {
    ZERDA_CALL(CariVadeGunGecmismiBul, carino);
    // A null reply value comes back as an empty string.
    return results.text(0);
}

// Orders and account

TableReader TServerMethods1Client::OncekiSiparisler(int carino) {
    ZERDA_CALL(OncekiSiparisler, carino);
    return TableReader(results.table(0));
}

TableReader TServerMethods1Client::SiparisAyrintisi2(int carino, int idnosu) {
    ZERDA_CALL(SiparisAyrintisi2, carino, idnosu);
    return TableReader(results.table(0));
}

std::optional<TSiparisDipAyrinti> TServerMethods1Client::SiparisAytintisiDip(int carino,
                                                                             int siranosu) {
    ZERDA_CALL(SiparisAytintisiDip, carino, siranosu);
    return results.record<TSiparisDipAyrinti>(0);
}

TableReader TServerMethods1Client::TumSiparislerVer(int carino, int stokno) {
    ZERDA_CALL(TumSiparislerVer, carino, stokno);
    return TableReader(results.table(0));
}

TableReader TServerMethods1Client::BakiyelerVer2(int carino) {
    ZERDA_CALL(BakiyelerVer2, carino);
    return TableReader(results.table(0));
}

int TServerMethods1Client::BakiyeDuzenle(std::optional<TSonucBilgisi> k, int stokno,
                                         int sepetsirano, int siparissirano, double Adet,
                                         double Bakiye, const QString& barkod) {
    // BakiyeDegistir sends the same argument list; the two calls differ only in the method name.
    ZERDA_CALL(BakiyeDuzenle, k, stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod);
    return results.integer(0);
}

int TServerMethods1Client::BakiyeDegistir(std::optional<TSonucBilgisi> k, int stokno,
                                          int sepetsirano, int siparissirano, double Adet,
                                          double Bakiye, const QString& barkod) {
    ZERDA_CALL(BakiyeDegistir, k, stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod);
    return results.integer(0);
}

int TServerMethods1Client::BakiyeFiyatDegistir(std::optional<TSonucBilgisi> k, int stokno,
                                               int sepetsirano, int siparissirano, double Adet,
                                               double Bakiye, const QString& barkod, double fiyat,
                                               double ind) {
    // The same leading arguments as BakiyeDuzenle, followed by fiyat and ind as numbers.
    ZERDA_CALL(BakiyeFiyatDegistir, k, stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod,
               fiyat, ind);
    return results.integer(0);
}

TableReader TServerMethods1Client::CariEkstreVer(int carino) {
    ZERDA_CALL(CariEkstreVer, carino);
    return TableReader(results.table(0));
}

TableReader TServerMethods1Client::FaturaGetir(int carino, int idnosu) {
    ZERDA_CALL(FaturaGetir, carino, idnosu);
    return TableReader(results.table(0));
}

TableReader TServerMethods1Client::FaturaAltGetir(int idnosu) {
    ZERDA_CALL(FaturaAltGetir, idnosu);
    return TableReader(results.table(0));
}

TableReader TServerMethods1Client::Tahsilat(int idnosu) {
    ZERDA_CALL(Tahsilat, idnosu);
    return TableReader(results.table(0));
}

int TServerMethods1Client::SanalposSiranoVer(int idnosu) {
    ZERDA_CALL(SanalposSiranoVer, idnosu);
    // The number read here is a separate call's result, not a parameter of SAnalPosPdfVer.
    return results.integer(0);
}

std::unique_ptr<QIODevice> TServerMethods1Client::SAnalPosPdfVer(int sirano, qint64& boy) {
    ZERDA_CALL(SAnalPosPdfVer, sirano);
    boy = results.int64(0);
    return results.stream(1);
}

QString TServerMethods1Client::CariDurumVer(int carino) {
    ZERDA_CALL(CariDurumVer, carino);
    return results.text(0);
}

QString TServerMethods1Client::PaymentPageLink(int carino) {
    ZERDA_CALL(PaymentPageLink, carino);
    return results.text(0);
}

// Salesperson console

TableReader TServerMethods1Client::CariAra(std::optional<TSonucBilgisi> bil,
                                           const QString& aranan) {
    ZERDA_CALL(CariAra, bil, aranan);
    return TableReader(results.table(0));
}

TableReader TServerMethods1Client::CariSepetVer(std::optional<TSonucBilgisi> bil, int n) {
    ZERDA_CALL(CariSepetVer, bil, n);
    return TableReader(results.table(0));
}

int TServerMethods1Client::SepetSayisi(std::optional<TSonucBilgisi> bil) {
    ZERDA_CALL(SepetSayisi, bil);
    return results.integer(0);
}

std::optional<TTusSonuclari> TServerMethods1Client::TusSonuclariVer(
    std::optional<TSonucBilgisi> bil) {
    ZERDA_CALL(TusSonuclariVer, bil);
    return results.record<TTusSonuclari>(0);
}

std::unique_ptr<QIODevice> TServerMethods1Client::RaporGetir(int raporno, int bolum, int idno,
                                                             int carino, const QString& saticiadi,
                                                             double tarih1, double tarih2,
                                                             qint64& size) {
    // The dates travel as doubles, written as numbers, in the order tarih1, then tarih2.
    ZERDA_CALL(RaporGetir, raporno, bolum, idno, carino, saticiadi, tarih1, tarih2);
    // As with every stream method, the size is read from value 0 and the stream from value 1.
    size = results.int64(0);
    return results.stream(1);
}

TableReader TServerMethods1Client::RaporAlinanSiparisler(std::optional<TSonucBilgisi> bilgi,
                                                         double tarih1, double tarih2) {
    // The request is the record followed by the two dates as numbers; the reply's first value is
    // the table.
    ZERDA_CALL(RaporAlinanSiparisler, bilgi, tarih1, tarih2);
    return TableReader(results.table(0));
}

TableReader TServerMethods1Client::RaporEnCokSatilanStoklar(std::optional<TSonucBilgisi> bilgi,
                                                            double tarih1, double tarih2) {
    ZERDA_CALL(RaporEnCokSatilanStoklar, bilgi, tarih1, tarih2);
    return TableReader(results.table(0));
}

// Announcements and promotions

QString TServerMethods1Client::KayanYaziGetir() {
    ZERDA_CALL0(KayanYaziGetir);
    return results.text(0);
}

std::optional<TAcilisEkranlariki> TServerMethods1Client::AcilisEkranlarVer2() {
    ZERDA_CALL0(AcilisEkranlarVer2);
    // The record is read from the first reply value of an argument-free call.
    return results.record<TAcilisEkranlariki>(0);
}

std::unique_ptr<QIODevice> TServerMethods1Client::BannerResimVer(qint64& size) {
    ZERDA_CALL0(BannerResimVer);
    // The three banner calls share this shape and differ only in the server method name.
    size = results.int64(0);
    return results.stream(1);
}

std::unique_ptr<QIODevice> TServerMethods1Client::BannerResimVer2(qint64& size) {
    ZERDA_CALL0(BannerResimVer2);
    size = results.int64(0);
    return results.stream(1);
}

std::unique_ptr<QIODevice> TServerMethods1Client::BannerResimVer3(qint64& size) {
    ZERDA_CALL0(BannerResimVer3);
    size = results.int64(0);
    return results.stream(1);
}

int TServerMethods1Client::AcilisReklamAdet() {
    ZERDA_CALL0(AcilisReklamAdet);
    // The count must fit in an int.
    return results.integer(0);
}

std::optional<TAcilisEkran> TServerMethods1Client::AcilisREklamVer(int sira) {
    ZERDA_CALL(AcilisREklamVer, sira);
    // sira is the only argument; the record comes from the first reply value.
    return results.record<TAcilisEkran>(0);
}

}  // namespace zerda
