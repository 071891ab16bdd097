#include "SyncSteps.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::e2e;

// A server that writes a control character raw inside a string, where JSON wants it escaped,
// still brings its cards here: the one whose title holds it, and the one after it on the
// same page. In a file of its own: the keychain lasts as long as the session's bus, and after
// another scenario's sign-in this one would start signed in to an account its servers never
// had.
TEST(Sync, CardsArriveFromAServerThatWritesControlCharactersRaw)
{
    SignInUser signIn;
    Session& user = signIn.user;
    auto& app = user.start();
    const SignedInHome home = startInSyncedFolder(signIn, app);
    ASSERT_TRUE(home.failure.isEmpty()) << home.failure.toStdString() << "\n"
                                        << app.log().join('\n').toStdString();
    const QString window = home.window;
    const std::optional<QJsonObject> pushed = pasteAndPush(signIn, app, window, "ours");
    ASSERT_TRUE(pushed) << app.log().join('\n').toStdString();

    signIn.backend.setRawControlCharactersInPages(true);
    const QByteArray tabbed = "its title has a tab";
    const QByteArray after = "after the tabbed one";
    QJsonObject withTab =
        anotherDevicesCard(*pushed, "text", "text/plain", "public.utf8-plain-text", tabbed);
    withTab.insert(QStringLiteral("title"), QStringLiteral("Two\tcolumns"));
    signIn.backend.seedClip(withTab);
    signIn.backend.seedClip(
        anotherDevicesCard(*pushed, "text", "text/plain", "public.utf8-plain-text", after));

    QStringList shown;
    ASSERT_TRUE(Session::waitUntil(
        [&] {
            syncOnce(user, app, window);
            shown = copiedByClicks(user, window, 3);
            return shown.contains(QString::fromLatin1(tabbed)) &&
                   shown.contains(QString::fromLatin1(after));
        },
        60000))
        << shown.join(" | ").toStdString() << "\n"
        << app.log().join('\n').toStdString();
    EXPECT_EQ(user.queryStore(QStringLiteral("SELECT title FROM ClipCard WHERE title LIKE 'Two%'")),
              QStringLiteral("Two\tcolumns"));
}
