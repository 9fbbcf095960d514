#include "common/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "common/beklesin.h"
#include "common/mesajgoster.h"
#include "server/calls.h"

namespace zerda {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    runReportingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

bool Application::installTurkishTranslations() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qt"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void Application::useTurkishFormats() {
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
}

void Application::installReporters() {
    setErrorReporter([](const QString& message) {
        RunOnUiThread([&] {
            QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                            QString(), QMessageBox::Ok, QApplication::activeWindow());
            box.setTextFormat(Qt::PlainText);
            box.setText(message);
            box.button(QMessageBox::Ok)->setText(QStringLiteral("Tamam"));
            box.exec();
        });
    });
    setConnectionMessageHandler([](const QString& text) {
        RunOnUiThread([&] { MesajGoster(text, MesajTipi::Hata, {Dugme::Tamam}, Dugme::Tamam); });
    });
}

}  // namespace zerda
