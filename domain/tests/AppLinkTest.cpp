/*
 * Pins down which URLs AppLink takes as copy links and how it writes them. One id, built from its
 * text through parseUuid(), serves all cases: the first test goes from link to URL and back, the
 * other two run tables of accepted and rejected texts.
 */
#include "AppLink.h"

#include "TestSupport.h"
#include "UuidText.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const QString idText = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
// Must stay below idText, since globals in one source file are initialised in order. The
// dereference needs idText to be a valid UUID.
const QUuid id = *parseUuid(idText);

} // namespace

TEST(AppLink, BuildsTheCopyUrlWithUpperCaseId)
{
    const AppLink link = AppLink::copy(id);
    EXPECT_EQ(link.urlText(), QStringLiteral("pinora://copy?id=") + idText);
    EXPECT_EQ(link.url().scheme(), u"pinora");
    EXPECT_EQ(link.url().host(), u"copy");
    EXPECT_TRUE(link.url().path().isEmpty());
    EXPECT_EQ(AppLink::fromUrl(link.urlText()), link);
}

TEST(AppLink, ParsesLinksWithExtrasAroundTheId)
{
    const QString lower = idText.toLower();
    // Port, path, user, fragment and other query items are ignored. The first id decides, so a
    // broken second one does no harm, and "%69d" decodes to "id".
    const QString accepted[] = {
        QStringLiteral("pinora://copy?x=1&id=") + lower,
        QStringLiteral("pinora://copy/some/path?id=") + idText,
        QStringLiteral("pinora://copy:8080?id=") + idText,
        QStringLiteral("pinora://copy?id=") + idText + QStringLiteral("&id=not-a-uuid"),
        QStringLiteral("pinora://copy?id=") + idText + QStringLiteral("#fragment"),
        QStringLiteral("pinora://user@copy?id=") + idText,
        QStringLiteral("pinora://copy?%69d=") + idText,
    };
    for (const QString& text : accepted) {
        const auto link = AppLink::fromUrl(text);
        // Stops the test here on failure, because the next line dereferences the link.
        ASSERT_TRUE(link) << text.toStdString();
        EXPECT_EQ(link->id, id) << text.toStdString();
    }
}

TEST(AppLink, RejectsForeignAndMalformedUrls)
{
    const QString rejected[] = {
        QStringLiteral("Pinora://copy?id=") + idText,
        QStringLiteral("PINORA://copy?id=") + idText,
        QStringLiteral("pinora://Copy?id=") + idText,
        QStringLiteral("pinora://COPY?id=") + idText,
        QStringLiteral("pinora://auth?id=") + idText,
        QStringLiteral("https://copy?id=") + idText,
        QStringLiteral("pinorax://copy?id=") + idText,
        QStringLiteral("pinora:copy?id=") + idText,
        QStringLiteral("pinora:///copy?id=") + idText,
        QStringLiteral("pinora://copy"),
        QStringLiteral("pinora://copy?"),
        QStringLiteral("pinora://copy?id="),
        QStringLiteral("pinora://copy?id"),
        QStringLiteral("pinora://copy?id=not-a-uuid"),
        QStringLiteral("pinora://copy?id={") + idText + QStringLiteral("}"),
        QStringLiteral("pinora://copy?id=not-a-uuid&id=") + idText,
        QStringLiteral("pinora://copy?ID=") + idText,
        QStringLiteral(" pinora://copy?id=") + idText,
        QString(),
    };
    for (const QString& text : rejected) {
        EXPECT_FALSE(AppLink::fromUrl(text)) << text.toStdString();
    }
}
