/*
 * Checks the support mails and the settings row that sends them. The first tests compare subject,
 * body and encoded mailto address with expected text. The SupportRow fixture then stands in for
 * mail program, clipboard and clock: the lookup waits at a gate, and timers are collected in a
 * list instead of running. A test thus decides whether a second click, or the end of the row,
 * comes before the lookup's answer or a timer's end. The last test also lets the row use its own
 * clock.
 */
#include "AppInfo.h"
#include "AwaitTask.h"
#include "Gate.h"
#include "L10n.h"
#include "SupportContactRow.h"
#include "SupportMail.h"
#include "TestSupport.h"

#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

// Also written out in the expected URL of the encoding test, so the two must change together.
const QString address = QStringLiteral("help@pinora.example");

TEST(SupportMailTest, EveryCharacterButTheUnreservedIsEncoded)
{
    struct Case {
        const char* text;
        const char* encoded;
    };
    // Text is encoded byte by byte as UTF-8, so one character may give several escapes: U+00B7
    // becomes %C2%B7. A space is %20 and never a plus, while a real plus becomes %2B, so a mail
    // program cannot mix the two up.
    const Case cases[] = {
        {"two words", "two%20words"},
        {"line\nbreak", "line%0Abreak"},
        {"& ? =", "%26%20%3F%20%3D"},
        {"a \u00B7 b", "a%20%C2%B7%20b"},
        {"caf\u00E9 \u65E5", "caf%C3%A9%20%E6%97%A5"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"100% #1 +x /y", "100%25%20%231%20%2Bx%20%2Fy"},
    };
    for (const Case& c : cases) {
        // The same text serves as subject and body, so each case checks both places.
        const SupportMailContent mail{QString::fromUtf8(c.text), QString::fromUtf8(c.text)};
        const std::optional<QUrl> url = mail.mailtoURL(address);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->toEncoded(), QByteArray("mailto:help@pinora.example?subject=") + c.encoded +
                                        "&body=" + c.encoded)
            << c.text;
        // The mail program reads back exactly what was written.
        const QUrlQuery query(*url);
        // Reading back catches escaping done twice: "100%25" has to come out as "100%".
        EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                  QString::fromUtf8(c.text));
    }
}

TEST(SupportMailTest, TheDiagnosticsLineNamesSystemProgramAndLocale)
{
    // Fixed values instead of those of the running machine, so the whole line can be compared with
    // a literal.
    const SupportMailContent::System system{QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
                                            QStringLiteral("Pinora"), QStringLiteral("1.2 (34)"),
                                            QStringLiteral("en_US")};
    EXPECT_EQ(SupportMailContent::diagnosticsLine(system),
              QStringLiteral("Linux \u00B7 Debian GNU/Linux 12 (bookworm) \u00B7 Pinora 1.2 (34) "
                             "\u00B7 en_US"));
}

TEST(SupportMailTest, TheDeletionRequestNamesTheAccountByAddressElseUid)
{
    // Here the line describes the machine running the test, so the expected ending is computed
    // rather than written out.
    const QString tail =
        QStringLiteral("\n\n---\n") + SupportMailContent::diagnosticsLine() + QLatin1Char('\n');
    const auto body = [&](const QString& identity) {
        return l10n::tr(QStringLiteral("settings.account.deleteRequest.mail.body %@"), identity) + tail;
    };
    const QString uid = QStringLiteral("uid-42");
    EXPECT_EQ(SupportMailContent::deletionRequest(QStringLiteral("ann@example.com"), uid).plainBody,
              body(QStringLiteral("ann@example.com")));
    EXPECT_EQ(SupportMailContent::deletionRequest(std::nullopt, uid).plainBody, body(uid));
    // An empty address counts as none. Otherwise the request would name no account at all.
    EXPECT_EQ(SupportMailContent::deletionRequest(QString(), uid).plainBody, body(uid));
    EXPECT_EQ(SupportMailContent::deletionRequest(std::nullopt, uid).subject,
              l10n::tr(QStringLiteral("settings.account.deleteRequest.mail.subject %@"),
                       AppInfo(nullptr).currentDisplayName()));
}

TEST(SupportMailTest, TheFeedbackMailLeavesRoomAboveTheDiagnostics)
{
    // Three line breaks come before the dashes, where the deletion request has two after its text,
    // since here the user still has to write the message.
    EXPECT_EQ(SupportMailContent::feedback().plainBody,
              QStringLiteral("\n\n\n---\n") + SupportMailContent::diagnosticsLine() +
                  QLatin1Char('\n'));
}

