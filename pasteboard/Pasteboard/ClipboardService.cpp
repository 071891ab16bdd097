/*
 * Maps a card type to the type identifier its own content travels under, with generic data for
 * cards of type other; a stateless table.
 */
#include "ClipboardService.h"

#include "UniformType.h"

namespace pinora::ClipboardService {

QString defaultUTI(ClipType type)
{
    switch (type) {
    case ClipType::text:
    case ClipType::color:
        return TypeId::utf8PlainText;
    case ClipType::link:
        return TypeId::url;
    case ClipType::richText:
        return TypeId::html;
    case ClipType::image:
        return TypeId::png;
    case ClipType::other:
        break;
    }
    return TypeId::data;
}

} // namespace pinora::ClipboardService
