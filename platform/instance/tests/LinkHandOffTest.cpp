/*
 * Checks where LinkHandOff::open sends a link: to a primary in this process, to a newly started
 * program, or nowhere. FakeProgram is a shell script in a temporary directory that leaves its
 * argument in a file, so received shows whether it ran and with what. An outcome can come before
 * its effect, so the tests then wait for the signal or the file.
 */
#include "LinkHandOff.h"

#include "AwaitTask.h"
#include "DBusAppInstance.h"

#include <QDBusConnection>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const QString handOffService = QStringLiteral("com.brackwell.Pinora.HandOffTest");
const QString cardLink = QStringLiteral("pinora://copy?id=6F9619FF-8B86-D011-B42D-00C04FC964FF");

// A stand-in for Pinora that writes the link it was started with into "got".
class FakeProgram {
public:
    FakeProgram()
    {
        QFile script(path());
        script.open(QIODevice::WriteOnly);
        // The link goes into got.tmp, which is renamed once complete, so received finds either the
        // whole link or no file. printf '%s' adds no line break, which keeps the bytes equal to
        // the link.
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/got.tmp\" && mv \"$(dirname \"$0\")/got.tmp\" \"$(dirname \"$0\")/got\"\n");
        // Closing writes out the buffered text, so the script is complete before it can be run.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return m_dir.filePath(QStringLiteral("pinora")); }
    QByteArray received() const
    {
        QFile got(m_dir.filePath(QStringLiteral("got")));
        return got.open(QIODevice::ReadOnly) ? got.readAll() : QByteArray();
    }

private:
    // The directory is removed with this object, so a FakeProgram has to live until its script has
    // finished.
    QTemporaryDir m_dir;
};

} // namespace

TEST(LinkHandOff, TheRunningInstanceTakesTheLinkAndNothingIsStarted)
{
    DBusAppInstance running(handOffService);
    ASSERT_EQ(running.claim(), AppInstance::Role::primary);
    QSignalSpy received(&running, &AppInstance::linkReceived);
    FakeProgram program;

    const auto outcome =
        pinora::testing::await(LinkHandOff::open(cardLink, program.path(), handOffService));

    EXPECT_EQ(outcome, LinkHandOff::Outcome::handed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 5000));
    EXPECT_EQ(received.at(0).at(0).toString(), cardLink);
    EXPECT_TRUE(program.received().isEmpty());
}

TEST(LinkHandOff, WithNobodyOnTheNameTheProgramStartsWithTheLink)
{
    FakeProgram program;
    // No test here claims this name, so the bus reports that it has no owner.
    const auto outcome = pinora::testing::await(LinkHandOff::open(
        cardLink, program.path(), QStringLiteral("com.brackwell.Pinora.NobodyHere")));

    EXPECT_EQ(outcome, LinkHandOff::Outcome::started);
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.received() == cardLink.toUtf8(); }, 10000));
}

TEST(LinkHandOff, RefusesEmptyAndOverlongLinks)
{
    FakeProgram program;
    // Both links are refused before the bus is looked at, so no primary is needed.
    for (const QString& bad : {QString(), QString(AppInstance::maxLinkLength + 1, u'a')}) {
        EXPECT_EQ(pinora::testing::await(LinkHandOff::open(bad, program.path(), handOffService)),
                  LinkHandOff::Outcome::failed);
    }
}

TEST(WithoutBus, LinkHandOffStartsTheProgram)
{
    if (QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "runs as instance_tests_without_bus";
    FakeProgram program;
    EXPECT_EQ(pinora::testing::await(LinkHandOff::open(cardLink, program.path(), handOffService)),
              LinkHandOff::Outcome::started);
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.received() == cardLink.toUtf8(); }, 10000));
}
