/*
 * Builds pasteboard errors, so each carries the same error domain.
 */
#include "Pasteboard.h"

namespace pinora::PasteboardError {

Error make(Code code, const QString& message)
{
    return Error{domain, code, message};
}

} // namespace pinora::PasteboardError
