#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vesk {

// Why an operation failed; callers mostly treat every kind alike, but tests
// and the command line tell them apart.
enum class ErrorKind {
    NotFound,
    CannotOpen,
    AtEndOfFile,
    NoFreeNumber,
    WriteFailed,
    BadBoard,
    BadArgument,
};

// A failure as a value: the kind, and a message for a person that names the
// file and, where it helps, the line.
struct Error {
    ErrorKind kind;
    std::string message;
};

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Error error) : m_state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<T>(m_state); }
    T &value() & { return std::get<T>(m_state); }
    T &&value() && { return std::get<T>(std::move(m_state)); }
    const Error &error() const { return std::get<Error>(m_state); }

private:
    std::variant<T, Error> m_state;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_ok(false) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return m_error; }

private:
    Error m_error{ErrorKind::BadArgument, {}};
    bool m_ok = true;
};

using Status = Result<void>;

} // namespace vesk
