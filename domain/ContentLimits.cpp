#include "ContentLimits.h"

#include "TextHelpers.h"

namespace pinora::ContentLimits {

bool fits(QStringView text)
{
    // Each code unit takes at least one byte and at most three.
    if (text.size() > maxBytes) {
        return false;
    }
    return utf8Length(text) <= maxBytes;
}

} // namespace pinora::ContentLimits
