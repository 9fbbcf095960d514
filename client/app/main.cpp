/*
 * Starts the client: a Qt application set to Turkish texts and formats, with the program's fonts
 * and visual style, then the main window, which logs in and runs its startup before the event loop
 * takes over.
 */
#include "app/mainwindow.h"
#include "common/application.h"
#include "common/resources.h"
#include "server/calls.h"

int main(int argc, char* argv[]) {
    // The embedded browser shares the windows' graphics contexts; this must precede the
    // application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    zerda::Application app(argc, argv);
    zerda::Application::setApplicationDisplayName(QStringLiteral("Zerda Otomotiv B2B"));
    zerda::Application::installReporters(&zerda::setConnectionMessageHandler);
    zerda::Application::installTurkishTranslations();
    zerda::Application::useTurkishFormats();
    zerda::registerProgramFonts();
    zerda::applyVisualStyle(QStringLiteral("Sapphire Kamri"));
    zerda::TForm1 window;
    window.loginAndStart();
    return app.exec();
}
