/*
 * Checks how a scroll position in the card grid becomes an anchor and how an anchor becomes an
 * offset again, then when a grid does either. The helpers build one fixed geometry of frames,
 * metrics and ids, so expected numbers can be worked out by hand. The first tests call the
 * arithmetic directly, the next the memory that holds an anchor for a scope. The last two drive a
 * restoration through appearing, geometry changes and phase changes, with the end of its wait
 * fired by the test.
 */
#include "CardsScrollMemory.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const CardScope work =
    CardScope::folder(QUuid::fromString(u"{11111111-1111-1111-1111-111111111111}"));
const CardScope home =
    CardScope::folder(QUuid::fromString(u"{22222222-2222-2222-2222-222222222222}"));

// Makes a stable id from the number, so a test can name a cell as row * 2 + column.
QUuid card(int n)
{
    return QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Two columns of cells 100 points tall, 12 apart: row r starts at y = r * 112.
QHash<QUuid, QRectF> grid(int rows)
{
    QHash<QUuid, QRectF> frames;
    // Row 6, for instance, holds cards 12 and 13 and spans y = 672 to 772.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 2; ++c)
            frames.insert(card(r * 2 + c), QRectF(16 + c * 252, r * 112, 240, 100));
    return frames;
}

// A view 400 points tall with 8 points of top inset over content of `height`.
ScrollMetrics at(qreal offset, qreal height = 2000)
{
    // The visible top lies at offset + 8: at(-8) shows content from y = 0, at(104) from y = 112,
    // the top of row 1.
    return ScrollMetrics{offset, height, 400, 8, 0};
}

// Time by hand for the one-second restoring window.
struct HandTimer final : DebounceTimer {
    // Points at a slot owned by the test, which must outlive the timer. A filled slot means a wait
    // is running.
    std::function<void()>* due;
    explicit HandTimer(std::function<void()>* slot) : due(slot) {}
    // Ignores the delay and replaces a wait already in the slot; nothing runs until the test calls
    // it.
    void start(std::chrono::milliseconds, std::function<void()> fire) override { *due = fire; }
    void stop() override { *due = {}; }
};

} // namespace

TEST(ScrollAnchors, TheAnchorIsTheTopLeftCardWhoseTopIsVisible)
{
    struct Case {
        const char* what;
        ScrollMetrics metrics;
        QHash<QUuid, QRectF> frames;
        std::optional<int> card;
        qreal distance = 0;
        qreal fraction = 0;
    };
    // The first row is taller than the view, so the view can lie wholly inside it with no card's
    // top in sight.
    QHash<QUuid, QRectF> tall;
    tall.insert(card(0), QRectF(16, 0, 240, 900));
    tall.insert(card(1), QRectF(268, 0, 240, 900));
    tall.insert(card(2), QRectF(16, 912, 240, 100));
    const qreal range = 2000 - 400 + 8; // highest offset + top inset
    // Distance is the card's top minus the visible top, and fraction is the visible top over the
    // range. At offset 150 the visible top is 158: row 1 starts at 112 and is cut, so row 2 at 224
    // is taken, with distance 66 and fraction 158 / 1608.
    const QList<Case> cases = {
        {"at the top", at(-8), grid(20), std::nullopt},
        {"one point down counts as the top", at(-7), grid(20), std::nullopt},
        {"just past a point", at(-6.9), grid(20), 1 * 2, 112 - 1.1, 1.1 / range},
        {"a row's top exactly at the visible top", at(104), grid(20), 1 * 2, 0, 112 / range},
        {"half a point above the visible top still counts as visible", at(104.4), grid(20), 2, -0.4,
         112.4 / range},
        {"a row cut off: the next whole row", at(150), grid(20), 4, 224 - 158, 158 / range},
        {"one tall row fills the view: the partly visible top-left", at(292, 1200), tall, 0, -300,
         300.0 / (1200 - 400 + 8)},
        {"no laid-out card in view", at(992), grid(5), std::nullopt},
        {"no range: fraction 0", ScrollMetrics{100, 300, 400, 8, 0}, grid(20), 2, 4, 0},
    };
    for (const Case& c : cases) {
        const auto anchor = ScrollAnchors::make(work, c.metrics, c.frames);
        // ASSERT rather than EXPECT: with a value on one side only, the lines below would read an
        // empty optional.
        ASSERT_EQ(anchor.has_value(), c.card.has_value()) << c.what;
        if (!anchor)
            continue;
        EXPECT_EQ(anchor->cardID, card(*c.card)) << c.what;
        EXPECT_NEAR(anchor->distanceFromTop, c.distance, 1e-9) << c.what;
        EXPECT_NEAR(anchor->fraction, c.fraction, 1e-12) << c.what;
        EXPECT_EQ(anchor->scope, work) << c.what;
    }
}

