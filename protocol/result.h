#pragma once

#include <QString>
#include <utility>
#include <variant>

namespace zerda {

// Why an operation gave no value, in words for the user.
struct Failure {
    enum class Kind {
        Unreachable,  // the server could not be reached (or its certificate was refused)
        Server,       // the server refused the call; the message is its own
        Protocol,     // the answer could not be read
        Local,        // this machine failed (a file, a picture)
    };
    Kind kind = Kind::Local;
    QString message;
    int status = 0;  // the server's HTTP status, for Server
};

// A value or the failure that took its place: errors travel between layers as values, never as
// exceptions through the event loop.
template <class T>
class [[nodiscard]] Result {
public:
    // An empty result is a failure without words; results are made from a value or a failure.
    Result() : m_state(std::in_place_index<1>) {}
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_state); }
    const T& value() const { return std::get<0>(m_state); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    const Failure& failure() const { return std::get<1>(m_state); }

private:
    std::variant<T, Failure> m_state;
};

}  // namespace zerda
