/*
 * Keeps the fixed facts about each card type in one table, which every function here reads through
 * info.
 */
#include "ClipType.h"

namespace pinora {

namespace {

struct TypeInfo {
    const char16_t* raw;
    const char16_t* mime;
    bool copyAsPlainText;
    bool binary;
};

const TypeInfo& info(ClipType type)
{
    // Rows are found by the enum's numeric value, so they must stand in declaration order: color
    // is 4 and reads the fifth row.
    static constexpr TypeInfo table[] = {
        {u"text", u"text/plain", false, false},
        {u"link", u"text/uri-list", true, false},
        {u"richText", u"text/html", true, false},
        {u"image", u"image/png", false, true},
        {u"color", u"application/vnd.pinora.color", true, false},
        {u"other", u"application/octet-stream", false, true},
    };
    return table[static_cast<int>(type)];
}

} // namespace

QString rawValue(ClipType type)
{
    return QString::fromUtf16(info(type).raw);
}

std::optional<ClipType> clipTypeFromRawValue(QStringView raw)
{
    // A type left out of allClipTypes would never be recognised here, even with a row in the
    // table.
    for (ClipType type : allClipTypes()) {
        if (raw == QStringView(info(type).raw)) {
            return type;
        }
    }
    return std::nullopt;
}

QString canonicalMime(ClipType type)
{
    return QString::fromUtf16(info(type).mime);
}

bool supportsCopyAsPlainText(ClipType type)
{
    return info(type).copyAsPlainText;
}

bool hasBinaryContent(ClipType type)
{
    return info(type).binary;
}

} // namespace pinora
