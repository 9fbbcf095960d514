#pragma once

#include "protocol/errors.h"

namespace zerda::appserver {

// Errors of a call, with the HTTP status they are answered with.
class CallError : public Error {
public:
    CallError(int status, const QString& message) : Error(message), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

}  // namespace zerda::appserver
