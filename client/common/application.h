#pragma once

#include <QApplication>
#include <functional>

namespace zerda {

// The program's application object: no error crosses the event loop. Whatever an event handler
// raises is caught here and shown through the default error report, with its message text.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows reported errors in a message box, and hands the installer the program's message box
    // as the sink for connection messages (the connection layer's setter); both show on the
    // user-interface thread.
    using ConnectionSinkInstaller =
        std::function<void(std::function<void(const QString& text)> sink)>;
    static void installReporters(const ConnectionSinkInstaller& installConnectionSink = {});
    // Qt's own texts (the file dialog, the edit boxes' menu, the standard buttons) in Turkish,
    // from the system's Qt translations; false when they are not installed.
    static bool installTurkishTranslations();
    // Numbers and dates the Turkish way ("1.234,56", "24.11.2026") whatever the machine's locale,
    // the same as in the server's texts and the documents.
    static void useTurkishFormats();
};

}  // namespace zerda
