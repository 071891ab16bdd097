#pragma once

#include "APIError.h"
#include "Error.h"
#include "Result.h"
#include "StrictJson.h"

#include <variant>

namespace pinora {

// What a backend call can end with: the client's own APIError, or a failure it only
// passes on unchanged (loading, the token source, encoding, decoding of a good answer).
// The sync engine reduces the pass-through kinds to codes of its own.
class BackendError {
public:
    BackendError() = default;
    BackendError(APIError error) : m_value(std::move(error)) {}
    // A loading failure (http::errors domain) or any other error passed through.
    BackendError(Error error) : m_value(std::move(error)) {}
    BackendError(json::DecodeError error) : m_value(std::move(error)) {}

    const APIError* api() const { return std::get_if<APIError>(&m_value); }
    const Error* other() const { return std::get_if<Error>(&m_value); }
    const json::DecodeError* decoding() const { return std::get_if<json::DecodeError>(&m_value); }

    bool isCancellation() const;
    // The API error's code; empty for the pass-through kinds.
    QString apiCode() const { return api() ? api()->code : QString(); }
    QString description() const;

private:
    std::variant<APIError, Error, json::DecodeError> m_value;
};

template <typename T> using BackendResult = Result<T, BackendError>;

} // namespace pinora
