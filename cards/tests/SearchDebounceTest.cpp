/*
 * Checks when typed text becomes the searched query, with a clock moved by hand instead of real
 * waiting. The ManualTimer given to the debounce writes the end of a wait into the ManualClock,
 * advance runs the callback once that end is reached, and searched gathers the queries announced.
 */
#include "SearchDebounce.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Time by hand: a wait fires when the test moves the clock past its end.
struct ManualClock {
    std::chrono::milliseconds now{0};
    std::optional<std::chrono::milliseconds> due;
    std::function<void()> fire;

    // Runs at most one wait per call. End and callback are taken out before the callback runs, so
    // a new wait started from inside it is not wiped.
    void advance(std::chrono::milliseconds by)
    {
        now += by;
        if (due && *due <= now) {
            due.reset();
            std::exchange(fire, {})();
        }
    }
};

class ManualTimer final : public DebounceTimer {
public:
    explicit ManualTimer(ManualClock& clock) : m_clock(clock) {}
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        m_clock.due = m_clock.now + delay;
        m_clock.fire = std::move(fire);
    }
    void stop() override
    {
        m_clock.due.reset();
        m_clock.fire = {};
    }

private:
    ManualClock& m_clock;
};

struct Debounced {
    explicit Debounced(const QString& text) : debounce(text, std::make_unique<ManualTimer>(clock))
    {
        // Connected after debounce is built, so the first text does not appear in searched.
        QObject::connect(&debounce, &SearchDebounce::queryChanged,
                         [this] { searched << debounce.query(); });
    }
    void type(const QString& text, int thenWaitMs)
    {
        debounce.setSearchText(text);
        clock.advance(std::chrono::milliseconds(thenWaitMs));
    }
    // Must stay above debounce: members are built in this order, and the timer keeps a reference
    // to the clock.
    ManualClock clock;
    SearchDebounce debounce;
    QStringList searched;
};

using namespace std::chrono_literals;

} // namespace

TEST(SearchDebounce, FirstTextIsSearchedAtOnce)
{
    Debounced d(QStringLiteral("a"));
    EXPECT_EQ(d.debounce.query(), QStringLiteral("a"));
    EXPECT_FALSE(d.clock.due);
}

TEST(SearchDebounce, QuickSecondCharacterRestartsTheWait)
{
    Debounced d(QStringLiteral("a"));
    // The wait for "ab" would end at 200 ms; "abc" typed at 150 moves the end to 350. At 349
    // nothing has fired yet.
    d.type(QStringLiteral("ab"), 150);
    d.type(QStringLiteral("abc"), 199);
    EXPECT_EQ(d.debounce.query(), QStringLiteral("a"));
    d.clock.advance(1ms);
    EXPECT_EQ(d.searched, QStringList{QStringLiteral("abc")});
}

TEST(SearchDebounce, CharacterTypedAndErasedWithinTheWaitNeverSearches)
{
    Debounced d(QStringLiteral("a"));
    d.type(QStringLiteral("ab"), 100);
    d.type(QStringLiteral("a"), 0);
    EXPECT_FALSE(d.clock.due);
    d.clock.advance(1000ms);
    EXPECT_TRUE(d.searched.isEmpty());
    EXPECT_EQ(d.debounce.query(), QStringLiteral("a"));
}

TEST(SearchDebounce, TextUnchangedForTheWholeWaitIsSearchedUntrimmed)
{
    Debounced d(QStringLiteral("x"));
    d.type(QStringLiteral("  "), 200);
    EXPECT_EQ(d.searched, QStringList{QStringLiteral("  ")});
}
