/*
 * Checks how a sync error code becomes what the user is told: first the mapping from code to
 * sentence, then the status that also weighs the user, a reset, maintenance and a running round.
 * Both fixtures compare localisation keys instead of translated text. The status works out its
 * answers when asked, so most tests set a field and query again; the last one counts change
 * signals.
 */
#include "SyncStatus.h"
#include "L10n.h"
#include "StubSyncEngine.h"
#include "SyncEngineState.h"
#include "SyncIssueMessage.h"
#include "TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

using StubEngine = pinora::testing::StubSyncEngine;

// Every key shows as itself, so a test reads which sentence was chosen.
class SyncIssues : public ::testing::Test {
protected:
    // The sentence with a placeholder is entered as itself, so that the code can take the place of
    // %@; the other keys are expected back without an entry.
    void SetUp() override { l10n::setTable({{"sync.status.code %@", "sync.status.code %@"}}); }
    void TearDown() override { l10n::setTable({}); }
};

} // namespace

TEST_F(SyncIssues, EachCodeHasItsSentenceAndAnythingElseTheGenericOne)
{
    // Codes may share a sentence: unreachable, network and no_response all give the connection
    // one. No code at all gives the generic one, also without a second line.
    const struct {
        std::optional<QString> code;
        const char* key;
    } cases[] = {
        {"offline", "sync.issue.offline"},
        {"timeout", "sync.issue.timeout"},
        {"tls", "sync.issue.secureConnection"},
        {"rate_limited", "sync.issue.busy"},
        {"unreachable", "sync.issue.connection"},
        {"network", "sync.issue.connection"},
        {"no_response", "sync.issue.connection"},
        {"token", "sync.issue.account"},
        {"auth_failed", "sync.issue.account"},
        {"payload_too_large", "sync.issue.fileSize"},
        {"local_store", "sync.issue.localData"},
        {"missing_local_image", "sync.issue.missingImage"},
        {"blob_upload_failed", "sync.issue.imageTransfer"},
        {"blob_download_failed", "sync.issue.imageTransfer"},
        {"bad_blob_url", "sync.issue.imageTransfer"},
        {"blob_ticket_missing", "sync.issue.imageTransfer"},
        {"decode", "sync.issue.invalidData"},
        {"validation_failed", "sync.issue.invalidData"},
        {std::nullopt, "sync.issue.generic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.value_or("(none)").toStdString());
        EXPECT_EQ(SyncIssueMessage::message(c.code), QString::fromLatin1(c.key));
        // A known code needs no line naming it.
        EXPECT_EQ(SyncIssueMessage::detailedMessage(c.code), QString::fromLatin1(c.key));
    }
}

TEST_F(SyncIssues, AnUnknownCodeIsNamedOnlyInTheDetailedSentence)
{
    // Matching is exact: TLS in capitals, or tls after a space, is not the known code tls. Each
    // falls to the generic sentence, and the detail quotes the code unaltered on a second line.
    for (const char* code : {"http_500", "TLS", "Offline", " tls", ""}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(SyncIssueMessage::message(QString::fromLatin1(code)), "sync.issue.generic");
        EXPECT_EQ(SyncIssueMessage::detailedMessage(QString::fromLatin1(code)),
                  "sync.issue.generic\nsync.status.code " + QString::fromLatin1(code));
    }
}

namespace {

class Status : public SyncIssues {
protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, so the key table has to be installed from here.
        SyncIssues::SetUp();
        // The lambdas capture the fixture and read its fields when called, so a test can change
        // the user or maintenance after the status is built.
        status = std::make_unique<SyncStatus>(
            engine,
            MaintenanceNotice{
                [this] { return maintenance; }, [] { return QString("maintenance"); }, {}, {}},
            [this] { return user; });
    }

    StubEngine engine;
    bool maintenance = false;
    std::optional<QString> user = QStringLiteral("user-1");
    // Declared last, so it is destroyed before the engine and the fields its lambdas read.
    std::unique_ptr<SyncStatus> status;
};

} // namespace

