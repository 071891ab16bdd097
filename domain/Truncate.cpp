/*
 * Returns text that fits as it is, and otherwise adds up whole clusters until the next one would
 * pass the byte budget.
 */
#include "Truncate.h"

#include "Graphemes.h"
#include "TextHelpers.h"

namespace pinora::Truncate {

QString utf8(QStringView text, qsizetype maxBytes)
{
    if (utf8Length(text) <= maxBytes) {
        return text.toString();
    }
    Graphemes graphemes(text);
    qsizetype end = 0;
    qsizetype bytes = 0;
    while (end < text.size()) {
        // `end` is 0 or an earlier result, hence a boundary as nextBoundary() requires.
        const qsizetype next = graphemes.nextBoundary(end);
        bytes += utf8Length(text.sliced(end, next - end));
        if (bytes > maxBytes) {
            break;
        }
        end = next;
    }
    return text.first(end).toString();
}

} // namespace pinora::Truncate
