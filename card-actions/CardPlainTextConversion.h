#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace pinora {

class ClipCard;
class ModelContext;

// Turns a rich-text card, in place, into a text, link or colour card of its plain text.
namespace CardPlainTextConversion {

enum class Outcome { converted, alreadyPlain, notReady, noText, cardGone, failed };

// Whether the card's content is here (fetching it when it is not).
using ContentCheck = std::function<QCoro::Task<bool>()>;

// Makes sure the content is here, reads and reduces the HTML off the calling thread, then
// under the "write" lease re-reads the card and rewrites it apart from the window (see
// userWriteApart); `card` reads the new values once that save is announced. A card edited
// meanwhile is converted from its new content; a failed save leaves the store as it was.
// `context` must outlive the call.
QCoro::Task<Outcome> convert(std::shared_ptr<ClipCard> card, ModelContext& context,
                             ContentCheck contentIsHere);

} // namespace CardPlainTextConversion
} // namespace pinora