TEST(ScrollAnchors, RestoringPutsTheCardBackWithinTheRange)
{
    // The target is the card's top minus the kept distance minus the inset: 560 - 30 - 8 = 522.
    const ScrollAnchor anchor{work, card(10), 30, 0.5};
    struct Case {
        const char* what;
        ScrollMetrics metrics;
        std::optional<qreal> target;
    };
    // Card 10 is row 5: top edge 560.
    const QList<Case> cases = {
        {"from the fraction position", at(800), 560 - 30 - 8},
        {"already there", at(522), std::nullopt},
        {"within half a point", at(522.4), std::nullopt},
        {"past half a point", at(522.6), 522},
        {"content became shorter: clamped to the bottom", at(0, 700), 700 - 400},
        {"never above the top", at(300, 2000), 522},
        {"no size yet", ScrollMetrics{0, 2000, 0, 8, 0}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollAnchors::restoringOffset(anchor, c.metrics, grid(20)), c.target) << c.what;

    // Card 0 has its top at 0, so the plain target would be 0 - 100 - 8 = -108, past the lowest
    // offset of -8.
    const ScrollAnchor nearTop{work, card(0), 100, 0};
    EXPECT_EQ(ScrollAnchors::restoringOffset(nearTop, at(200), grid(20)), -8)
        << "clamped to the top";
    // Three rows hold cards 0 to 5, so card 10 has no frame to aim at.
    EXPECT_EQ(ScrollAnchors::restoringOffset(anchor, at(0), grid(3)), std::nullopt)
        << "the card is not laid out";
    // Needs no frames: half of the range of 1608, counted from -8, gives 796.
    EXPECT_DOUBLE_EQ(ScrollAnchors::openingOffset(anchor, at(0)), -8 + 0.5 * (2000 - 400 + 8));
}

TEST(CardsScrollMemory, AnAnchorBelongsToItsScopeAndIsForgotten)
{
    CardsScrollMemory memory;
    memory.setAnchor(ScrollAnchor{work, card(4), 10, 0.25});
    EXPECT_TRUE(memory.anchor(work));
    EXPECT_FALSE(memory.anchor(home));
    EXPECT_FALSE(memory.anchor(CardScope::smart(SmartFolder::recents)));
    memory.forget();
    EXPECT_FALSE(memory.anchor(work));
}

TEST(CardsScrollRestoration, RestoresForASecondUntilTheUserScrollsAndRecordsAtRest)
{
    using Phase = CardsScrollRestoration::Phase;
    CardsScrollMemory memory;
    memory.setAnchor(ScrollAnchor{work, card(10), 30, 0.5});
    CardFrameLedger ledger;
    // Declared before the restoration, whose timer writes to it through a pointer.
    std::function<void()> due;
    CardsScrollRestoration restoration(&memory, work, ledger, std::make_unique<HandTimer>(&due));
    EXPECT_EQ(restoration.initialFraction(), 0.5);
    restoration.appeared();
    ASSERT_TRUE(due);

    EXPECT_EQ(restoration.geometryChanged(at(800)), std::nullopt) << "the cell is not built yet";
    const auto frames = grid(20);
    for (auto it = frames.constBegin(); it != frames.constEnd(); ++it)
        ledger.setFrame(it.key(), it.value());
    EXPECT_EQ(restoration.geometryChanged(at(800)), 522);
    // Reaching a target once does not end the restoring: while it is pending, a position away from
    // 522 gets the same answer.
    EXPECT_EQ(restoration.geometryChanged(at(800, 2400)), 522) << "applied again as cells grow";

    // The user takes over: nothing more is restored, and the rest position is recorded.
    restoration.phaseChanged(Phase::idle, Phase::tracking, at(522));
    EXPECT_FALSE(restoration.pending());
    EXPECT_EQ(restoration.geometryChanged(at(900)), std::nullopt);
    restoration.phaseChanged(Phase::tracking, Phase::decelerating, at(700));
    EXPECT_EQ(memory.anchor(work)->cardID, card(10)) << "not recorded while moving";
    // The visible top is 664 + 8 = 672, exactly the top of row 6, whose left card is 12.
    restoration.phaseChanged(Phase::decelerating, Phase::idle, at(664));
    EXPECT_EQ(memory.anchor(work)->cardID, card(12));
    restoration.phaseChanged(Phase::idle, Phase::idle, at(-8));
    EXPECT_TRUE(memory.anchor(work)) << "only a scroll that comes to rest records";
    restoration.phaseChanged(Phase::animating, Phase::idle, at(-8));
    EXPECT_FALSE(memory.anchor()) << "resting at the top clears the memory";
}

TEST(CardsScrollRestoration, TheSecondEndsRestoringAndOtherScopesStartAtTheTop)
{
    CardsScrollMemory memory;
    memory.setAnchor(ScrollAnchor{work, card(10), 30, 0.5});
    CardFrameLedger ledger;
    // All frames are known from the start here, so a missing target can come only from the ended
    // wait or from the scope.
    const auto frames = grid(20);
    for (auto it = frames.constBegin(); it != frames.constEnd(); ++it)
        ledger.setFrame(it.key(), it.value());

    std::function<void()> due;
    CardsScrollRestoration restoration(&memory, work, ledger, std::make_unique<HandTimer>(&due));
    restoration.appeared();
    // Empties the slot before running the wait, so that the check of due further down can tell
    // whether a new one was started.
    std::exchange(due, {})();
    EXPECT_EQ(restoration.geometryChanged(at(800)), std::nullopt);

    CardsScrollRestoration other(&memory, home, ledger, std::make_unique<HandTimer>(&due));
    EXPECT_FALSE(other.initialFraction());
    EXPECT_EQ(other.geometryChanged(at(800)), std::nullopt);

    // A grid without a memory neither restores nor records.
    CardsScrollRestoration none(nullptr, work, ledger, std::make_unique<HandTimer>(&due));
    none.appeared();
    EXPECT_FALSE(due);
    // With a memory, this rest would be recorded as card 12; card 10 still being there shows that
    // nothing was written.
    none.phaseChanged(CardsScrollRestoration::Phase::decelerating,
                      CardsScrollRestoration::Phase::idle, at(664));
    EXPECT_EQ(memory.anchor(work)->cardID, card(10));
}
