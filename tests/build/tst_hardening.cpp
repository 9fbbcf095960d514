#include <QProcess>
#include <QtTest>

// The program and the server are built hardened: position-independent, relocations read-only
// after start, the stack guarded and the C library's checked functions in use, as readelf sees
// the binaries.
class TestHardening : public QObject {
    Q_OBJECT

    static QString readelf(const QStringList& arguments) {
        QProcess p;
        p.start(QStringLiteral("readelf"), arguments);
        p.waitForFinished(60000);
        return QString::fromLatin1(p.readAllStandardOutput());
    }

private Q_SLOTS:
    void binariesAreHardened_data() {
        QTest::addColumn<QString>("binary");
        QTest::newRow("zerda-appserver") << QStringLiteral(ZERDA_APPSERVER_PATH);
        QTest::newRow("zerda-b2b") << QStringLiteral(ZERDA_CLIENT_PATH);
    }
    void binariesAreHardened() {
        QFETCH(QString, binary);
        QVERIFY2(QFile::exists(binary), qPrintable(binary));
        const QString header = readelf({QStringLiteral("--file-header"), binary});
        QVERIFY2(header.contains(QStringLiteral("DYN (Position-Independent Executable")),
                 "not a position-independent executable");
        QVERIFY2(readelf({QStringLiteral("--program-headers"), binary})
                     .contains(QStringLiteral("GNU_RELRO")),
                 "no read-only relocations");
        const QString dynamic = readelf({QStringLiteral("--dynamic"), binary});
        QVERIFY2(dynamic.contains(QStringLiteral("BIND_NOW")), "relocations not bound at start");
        const QString symbols =
            readelf({QStringLiteral("--dyn-syms"), QStringLiteral("--wide"), binary});
        QVERIFY2(symbols.contains(QStringLiteral("__stack_chk_fail")), "no stack protector");
        // Fortified calls are named __<function>_chk (__memcpy_chk, __snprintf_chk, ...).
        QVERIFY2(QRegularExpression(QStringLiteral("\\b__\\w+_chk\\b")).match(symbols).hasMatch(),
                 "no checked C library functions");
    }
};

QTEST_GUILESS_MAIN(TestHardening)
#include "tst_hardening.moc"
