/*
 * Checks the marshalled form of the protocol records. Each record type is filled with distinct
 * values, copied with Kopyala, written with marshalJson and read back with unmarshal, and the
 * results are compared both as records and as text. The helpers walk records generically through
 * forEachField, so they work for any record type. Further tests pin the defaults given by
 * Create(), the type/id/fields envelope, references back to earlier ids, tolerance of unknown or
 * missing fields, and the ProtocolError raised for each kind of mismatch.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "protocol/marshal.h"
#include "protocol/records.h"

using namespace zerda;

namespace {

// Gives every field of a record a value of its own, so that a field lost or swapped shows.
template <class R>
R filled(int seed = 1) {
    // Starts from a default-constructed record, so fields of any type other than the four handled
    // below keep their defaults.
    R record;
    // n is raised before each field, so with seed 1 the first field sees 2: an int gets 14 and a
    // double 2.25. Later fields get larger values, so no two fields of one type share a value.
    int n = seed;
    record.forEachField([&](const char* name, auto& field) {
        using T = std::decay_t<decltype(field)>;
        ++n;
        // The text joins the field name, the counter and Turkish letters, so every string differs
        // and UTF-8 handling is exercised too.
        if constexpr (std::is_same_v<T, QString>)
            field = QStringLiteral("%1 değeri ğüşıöç İ %2").arg(QLatin1String(name)).arg(n);
        else if constexpr (std::is_same_v<T, int>)
            field = n * 7;
        else if constexpr (std::is_same_v<T, double>)
            field = n + 0.25;
        else if constexpr (std::is_same_v<T, bool>)
            field = true;
    });
    return record;
}

// Invalid JSON or a top level that is not an object gives an empty object here.
QJsonObject parse(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// Reads the raw text because QJsonObject keeps its keys sorted and so cannot show the order in
// which they were written.
QStringList fieldOrderInText(const QByteArray& json) {
    // Member names of "fields" in the order they were written.
    QStringList names;
    // 10 is the length of "fields":{ so the scan starts just after its opening brace, where depth
    // 0 means a direct member of fields.
    const int start = json.indexOf("\"fields\":{") + 10;
    int depth = 0;
    bool inString = false;
    QByteArray current;
    bool isKey = true;
    for (int i = start; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            // The escaped character is skipped and not added to current.
            if (c == '\\') {
                ++i;
                continue;
            }
            if (c == '"') {
                inString = false;
                // A string at depth 0 is a name only between a comma or the opening brace and the
                // next colon; string values at depth 0 have isKey false.
                if (depth == 0 && isKey)
                    names << QString::fromUtf8(current);
            } else {
                current += c;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            current.clear();
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // A closing bracket met at depth 0 belongs to fields itself, so the scan ends there.
            if (depth-- == 0)
                break;
        } else if (c == ':' && depth == 0) {
            isKey = false;
        } else if (c == ',' && depth == 0) {
            isKey = true;
        }
    }
    return names;
}

template <class R>
QStringList declaredFieldNames() {
    QStringList names;
    // Only the names are collected; the default values are ignored.
    R().forEachField([&](const char* name, const auto&) { names << QLatin1String(name); });
    return names;
}

template <class R>
void checkKopyalaAndRoundTrip(int expectedFields) {
    const R source = filled<R>();
    R copy;
    copy.Kopyala(source);
    // This holds only if marshalJson gives identical text, ids included, for equal records written
    // in separate calls.
    QCOMPARE(marshalJson(copy), marshalJson(source));
    QCOMPARE(copy, source);
    // Pinning the count makes any field added to or dropped from a record show up here.
    QCOMPARE(declaredFieldNames<R>().size(), expectedFields);
    const QByteArray json = marshalJson(source);
    // The written order must follow the order of forEachField.
    QCOMPARE(fieldOrderInText(json), declaredFieldNames<R>());
    const std::optional<R> back = unmarshal<R>(parse(json));
    QVERIFY(back.has_value());
    QCOMPARE(*back, source);
}

}  // namespace

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newSessionRecordHasItsDefaults() {
        const QJsonObject o = parse(marshalJson(TSonucBilgisi::Create()));
        // The type name carries its unit prefix, and the id is written as a number.
        QCOMPARE(o.value("type").toString(), QStringLiteral("baglantiu.TSonucBilgisi"));
        QVERIFY(o.value("id").isDouble());
        const QJsonObject f = o.value("fields").toObject();
        // All 20 declared fields are written, even those still at their defaults.
        QCOMPARE(f.size(), 20);
        QCOMPARE(f.value("FMusteriTipi").toInt(), 1);
        QCOMPARE(f.value("FVersion").toInt(), 1);
        QCOMPARE(f.value("FVarmi"), QJsonValue(false));
        QCOMPARE(f.value("FBILGISAYARID"), QJsonValue(QString()));
    }

    void stockRecordHasItsDefaults() {
        // Create() gives this record its own defaults: ADET as the unit and 20 for KDV.
        const QJsonObject f = parse(marshalJson(TMobilStok::Create())).value("fields").toObject();
        QCOMPARE(f.value("FBirim").toString(), QStringLiteral("ADET"));
        QCOMPARE(f.value("FKDV").toDouble(), 20.0);
        QCOMPARE(f.size(), 35);
    }

    // Each call also states how many fields the record declares.
    void copiesMarshalAlikeAndEveryRecordRoundTrips() {
        checkKopyalaAndRoundTrip<TSonucBilgisi>(20);
        checkKopyalaAndRoundTrip<TSiparisDipAyrinti>(8);
        checkKopyalaAndRoundTrip<TTusSonuclari>(6);
        checkKopyalaAndRoundTrip<TMobilCariBilgisi>(30);
        checkKopyalaAndRoundTrip<TMobilSepet>(53);
        checkKopyalaAndRoundTrip<TMobilStok>(35);
        // The screens have no copy operation of their own; they still travel both ways.
        const TAcilisEkran screen = filled<TAcilisEkran>();
        QCOMPARE(*unmarshal<TAcilisEkran>(parse(marshalJson(screen))), screen);
    }

    void kopyalaLeavesTheSourceAlone() {
        TSonucBilgisi source = filled<TSonucBilgisi>();
        const TSonucBilgisi before = source;
        TSonucBilgisi copy;
        copy.Kopyala(source);
        // A change to the copy after Kopyala must not reach the source, so the copy shares no
        // state with it.
        copy.setCARINO(999);
        QCOMPARE(source, before);
    }

    void screenHolderWithItsArray() {
        TAcilisEkranlariki holder;
        // Seeds 1 and 100 give the two elements different values, so a swap or a lost element
        // would show.
        holder.setEkranlar({filled<TAcilisEkran>(1), filled<TAcilisEkran>(100)});
        const QByteArray json = marshalJson(holder);
        const QJsonObject o = parse(json);
        const QJsonArray items = o.value("fields").toObject().value("FEkranlar").toArray();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).toObject().value("type").toString(),
                 QStringLiteral("mobilstokunit.TAcilisEkran"));
        // Ids are unique within the value.
        QVERIFY(items.at(0).toObject().value("id") != items.at(1).toObject().value("id"));
        // The elements are written as nested records, and decoding the whole object restores both
        // in order.
        QCOMPARE(*unmarshal<TAcilisEkranlariki>(o), holder);
    }

    // Each of the three forms of "no screens" must decode to an empty list rather than fail.
    void screenHolderWithoutScreens_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty array") << QByteArray(
            R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[]}})");
        QTest::newRow("null") << QByteArray(
            R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":null}})");
        QTest::newRow("missing") << QByteArray(
            R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{}})");
    }
    void screenHolderWithoutScreens() {
        QFETCH(QByteArray, json);
        const auto holder = unmarshal<TAcilisEkranlariki>(parse(json));
        QVERIFY(holder.has_value());
        QVERIFY(holder->Ekranlar().isEmpty());
    }

    // The second element is a "ref" to id 2 instead of a full object, so the decoder must resolve
    // it to the element already read in the same value.
    void objectMetAgainIsReadFromItsReference() {
        const QByteArray json =
            R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[
            {"type":"mobilstokunit.TAcilisEkran","id":2,"fields":{"FSiraNo":4,"FResim":"FFD8","FBaslik":"Kış","FArama":"#YENİ#"}},
            {"type":"mobilstokunit.TAcilisEkran","ref":2}]}})";
        const auto holder = unmarshal<TAcilisEkranlariki>(parse(json));
        QCOMPARE(holder->Ekranlar().size(), 2);
        QCOMPARE(holder->Ekranlar().at(1), holder->Ekranlar().at(0));
        QCOMPARE(holder->Ekranlar().at(1).Baslik(), QStringLiteral("Kış"));
    }

    void nullIsAnAbsentRecord() {
        // A JSON null gives an empty optional, not an error, and writing an empty optional gives
        // the text null.
        QVERIFY(!unmarshal<TSonucBilgisi>(QJsonValue(QJsonValue::Null)).has_value());
        QCOMPARE(marshal_null_text(), QByteArray("null"));
    }

    void extraFieldsAreIgnoredAndMissingOnesKeepDefaults() {
        // FYeniAlan is unknown and is skipped even though its value is an array; absent fields
        // keep their defaults, here 1 as after Create().
        const auto s = unmarshal<TSonucBilgisi>(parse(
            R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FADI":"DEMO","FYeniAlan":[1,2]}})"));
        QCOMPARE(s->ADI(), QStringLiteral("DEMO"));
        QCOMPARE(s->MusteriTipi(), 1);
        QCOMPARE(s->Version(), 1);
    }

    // Each row pairs bad input with the text the error message must contain, so the message names
    // the offending type, field or reference.
    void mismatchesAreRefused_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("other class")
            << QByteArray(R"({"type":"baglantiu.TTusSonuclari","id":1,"fields":{}})")
            << "baglantiu.TTusSonuclari";
        QTest::newRow("no unit") << QByteArray(R"({"type":"TSonucBilgisi","id":1,"fields":{}})")
                                 << "TSonucBilgisi";
        QTest::newRow("text for integer")
            << QByteArray(R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":"12"}})")
            << "FCARINO";
        // A fraction must be refused rather than truncated into the integer.
        QTest::newRow("fraction for integer")
            << QByteArray(R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FSirano":1.5}})")
            << "FSirano";
        // 4294967296 is 2^32, beyond int range, so it must be refused rather than wrapped.
        QTest::newRow("too large integer")
            << QByteArray(
                   R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FSirano":4294967296}})")
            << "FSirano";
        QTest::newRow("number for text")
            << QByteArray(R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FADI":5}})")
            << "FADI";
        QTest::newRow("text for Boolean")
            << QByteArray(R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FVarmi":"true"}})")
            << "FVarmi";
        // A missing fields member is an error, unlike a single missing field.
        QTest::newRow("no fields")
            << QByteArray(R"({"type":"baglantiu.TSonucBilgisi","id":1})") << "fields";
        QTest::newRow("not an object")
            << QByteArray(R"(["baglantiu.TSonucBilgisi"])") << "baglantiu.TSonucBilgisi";
        // No id 7 appears earlier in the value, so the reference cannot be resolved.
        QTest::newRow("unresolved reference")
            << QByteArray(R"({"type":"baglantiu.TSonucBilgisi","ref":7})") << "7";
    }
    void mismatchesAreRefused() {
        QFETCH(QByteArray, json);
        QFETCH(QString, mentions);
        // parse() only returns objects, so the array row is built here from the array instead.
        const QJsonValue value = QJsonDocument::fromJson(json).isArray()
                                     ? QJsonValue(QJsonDocument::fromJson(json).array())
                                     : QJsonValue(QJsonDocument::fromJson(json).object());
        try {
            unmarshal<TSonucBilgisi>(value);
            // Reached only when unmarshal returned without throwing.
            QFAIL("accepted");
        } catch (const ProtocolError& e) {
            // The message is printed if it lacks the expected text.
            QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
        }
    }

    void arrayFieldMustBeAnArray() {
        // An object where the array belongs is refused, and so is an array element of another
        // record type.
        QVERIFY_THROWS_EXCEPTION(
            ProtocolError,
            unmarshal<TAcilisEkranlariki>(parse(
                R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":{"a":1}}})")));
        QVERIFY_THROWS_EXCEPTION(
            ProtocolError,
            unmarshal<TAcilisEkranlariki>(parse(
                R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[{"type":"baglantiu.TSonucBilgisi","id":2,"fields":{}}]}})")));
    }

private:
    // Writes an empty optional through writeRecord to get the exact text of an absent record.
    static QByteArray marshal_null_text() {
        JsonWriter out;
        writeRecord(out, std::optional<TSonucBilgisi>());
        return out.text();
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
