#pragma once

#include <QString>
#include <functional>

namespace zerda {

// Runs a step on the user-interface thread and waits until it has run there (at once when called
// on that thread). An error the step raises is shown through the default error report.
void RunOnUiThread(const std::function<void()>& step);

// The one default error report: every error that no handler catches ends here with its text. The
// window layer installs a reporter that shows a message box; without one the text is logged.
using ErrorReporter = std::function<void(const QString& message)>;
void setErrorReporter(ErrorReporter reporter);
void reportError(const QString& message);
// Runs f and reports what it raises; returns whether it ran through.
bool runReportingErrors(const std::function<void()>& f);

// Ends the process at once with the exit code: nothing is saved, no further handler runs. Tests
// replace the terminator.
using ProcessTerminator = std::function<void(int exitCode)>;
void setProcessTerminator(ProcessTerminator terminator);
void terminateProcess(int exitCode);

}  // namespace zerda
