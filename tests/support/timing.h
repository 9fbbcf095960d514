#pragma once

#include <QtGlobal>

// A time limit of a test, in ms, stretched for the slower builds: the sanitizer lane sets
// ZERDA_TEST_TIME_FACTOR, so a limit that catches a slow algorithm does not catch the sanitizers.
inline qint64 timeLimit(qint64 ms) {
    bool ok = false;
    const int factor = qEnvironmentVariableIntValue("ZERDA_TEST_TIME_FACTOR", &ok);
    return ok && factor > 1 ? ms * factor : ms;
}
