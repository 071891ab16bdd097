/*
 * Checks what the crash and analytics switches and a recorded error pass to the telemetry
 * reporter. Fixture tests install an in-memory reporter and read back its calls and records; the
 * last test installs none, so its record reaches the captured log. The reporter is shared through
 * Telemetry, so each fixture must withdraw its own.
 */
#include "CrashReporting.h"
#include "LogCapture.h"
#include "LogTelemetryReporter.h"
#include "MemoryTelemetryReporter.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {
struct TelemetryTest : ::testing::Test {
    TelemetryTest() { Telemetry::setReporter(&reporter); }
    // Runs before the reporter member is destroyed, so Telemetry holds no dangling pointer when
    // the next test starts.
    ~TelemetryTest() override { Telemetry::setReporter(nullptr); }
    MemoryTelemetryReporter reporter;
};
} // namespace

TEST_F(TelemetryTest, SwitchedOffMeansNoCallAtAll)
{
    CrashReporting::configure(false);
    AnalyticsService::configure(false);
    // Even a "crash.collection=false" entry would fail this.
    EXPECT_TRUE(reporter.calls.isEmpty());
}

TEST_F(TelemetryTest, SwitchedOnClearsTheUserAfterEnablingCollection)
{
    CrashReporting::configure(true);
    AnalyticsService::configure(true);
    EXPECT_EQ(reporter.calls, QStringList({"crash.collection=true", "crash.userID=none",
                                           "analytics.collection=true", "analytics.userID=none"}));
}

TEST_F(TelemetryTest, RecordKeepsDomainAndCodeAndOnlyTheContext)
{
    const Error error{QStringLiteral("sqlite"), 14, QStringLiteral("unable to open /home/x")};
    CrashReporting::record(error, "clip_store.open");
    ASSERT_EQ(reporter.records.size(), 1);
    const auto& record = reporter.records.first();
    EXPECT_EQ(record.domain, "sqlite");
    EXPECT_EQ(record.code, 14);
    // Comparing the whole map also catches the message stored under another key.
    EXPECT_EQ(record.userInfo,
              QVariantMap({{QStringLiteral("context"), QStringLiteral("clip_store.open")}}));
}

// Nothing leaves the machine: the default reporter writes domain, code and context to the
// log, and never the error's message.
TEST(LogTelemetryReporter, WritesTheRecordToTheLogWithoutTheMessage)
{
    pinora::testing::LogCapture log;
    CrashReporting::record(Error{QStringLiteral("posix"), 16, QStringLiteral("secret path")},
                           "clip_store.reset");
    const QStringList lines = log.lines("telemetry");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first(), "non-fatal error (clip_store.reset) [posix:16]");
    // Looks beyond the "telemetry" lines, in case the message slipped out elsewhere.
    EXPECT_FALSE(log.lines().join('\n').contains("secret"));
}
