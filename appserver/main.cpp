/*
 * Hands the arguments, program name removed, to the command line and exits with its result.
 */
#include <QCoreApplication>

#include "appserver/cli.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    return zerda::appserver::runCommandLine(arguments);
}
