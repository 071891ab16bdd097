/*
 * Checks how the state of a copy turns into the mark drawn over a card. A table test pins the look
 * of the listed kinds. The fixture tests then bind marks to a feedback and a card ID, run copies
 * and read the mark back, and the last one does so through the QML overlay. Two levers stand in
 * for time: a manual clock that records clear waits until a test fires them, and a gate in the
 * scripted assets that holds a download so progress can be seen before its outcome.
 */
#include "CopyFeedbackMark.h"

#include "support/MemoryStore.h"

#include "../../tests/MemoryLibrary.h"
#include "../../tests/ScriptedAssets.h"
#include "AwaitTask.h"
#include "ClipCard.h"
#include "L10n.h"
#include "MemoryPasteboard.h"
#include "QmlHarness.h"
#include "Screenshots.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Registers the statically linked plugin; the import of Pinora.CardActions in the overlay test
// needs it to resolve.
Q_IMPORT_QML_PLUGIN(Pinora_CardActionsPlugin)

using namespace pinora;
using namespace pinora::testing;
using Kind = CardCopyFeedback::Kind;
using CopyResult = CardCopyFeedback::CopyResult;

namespace {

// Clear waits that fire only when the test says so, in the order they were started.
struct ManualClearTimer {
    struct Wait {
        int ms;
        // Becomes null when the owner is destroyed, which lets fire() skip a callback whose target
        // is gone.
        QPointer<QObject> owner;
        std::function<void()> done;
    };
    QList<Wait> waits;

    // The returned function keeps a pointer to this object, so the clock must stay in place while
    // a feedback can still start waits.
    CardCopyFeedback::ClearTimer timer()
    {
        return [this](int ms, QObject* owner, std::function<void()> done) {
            waits.append({ms, owner, std::move(done)});
        };
    }
    // A fired wait stays in the list, so indexes and counts hold for the whole test. The index
    // must be below waits.size().
    void fire(int index)
    {
        if (waits[index].owner)
            waits[index].done();
    }
};

// Ends at once with a cancelled outcome, for tests that read no text out of images. The coroutine
// lambda captures nothing, so it depends on no closure after it starts.
ImageTextRecognition::Recognizer noRecognizer()
{
    return [](QByteArray, CancellationToken) -> QCoro::Task<ImageTextRecognition::Outcome> {
        co_return ImageTextRecognition::Failure::cancelled;
    };
}

// Binds one mark to one feedback over an in-memory library. Members are destroyed in reverse
// order, so the mark goes before the feedback it watches, and the feedback before its pasteboard
// and assets.
class FeedbackMark : public ::testing::Test, public MemoryLibrary {
protected:
    void SetUp() override
    {
        // Set before a test can start a copy, so that clear delays land in the clock instead of
        // running in real time.
        feedback.setClearTimer(clock.timer());
        mark.setFeedback(&feedback);
    }

    // Makes a saved card with a blob ID but no content, so copying it has to go through the
    // assets.
    std::shared_ptr<ClipCard> awaited(ClipType type)
    {
        auto card = addCard(QString(), type);
        card->setBlobID(QStringLiteral("on-the-server"));
        EXPECT_TRUE(context->save().ok());
        return card;
    }