TEST(MailClientTest, WithoutXdgUtilsNoMailProgramIsRegistered)
{
    const QByteArray path = qgetenv("PATH");
    // PATH belongs to the whole process. It points to an empty directory just for the lookup and
    // is put back before the result is checked, so later tests find their programs.
    qputenv("PATH", makeTempDir(QStringLiteral("empty-path")).toUtf8());
    const std::optional<bool> registered = run(MailClient::desktop().isRegistered(), 10'000);
    qputenv("PATH", path);
    // An empty optional does not equal false, so the test passes on a real "no" and fails if no
    // answer came.
    EXPECT_EQ(registered, false);
}

// A row whose mail program, clipboard and clock the test plays.
class SupportRow : public ::testing::Test {
protected:
    // The services refer to the fixture's fields, so a row must not outlive the fixture. Tests
    // hold it in a local variable, which goes first.
    std::unique_ptr<SupportContactRow> makeRow()
    {
        SupportContactRow::Services services;
        services.mail.isRegistered = [this]() -> QCoro::Task<bool> {
            // Counted before the wait, so a lookup shows up even while the gate is closed. The
            // answer is read after the gate opens.
            ++lookups;
            auto waiting = lookup.wait();
            co_await waiting;
            co_return registered;
        };
        services.mail.open = [this](const QUrl& url) {
            opened << url;
            return openSucceeds;
        };
        services.copy = [this](const QString& text) {
            copies << text;
            return copySucceeds;
        };
        services.after = [this](std::chrono::milliseconds delay, QObject* context,
                                std::function<void()> body) {
            timers.append({delay, context, std::move(body)});
        };
        return std::make_unique<SupportContactRow>(SupportMailContent{"Hi", "There"}, address,
                                                   services);
    }

    // Follows the rule of a timer tied to a context object: once that object is gone, the body is
    // dropped. The index must exist, hence the size checks in the tests, and an entry stays in the
    // list after firing.
    void fire(int index)
    {
        if (timers[index].context)
            timers[index].body();
    }

    struct Timer {
        std::chrono::milliseconds delay;
        // Becomes null by itself when the row is destroyed, which a plain pointer would not.
        QPointer<QObject> context;
        std::function<void()> body;
    };
    Gate lookup;
    bool registered = true;
    bool openSucceeds = true;
    bool copySucceeds = true;
    int lookups = 0;
    QList<QUrl> opened;
    QStringList copies;
    QList<Timer> timers;
};

TEST_F(SupportRow, WithoutAMailProgramTheAlertShowsAndNothingIsOpened)
{
    registered = false;
    lookup.open();
    auto row = makeRow();
    row->open();
    // The lookup is a coroutine, so the alert may appear after open() has returned and has to be
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->showingNoMailAlert(); }));
    EXPECT_TRUE(opened.isEmpty());
    row->dismissAlert();
    EXPECT_FALSE(row->showingNoMailAlert());
}

TEST_F(SupportRow, AMailProgramGetsThePreparedMail)
{
    lookup.open();
    auto row = makeRow();
    row->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{*row->mail().mailtoURL(address)});
    EXPECT_FALSE(row->showingNoMailAlert());
}

TEST_F(SupportRow, AMailProgramThatCannotBeStartedShowsTheAlert)
{
    // A mail program is registered here, but starting it fails. The user ends up with the same
    // alert as when there is none.
    openSucceeds = false;
    lookup.open();
    auto row = makeRow();
    row->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->showingNoMailAlert(); }));
}

TEST_F(SupportRow, ADoubleClickOpensOneMail)
{
    auto row = makeRow();
    row->open();
    row->open();
    // Opened after both clicks, so the second one arrives while the first lookup is pending and
    // must be ignored.
    lookup.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }));
    // Gives a second mail the chance to appear before the counting.
    QCoreApplication::processEvents();
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(SupportRow, ClosingWhileLookingForTheMailProgramOpensNothing)
{
    auto row = makeRow();
    row->open();
    // Destroys the row with its lookup still waiting, so the answer arrives with nobody left to
    // act on it.
    row.reset();
    lookup.open();
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(SupportRow, TwoCopiesEndTheirConfirmationTwoSecondsAfterTheFirst)
{
    auto row = makeRow();
    row->copyAddress();
    row->copyAddress();
    EXPECT_EQ(copies, (QStringList{address, address}));
    EXPECT_TRUE(row->copied());
    ASSERT_EQ(timers.size(), 2);
    EXPECT_EQ(timers[0].delay, std::chrono::milliseconds(2000));
    // The second copy writes to the clipboard again but does not prolong the confirmation: the
    // first timer ends it, and the second finds nothing left to end.
    fire(0);
    EXPECT_FALSE(row->copied());
    fire(1);
    EXPECT_FALSE(row->copied());
}

TEST_F(SupportRow, AFailedCopyIsNotConfirmedButToldForTwoSeconds)
{
    copySucceeds = false;
    auto row = makeRow();
    row->copyAddress();
    EXPECT_FALSE(row->copied());
    EXPECT_TRUE(row->copyFailed());
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0].delay, std::chrono::milliseconds(2000));
    // The failure notice needs its own end after the same 2000 ms, or it would stay beside the
    // button.
    fire(0);
    EXPECT_FALSE(row->copyFailed());

    // A copy that takes after one that failed is confirmed alone.
    copySucceeds = true;
    row->copyAddress();
    EXPECT_TRUE(row->copied());
    EXPECT_FALSE(row->copyFailed());
}

TEST_F(SupportRow, AConfirmationEndingAfterTheRowWentTouchesNothing)
{
    // The row ties its confirmation's end to itself ...
    auto row = makeRow();
    row->copyAddress();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0].context.data(), row.get());
    row.reset();
    EXPECT_TRUE(timers[0].context.isNull());

    // ... and its own clock drops the end of a row that went: a later timer runs, the
    // row's never does (a run would touch freed memory).
    SupportContactRow::Services services;
    // The clock is left unset here, so the row uses its built-in one instead of the fixture's
    // list.
    services.copy = [](const QString&) { return true; };
    auto timed = std::make_unique<SupportContactRow>(SupportMailContent{"Hi", "There"}, address,
                                                     services);
    timed->copyAddress();
    ASSERT_TRUE(timed->copied());
    timed.reset();
    bool later = false;
    // Runs 50 ms beyond the confirmation's length and starts after it, so once this fires the
    // row's own timer would have been due.
    QTimer::singleShot(SupportContactRow::copiedDuration + std::chrono::milliseconds(50),
                       [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 10'000));
}

} // namespace
