/*
 * Supplies the sample content for the onboarding's pictures: board colours, a guide link, six
 * cards and the badge for each kind of card. Cards carry their kind as a plain int, which
 * kindBadge() takes to find the symbol and tint. Nothing here depends on the user's own data.
 */
#include "OnboardingMock.h"

#include "BrandColors.h"

#include <QUrl>

#ifndef PINORA_WEB_GUIDE_URL
// Used only when the build defines no address. A replacement must also be a string literal,
// because QStringLiteral is applied to it.
#define PINORA_WEB_GUIDE_URL "https://pinora.app/guide"
#endif

namespace pinora {

QColor OnboardingMock::paper()
{
    // The dark variant is taken whatever the current appearance, as for the two board colours
    // below.
    return BrandColors::stickerPaper().dark;
}

QColor OnboardingMock::boardTop()
{
    return BrandColors::boardTop().dark;
}

QColor OnboardingMock::boardBottom()
{
    return BrandColors::boardBottom().dark;
}

QString OnboardingMock::linkAddress()
{
    return QStringLiteral(PINORA_WEB_GUIDE_URL);
}

QString OnboardingMock::linkHostAndPath()
{
    const QUrl url(linkAddress());
    // Leaves out scheme, port, query and fragment, so the card shows just host and path and
    // follows the address set at build time.
    return url.host() + url.path();
}

QVariantList OnboardingMock::menuBarCards()
{
    // bodyIsKey separates bodies to be looked up as translations from literal ones, such as the
    // colour value and the link text.
    const auto card = [](int number, Kind kind, const char* title, const QString& body,
                         bool bodyIsKey) {
        return QVariantMap{{QStringLiteral("number"), number},
                           {QStringLiteral("kind"), int(kind)},
                           {QStringLiteral("title"), QString::fromLatin1(title)},
                           {QStringLiteral("body"), body},
                           {QStringLiteral("bodyIsKey"), bodyIsKey}};
    };
    return {card(1, Text, "onboarding.mock.promptTitle",
                 QStringLiteral("onboarding.mock.promptBody"), true),
            card(2, Text, "onboarding.mock.replyTitle",
                 QStringLiteral("onboarding.mock.replyBody"), true),
            card(3, Colour, "onboarding.mock.brandColor", QStringLiteral("#2ACCFF"), false),
            card(4, Link, "onboarding.mock.linkTitle", linkHostAndPath(), false),
            card(5, RichText, "onboarding.mock.signatureTitle",
                 QStringLiteral("onboarding.mock.signatureBody"), true),
            card(6, Image, "", QString(), false)};
}

QVariantMap OnboardingMock::kindBadge(int kind)
{
    // The system colours of the dark appearance.
    struct Badge {
        const char* symbol;
        QColor tint;
    };
    // Indexed directly by the kind's number, so the rows must stay in the order of the Kind
    // values. Built once, on the first call.
    static const Badge badges[] = {
        {"text.alignleft", QColor(0x0A, 0x84, 0xFF)},  // blue
        {"link", QColor(0x5E, 0x5C, 0xE6)},            // indigo
        {"doc.richtext", QColor(0xBF, 0x5A, 0xF2)},    // purple
        {"photo", QColor(0xFF, 0x9F, 0x0A)},           // orange
        {"paintpalette", QColor(0xFF, 0x37, 0x5F)},    // pink
        {"square.dashed", QColor(0x98, 0x98, 0x9D)},   // gray
    };
    // Kinds come in as plain ints, so a value outside 0 to Other, such as -1, gets the badge of
    // Other instead of reading past the table.
    const Badge& badge = badges[kind >= 0 && kind <= Other ? kind : Other];
    return {{QStringLiteral("symbol"), QString::fromLatin1(badge.symbol)},
            {QStringLiteral("tint"), badge.tint}};
}

} // namespace pinora