TEST_F(Status, TheIssueFollowsTheUserTheResetMaintenanceAndTheLastCode)
{
    const std::optional<QString> none;
    // The rows fix the precedence. No user or a running reset hides any issue, even maintenance.
    // Next, maintenance replaces the last code, so timeout becomes maintenance_mode. Of the
    // remaining codes, auth_required, auth_not_configured and cancelled count as no issue. Without
    // an issue the message is still the generic sentence, not an empty one.
    const struct {
        const char* name;
        std::optional<QString> user;
        bool resetting;
        bool maintenance;
        std::optional<QString> code;
        std::optional<QString> issue;
        const char* message;
    } cases[] = {
        {"signed out, stale code", none, false, false, "timeout", none, "sync.issue.generic"},
        {"signed out in maintenance", none, false, true, none, none, "sync.issue.generic"},
        {"reset running", "u", true, true, "timeout", none, "sync.issue.generic"},
        {"maintenance over a timeout", "u", false, true, "timeout", "maintenance_mode",
         "maintenance"},
        {"maintenance without a code", "u", false, true, none, "maintenance_mode", "maintenance"},
        {"maintenance code left by a round", "u", false, false, "maintenance_mode",
         "maintenance_mode", "maintenance"},
        {"offline is shown", "u", false, false, "offline", "offline", "sync.issue.offline"},
        {"another account owns the data", "u", false, false, "auth_required", none,
         "sync.issue.generic"},
        {"not configured", "u", false, false, "auth_not_configured", none, "sync.issue.generic"},
        {"cancelled", "u", false, false, "cancelled", none, "sync.issue.generic"},
        {"no code", "u", false, false, none, none, "sync.issue.generic"},
        {"a failure", "u", false, false, "tls", "tls", "sync.issue.secureConnection"},
        {"unknown failure", "u", false, false, "http_500", "http_500", "sync.issue.generic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user = c.user;
        engine.resetting = c.resetting;
        maintenance = c.maintenance;
        engine.code = c.code;
        EXPECT_EQ(status->issueCode(), c.issue);
        EXPECT_EQ(status->hasIssue(), c.issue.has_value());
        EXPECT_EQ(status->issueMessage(), QString::fromLatin1(c.message));
    }
}

TEST_F(Status, NoIssueWhileARoundRunsAndTheDetailNamesAnUnknownCode)
{
    engine.code = QStringLiteral("http_500");
    engine.syncing = true;
    // A running round silences hasIssue only; the code of the last failure stays readable.
    EXPECT_EQ(status->issueCode(), "http_500");
    EXPECT_FALSE(status->hasIssue());

    engine.syncing = false;
    EXPECT_TRUE(status->hasIssue());
    EXPECT_EQ(status->issueMessage(), "sync.issue.generic");
    EXPECT_EQ(status->detailedIssueMessage(), "sync.issue.generic\nsync.status.code http_500");

    // The engine still holds http_500, but maintenance wins and its message gets no line naming a
    // code.
    maintenance = true;
    EXPECT_EQ(status->detailedIssueMessage(), "maintenance");
}

TEST_F(Status, ChangesOfTheEngineTheMaintenanceAndTheAccountAreAnnounced)
{
    std::function<void()> tellMaintenance;
    // A second status on the same engine, with a notice that keeps the callback it is handed, so
    // the test can report a maintenance change itself.
    SyncStatus observed(engine,
                        MaintenanceNotice{[] { return false; },
                                          [] { return QString(); },
                                          {},
                                          [&](QObject*, std::function<void()> onChange) {
                                              tellMaintenance = std::move(onChange);
                                          }},
                        [] { return std::optional<QString>("u"); });
    QSignalSpy changed(&observed, &SyncStatusReporting::changed);

    engine.setLastErrorCode(QStringLiteral("timeout"));
    emit engine.isSyncingChanged();
    emit engine.isResettingChanged();
    ASSERT_TRUE(tellMaintenance);
    tellMaintenance();
    observed.accountChanged();
    // One signal each for the error code, syncing, resetting, maintenance and the account. The
    // syncing and resetting flags never changed value, so the engine's signal alone is enough to
    // be passed on.
    EXPECT_EQ(changed.size(), 5);
}
