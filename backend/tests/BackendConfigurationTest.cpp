/*
 * Checks two table-driven rules: how the device identifier is chosen from two defaults suites, and
 * which texts are accepted as the backend's base URL. The identifier cases run on new in-memory
 * suites, so nothing stored by one case reaches the next. Each of them asks twice, since the first
 * call may write to the suites.
 */
#include "BackendConfiguration.h"
#include "MemoryDefaultsSuite.h"
#include "TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pinora;
using BackendConfiguration::deviceIDKey;

TEST(DeviceIdentity, StoredIdentifiersWinInOrderAndSpreadToBothSuites)
{
    struct Case {
        std::optional<QString> appGroup;
        std::optional<QString> standard;
        std::optional<QString> expected; // nothing: a new identifier
    };
    const QString a = QStringLiteral("ios-AAAA");
    const QString b = QStringLiteral("ios-BBBB");
    // The app group's value goes before the standard one, and an empty string counts as absent. So
    // ios-AAAA wins over ios-BBBB, but an empty app group entry lets ios-BBBB through and is then
    // replaced by it.
    const Case cases[] = {
        {a, b, a},
        {std::nullopt, b, b},
        {QString(), b, b},
        {QString(), QString(), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        MemoryDefaultsSuite appGroup;
        MemoryDefaultsSuite standard;
        if (c.appGroup)
            appGroup.setString(deviceIDKey, *c.appGroup);
        if (c.standard)
            standard.setString(deviceIDKey, *c.standard);
        const QString id = BackendConfiguration::deviceID(appGroup, standard);
        if (c.expected) {
            EXPECT_EQ(id, *c.expected);
        } else {
            static const QRegularExpression fresh(QStringLiteral(
                "^ios-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
            EXPECT_TRUE(fresh.match(id).hasMatch()) << id.toStdString();
        }
        EXPECT_EQ(appGroup.string(deviceIDKey), id);
        // The app group's own entry is never rewritten, so the standard suite keeps a
        // differing value in that case.
        EXPECT_EQ(standard.string(deviceIDKey),
                  c.appGroup && !c.appGroup->isEmpty() ? c.standard : id);
        // A second call has to find the stored value; without the write, the cases with no
        // identifier would get a new one each time.
        EXPECT_EQ(BackendConfiguration::deviceID(appGroup, standard), id);
    }
}

TEST(BackendBaseURL, OnlyHttpsOrLoopbackHttpIsUsable)
{
    struct Case {
        const char* text;
        const char* expected; // nullptr: refused
    };
    // An accepted address loses its trailing slash, so paths can be appended to it. Plain http
    // passes for the loopback hosts only, and a query is refused even with https.
    const Case cases[] = {
        {"https://api.example.com", "https://api.example.com"},
        {"https://api.example.com/", "https://api.example.com"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:9", "http://localhost:9"},
        {"http://api.example.com", nullptr},
        {"https://api.example.com?x=1", nullptr},
        {"ftp://api.example.com", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto url = BackendConfiguration::parseBaseURL(QString::fromLatin1(c.text));
        if (c.expected)
            EXPECT_EQ(url, QUrl(QString::fromLatin1(c.expected))) << c.text;
        else
            EXPECT_FALSE(url) << c.text;
    }
}
