/*
 * Classifies and describes a backend failure by the kind of error it holds.
 */
#include "BackendError.h"

#include "HttpTypes.h"

namespace pinora {

bool BackendError::isCancellation() const
{
    return other() && http::errors::isCancellation(*other());
}

QString BackendError::description() const
{
    if (auto* error = api())
        return error->errorDescription();
    if (auto* error = other())
        return error->message;
    // The other two kinds are ruled out above, so this pointer is set.
    return decoding()->description();
}

} // namespace pinora
