/*
 * Sets up the program's application object. Every event delivery runs inside the error report.
 * Qt's Turkish translations are loaded, plus a small translator for the file dialog's missing
 * texts, and the default locale is made Turkish. installReporters sends the default error report,
 * and connection messages when an installer is given, into message boxes shown and waited for on
 * the user-interface thread.
 */
#include "common/application.h"

#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "common/beklesin.h"
#include "common/mesajgoster.h"

namespace zerda {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // An exception from a handler is reported and handled stays false, so Qt sees the event as
    // unhandled instead of unwinding through its loop.
    runReportingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

namespace {

// The few texts of Qt that its Turkish translation lacks: the file dialog's kinds of entry.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Returning false keeps Qt from skipping this translator as empty, since it loads no file.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        // Other contexts and unknown sources get an empty string, which lets Qt fall back to the
        // translators installed earlier.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const QHash<QByteArray, QString> texts = {
            {"Folder", QStringLiteral("Klasör")},     {"File Folder", QStringLiteral("Klasör")},
            {"Shortcut", QStringLiteral("Kısayol")},  {"Alias", QStringLiteral("Kısayol")},
            {"Drive", QStringLiteral("Sürücü")},      {"File", QStringLiteral("Dosya")},
            {"%1 File", QStringLiteral("%1 Dosyası")}};
        return texts.value(QByteArray(source));
    }
};

}  // namespace

bool Application::installTurkishTranslations() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qt"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The failed translator is deleted here, so nothing is installed and its parent does not
        // keep it.
        delete translator;
        return false;
    }
    // Asked first: the latest translator installed is.
    return QCoreApplication::installTranslator(translator) &&
           QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
}

void Application::useTurkishFormats() {
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
}

void Application::installReporters(const ConnectionSinkInstaller& installConnectionSink) {
    setErrorReporter([](const QString& message) {
        // The message is captured by reference, which holds because RunOnUiThread waits until the
        // box is closed.
        RunOnUiThread([&] {
            QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                            QString(), QMessageBox::Ok, QApplication::activeWindow());
            box.setTextFormat(Qt::PlainText);
            box.setText(message);
            box.button(QMessageBox::Ok)->setText(QStringLiteral("Tamam"));
            box.exec();
        });
    });
    if (installConnectionSink)
        installConnectionSink([](const QString& text) {
            RunOnUiThread([&] {
                MesajGoster(text, MessageKind::Error, {MessageButton::Ok}, MessageButton::Ok);
            });
        });
}

}  // namespace zerda