    MemoryPasteboard board;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    CardCopyFeedback feedback{board, assets, noRecognizer()};
    ManualClearTimer clock;
    CopyFeedbackMark mark;
};

TEST(FeedbackLook, EveryKindHasItsMark)
{
    using Look = CopyFeedbackMark::Look;
    const QString problem = QStringLiteral("exclamationmark.circle");
    // The look reads symbol, in progress, warning: imageLoading is a clock that is not in progress
    // but does warn. The symbol is empty just for copied and the three kinds in progress. A new
    // kind needs its own row, as the loop sees nothing else.
    const std::pair<Kind, Look> table[] = {
        {Kind::copied, {QString(), false, false}},
        {Kind::downloading, {QString(), true, true}},
        {Kind::imageLoading, {QStringLiteral("clock"), false, true}},
        {Kind::textDownloading, {QStringLiteral("clock"), false, true}},
        {Kind::recognizingText, {QString(), true, false}},
        {Kind::noTextFound, {QStringLiteral("text.viewfinder"), false, true}},
        {Kind::textRecognitionFailed, {problem, false, true}},
        {Kind::copyFailed, {problem, false, true}},
        {Kind::preparingShare, {QString(), true, true}},
        {Kind::shareFailed, {problem, false, true}},
        {Kind::clipboardChanged, {problem, false, true}},
    };
    for (const auto& [kind, look] : table)
        EXPECT_EQ(CopyFeedbackMark::look(kind), look) << int(kind);
}

TEST_F(FeedbackMark, CopiedShowsOnItsCardOnlyAndClearsAfterItsDelay)
{
    auto card = addCard(QStringLiteral("hello"), ClipType::text);
    CopyFeedbackMark other;
    other.setFeedback(&feedback);
    other.setCardID(addCard(QStringLiteral("other"), ClipType::text)->id());
    mark.setCardIDValue(card->id().toString());
    // The spies start after both card IDs are set, so binding a mark does not count as a change.
    QSignalSpy changes(&mark, &CopyFeedbackMark::markChanged);
    QSignalSpy otherChanges(&other, &CopyFeedbackMark::markChanged);

    ASSERT_EQ(await(feedback.copy(card)), CopyResult::copied);
    EXPECT_TRUE(mark.shown());
    EXPECT_TRUE(mark.isCopied());
    EXPECT_EQ(mark.text(), l10n::text("common.copied"));
    EXPECT_FALSE(other.shown());
    EXPECT_EQ(otherChanges.count(), 0) << "another card's mark stays quiet";
    ASSERT_EQ(clock.waits.size(), 1);
    EXPECT_EQ(clock.waits[0].ms, 1400);

    // Copied again before the first wait is over: the first wait finds itself stale.
    ASSERT_EQ(await(feedback.copy(card)), CopyResult::copied);
    ASSERT_EQ(clock.waits.size(), 2);
    // Both waits were recorded, since the second copy does not remove the first. Firing wait 0
    // leaves the mark up; wait 1 belongs to the latest copy and clears it.
    clock.fire(0);
    EXPECT_TRUE(mark.shown());
    clock.fire(1);
    EXPECT_FALSE(mark.shown());
    EXPECT_EQ(mark.kindValue(), -1);
    EXPECT_TRUE(mark.text().isEmpty());
}

TEST_F(FeedbackMark, ProgressStaysUntilTheOutcomeWhichStaysLongerForProblems)
{
    auto image = awaited(ClipType::image);
    // The gate has to be in place before the copy starts, or the copy would run past the progress
    // state.
    assets.gate = std::make_shared<Gate>();
    mark.setCardID(image->id());
    // The task runs up to the gate without being awaited, which is why progress can be read on the
    // next lines.
    auto copying = feedback.copy(image);
    EXPECT_TRUE(mark.isInProgress());
    EXPECT_TRUE(mark.isWarning());
    EXPECT_EQ(mark.text(), l10n::text("toast.imageLoading"));
    EXPECT_TRUE(clock.waits.isEmpty()) << "progress has no clear delay of its own";

    assets.gate->open();
    EXPECT_EQ(await(std::move(copying)), CopyResult::notReady);
    EXPECT_EQ(mark.kind(), Kind::imageLoading);
    EXPECT_EQ(mark.symbol(), "clock");
    EXPECT_FALSE(mark.isInProgress());
    ASSERT_EQ(clock.waits.size(), 1);
    EXPECT_EQ(clock.waits[0].ms, 1400);

    // Text that never arrives is a problem, shown for three seconds.
    auto text = awaited(ClipType::text);
    // With no gate, the next copy reaches its outcome without being held.
    assets.gate.reset();
    mark.setCardID(text->id());
    EXPECT_EQ(await(feedback.copy(text)), CopyResult::notReady);
    EXPECT_EQ(mark.kind(), Kind::textDownloading);
    EXPECT_EQ(mark.text(), l10n::text("toast.textDownloading"));
    ASSERT_EQ(clock.waits.size(), 2);
    EXPECT_EQ(clock.waits[1].ms, 3000);

    // The wait of a copy that a newer operation replaced clears nothing of the newer one.
    auto fresh = addCard(QStringLiteral("fresh"), ClipType::text);
    mark.setCardID(fresh->id());
    ASSERT_EQ(await(feedback.copy(fresh)), CopyResult::copied);
    // Waits 0 and 1 belong to the image and the text copy. The fresh copy's own wait is left
    // unfired, so the mark must still say copied.
    clock.fire(0);
    clock.fire(1);
    EXPECT_TRUE(mark.isCopied());
}

TEST_F(FeedbackMark, OverlayShowsTheMarkOnItsCard)
{
    // Declared first so that the engine outlives the component and the view made from it.
    QmlHarness harness;

    // Three cards, each with its own feedback in another state.
    MemoryPasteboard boards[3];
    std::vector<std::unique_ptr<CardCopyFeedback>> feedbacks;
    for (auto& b : boards)
        feedbacks.push_back(std::make_unique<CardCopyFeedback>(b, assets, noRecognizer()));
    auto copied = addCard(QStringLiteral("Meeting notes"), ClipType::text);
    auto waiting = awaited(ClipType::image);
    auto missing = awaited(ClipType::text);
    // The assets are shared by the three feedbacks, so these two copies finish before the gate
    // goes in; behind it, awaiting the missing text would not end.
    ASSERT_EQ(await(feedbacks[0]->copy(copied)), CopyResult::copied);
    ASSERT_EQ(await(feedbacks[2]->copy(missing)), CopyResult::notReady);
    assets.gate = std::make_shared<Gate>();
    auto pending = feedbacks[1]->copy(waiting);

    QQmlComponent component(&harness.engine());
    // Three cards of 260 with gaps of 16 make the board 844 wide. A delegate picks its feedback
    // and card by the same index, so both lists must be in the same order.
    component.setData(QByteArrayLiteral(R"(
        import QtQuick
        import Pinora.AppUI
        import Pinora.DesignSystem
        import Pinora.CardActions
        Rectangle {
            id: board
            width: 3 * 260 + 4 * 16; height: 158 + 32
            color: Theme.boardTop
            required property var feedbacks
            required property var cards
            Row {
                x: 16; y: 16; spacing: 16
                Repeater {
                    model: 3
                    StickerCard {
                        width: 260; height: 158
                        isHighlighted: overlay.mark.isCopied
                        CopyFeedbackOverlay {
                            id: overlay
                            objectName: "overlay" + index
                            anchors.fill: parent
                            feedback: board.feedbacks[index]
                            cardID: board.cards[index]
                        }
                    }
                }
            }
        }
    )"),
                      QUrl(QStringLiteral("qrc:/harness/Overlays.qml")));
    QVariantList feedbackList;
    for (auto& f : feedbacks)
        feedbackList << QVariant::fromValue(static_cast<QObject*>(f.get()));
    std::unique_ptr<QQuickItem> view(
        qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("feedbacks"), feedbackList},
             {QStringLiteral("cards"),
              QVariantList{copied->id(), waiting->id(), missing->id()}}})));
    ASSERT_TRUE(view) << component.errorString().toStdString();

    // Repeater delegates are found through the item tree, not the object tree.
    std::function<QQuickItem*(QQuickItem*, const QString&)> findItem =
        [&](QQuickItem* in, const QString& name) -> QQuickItem* {
        // Searches depth first and gives the first match, or null when the name is nowhere below.
        for (QQuickItem* child : in->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* deeper = findItem(child, name))
                return deeper;
        }
        return nullptr;
    };
    // Null when the overlay or its mark is missing, which the assertion below catches before a
    // mark is used.
    auto overlayMark = [&](int index) {
        QQuickItem* overlay = findItem(view.get(), QStringLiteral("overlay%1").arg(index));
        return overlay ? qvariant_cast<CopyFeedbackMark*>(overlay->property("mark")) : nullptr;
    };
    ASSERT_TRUE(overlayMark(0) && overlayMark(1) && overlayMark(2));
    EXPECT_TRUE(overlayMark(0)->isCopied());
    EXPECT_TRUE(overlayMark(1)->isInProgress());
    EXPECT_EQ(overlayMark(2)->kind(), Kind::textDownloading);

    {
        QQuickWindow window;
        window.resize(view->size().toSize());
        view->setParentItem(window.contentItem());
        window.show();
        saveShots(harness.engine(), window, QStringLiteral("feedback"));
        // The view belongs to the unique_ptr, so it is taken out of the window before the window
        // is destroyed.
        view->setParentItem(nullptr);
    }
    // Lets the held copy finish while its feedback and card still exist; warnings are read last to
    // include what it logs.
    assets.gate->open();
    EXPECT_EQ(await(std::move(pending)), CopyResult::notReady);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

} // namespace
