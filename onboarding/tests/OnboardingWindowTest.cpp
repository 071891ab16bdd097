#include "AutoPaste.h"
#include "FakeAccount.h"
#include "MemoryAutoPaste.h"
#include "MemoryDefaultsSuite.h"
#include "OnboardingEnvironment.h"
#include "QmlHarness.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_OnboardingFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AccountFeaturePlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// The onboarding in a window of its own, over the program's account store on a fake
// identity server and a scripted desktop, driven with the mouse and the keyboard.
struct OnboardingWindow : ::testing::Test {
    OnboardingWindow()
    {
        started = account.start();
        harness.engine().rootContext()->setContextProperty("testOnboarding", &environment);
    }

    // Opens the onboarding at `size` on its first page; false when it did not load.
    bool open(QSize size)
    {
        made = harness.create(QStringLiteral(R"(
            import QtQuick
            import QtQuick.Window
            import Pinora.OnboardingFeature
            Window {
                width: %1; height: %2
                property alias view: view
                OnboardingView { id: view; anchors.fill: parent; environment: testOnboarding }
            }
        )").arg(size.width()).arg(size.height()));
        window = qobject_cast<QQuickWindow*>(made.get());
        if (!window)
            return false;
        view = window->property("view").value<QQuickItem*>();
        pager = view->property("pager").value<QObject*>();
        window->show();
        return QTest::qWaitForWindowExposed(window) && window->size() == size;
    }

    QQuickItem* item(const QString& name) const { return view->findChild<QQuickItem*>(name); }
    int page() const { return pager->property("page").toInt(); }
    QQuickItem* pageItem(int index) const
    {
        return item(QStringLiteral("onboarding.strip"))->childItems().value(index);
    }

    // Where `it` is in the window.
    static QRectF sceneRect(const QQuickItem* it)
    {
        return it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
    }

    // Waits until the strip has come to rest on the current page.
    bool settled() const
    {
        QQuickItem* strip = item(QStringLiteral("onboarding.strip"));
        const qreal width = view->property("contentWidth").toReal();
        return QTest::qWaitFor([&] { return qFuzzyCompare(strip->x() + 1, -page() * width + 1); },
                               3000);
    }

    // Clicks the middle of `it`, as a user with a mouse does.
    void click(const QQuickItem* it) const
    {
        QTest::mouseClick(window, Qt::LeftButton, {}, sceneRect(it).center().toPoint());
    }

    // `it` lies whole inside the window and inside the part of the pager that is drawn.
    ::testing::AssertionResult inView(const QQuickItem* it) const
    {
        const QRectF at = sceneRect(it);
        const QRectF drawn = sceneRect(item(QStringLiteral("onboarding.content")))
                                 .intersected(QRectF(QPointF(0, 0), window->size()));
        if (!it->isVisible() || it->opacity() < 1 || at.isEmpty() || !drawn.contains(at))
            return ::testing::AssertionFailure()
                << it->objectName().toStdString() << " at (" << at.x() << ", " << at.y() << ", "
                << at.width() << " x " << at.height() << ") outside (" << drawn.width() << " x "
                << drawn.height() << ")";
        return ::testing::AssertionSuccess();
    }

    static bool isWithin(const QQuickItem* it, const QQuickItem* ancestor)
    {
        for (; it; it = it->parentItem()) {
            if (it == ancestor)
                return true;
        }
        return false;
    }

    // Presses Tab `count` times; the names of the controls the keyboard stopped at, and a
    // failure for each stop outside page `index` and the footer, or without a focus ring.
    QStringList tabThrough(int index, int count) const
    {
        QStringList stops;
        for (int press = 0; press < count; ++press) {
            QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem* focused = window->activeFocusItem();
            EXPECT_TRUE(focused) << press;
            if (!focused)
                break;
            const QString name = focused->objectName();
            stops.append(name);
            EXPECT_TRUE(isWithin(focused, pageItem(index))
                        || isWithin(focused, item(QStringLiteral("onboarding.footer"))))
                << "page " << index << ": Tab reached " << name.toStdString();
            // The sign-in buttons draw their own ring, in their border.
            if (name.startsWith(QStringLiteral("login.")))
                continue;
            auto* ring = focused->findChild<QQuickItem*>(QStringLiteral("onboarding.focusRing"));
            EXPECT_TRUE(ring && ring->isVisible()) << name.toStdString() << " shows no focus ring";
        }
        stops.removeDuplicates();
        stops.sort();
        return stops;
    }

    FakeAccount account;
    bool started = false;
    MemoryAutoPaste desktop;
    MemoryDefaultsSuite defaults;
    AutoPaste autoPaste{desktop, defaults, AutoPaste::Prompts{[] {}, [] {}}};
    OnboardingEnvironment environment{{&account.store, autoPaste, desktop, defaults}};
    QmlHarness harness;
    std::unique_ptr<QObject> made;
    QQuickWindow* window = nullptr;
    QQuickItem* view = nullptr;
    QObject* pager = nullptr;
};

const QSize sizes[] = {{375, 647}, {896, 700}, {1200, 1640}};

} // namespace

// A mouse user walks every page with Next and, on the sign-in page, finds both sign-in
// buttons and "Not now" on screen, and each answers a click, at the smallest window, the
// program's own and a tall one.
TEST_F(OnboardingWindow, TheSignInPageShowsItsButtonsAndItsWayOutAtEverySize)
{
    ASSERT_TRUE(started);
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.height());
        ASSERT_TRUE(open(size)) << harness.warnings().join('\n').toStdString();
        QSignalSpy finished(view, SIGNAL(finished()));
        const QStringList next{"onboarding.next", "onboarding.next", "onboarding.next",
                               "onboarding.next", "onboarding.getStarted"};
        for (int index = 0; index < 5; ++index) {
            ASSERT_TRUE(settled());
            QQuickItem* button = item(next[index]);
            ASSERT_TRUE(button);
            ASSERT_TRUE(inView(button));
            click(button);
            ASSERT_EQ(page(), index + 1);
        }
        ASSERT_TRUE(settled());

        auto* login = item(QStringLiteral("login"));
        ASSERT_TRUE(login);
        QObject* screen = login->property("screen").value<QObject*>();
        for (const char* name : {"login.apple", "login.google"}) {
            SCOPED_TRACE(name);
            QQuickItem* button = item(QString::fromLatin1(name));
            ASSERT_TRUE(button);
            EXPECT_TRUE(inView(button));
            ASSERT_TRUE(button->isEnabled());
            // The click starts a sign-in: busy, or it failed at once (no browser here).
            click(button);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return screen->property("isBusy").toBool()
                        || screen->property("hasErrorMessage").toBool();
                },
                5000));
            QMetaObject::invokeMethod(screen, "cancelSignIn");
            EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->property("isBusy").toBool(); }, 5000));
        }
        ASSERT_TRUE(settled());
        QQuickItem* notNow = item(QStringLiteral("onboarding.notNow"));
        ASSERT_TRUE(notNow);
        EXPECT_TRUE(inView(notNow));
        // The heading never runs under the buttons.
        QQuickItem* heading = item(QStringLiteral("onboarding.login.heading"));
        ASSERT_TRUE(heading);
        EXPECT_LE(sceneRect(heading).bottom(), sceneRect(login).top());
        click(notNow);
        EXPECT_EQ(finished.count(), 1);
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Tab goes round the controls of the current page and the buttons under it, never into a
// page that is off screen, and each control it stops at shows the focus ring. Nothing is
// pressed on a page nobody sees: no consent, no end of the onboarding.
TEST_F(OnboardingWindow, TabStaysOnTheCurrentPageAndShowsWhereItIs)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(open({896, 700})) << harness.warnings().join('\n').toStdString();
    QSignalSpy finished(view, SIGNAL(finished()));
    const QStringList explanatory{"onboarding.next", "onboarding.skip"};
    const QStringList stops[] = {explanatory,
                                 explanatory,
                                 explanatory,
                                 explanatory,
                                 {"onboarding.getStarted", "onboarding.grantAccessibility"},
                                 {"login.apple", "login.google", "onboarding.notNow"}};
    for (int index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        ASSERT_EQ(page(), index);
        EXPECT_EQ(tabThrough(index, 7), stops[index]);
        QMetaObject::invokeMethod(pager, "next");
    }
    EXPECT_FALSE(desktop.consent);
    EXPECT_EQ(finished.count(), 0);

    // The old way to an invisible "Allow": Tab then Space from the first page.
    ASSERT_TRUE(open({896, 700}));
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_FALSE(desktop.consent);
    EXPECT_FALSE(defaults.boolValue(AutoPaste::defaultsKey).has_value());
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Dragged back from the sign-in page, the keyboard is on the consent page's Next again:
// Return goes forward, it does not end the onboarding through "Not now" off screen.
TEST_F(OnboardingWindow, DraggingBackFromTheSignInPageGivesTheKeyboardBackToNext)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(open({896, 700})) << harness.warnings().join('\n').toStdString();
    QSignalSpy finished(view, SIGNAL(finished()));
    for (int index = 0; index < 5; ++index)
        QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(page(), 5);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(window->activeFocusItem());
    EXPECT_EQ(window->activeFocusItem()->objectName().toStdString(), "onboarding.notNow");

    // Above the sheet, where the page has nothing to click.
    const QPoint from(250, 120);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window, from + QPoint(30 * step, 0));
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(300, 0));
    ASSERT_EQ(page(), 4);
    ASSERT_TRUE(window->activeFocusItem());
    EXPECT_EQ(window->activeFocusItem()->objectName().toStdString(), "onboarding.getStarted");

    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(page(), 5);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// The sign-in cat's sparkles, left half-way through a twinkle, are dim and small again at
// once, and come back that way on the next visit.
TEST_F(OnboardingWindow, SparklesLeftMidTwinkleAreDimAgain)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(open({896, 700})) << harness.warnings().join('\n').toStdString();
    for (int index = 0; index < 5; ++index)
        QMetaObject::invokeMethod(pager, "next");
    // The glyphs drawn around the cat.
    QList<QQuickItem*> sparkles;
    QList<QQuickItem*> below{item(QStringLiteral("onboarding.loginMascot"))};
    while (!below.isEmpty()) {
        QQuickItem* drawn = below.takeFirst();
        if (drawn->property("name").toString() == QStringLiteral("sparkle"))
            sparkles.append(drawn);
        below.append(drawn->childItems());
    }
    ASSERT_EQ(sparkles.size(), 6);
    const auto twinkling = [&] {
        return std::any_of(sparkles.begin(), sparkles.end(), [](QQuickItem* sparkle) {
            return sparkle->opacity() > 0.3 && sparkle->opacity() < 0.9;
        });
    };
    ASSERT_TRUE(QTest::qWaitFor(twinkling, 5000));
    QMetaObject::invokeMethod(pager, "dragMoved", Q_ARG(qreal, 300), Q_ARG(qreal, 0));
    QMetaObject::invokeMethod(pager, "dragEnded", Q_ARG(qreal, 300), Q_ARG(qreal, 600));
    ASSERT_EQ(page(), 4);
    for (QQuickItem* sparkle : sparkles) {
        EXPECT_DOUBLE_EQ(sparkle->opacity(), 0.05);
        EXPECT_DOUBLE_EQ(sparkle->scale(), 0.6);
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Text too long for the room a page leaves it scrolls in full rather than being cut: all
// of it can be scrolled into view, and the page's button stays under it.
TEST_F(OnboardingWindow, TextThatDoesNotFitScrollsAndKeepsTheButtonInView)
{
    // Narrower and lower than any window gets, so that even the smallest type does not fit.
    made = harness.create(QStringLiteral(R"(
        import QtQuick
        import QtQuick.Window
        import Pinora.OnboardingFeature
        Window {
            width: 160; height: 520
            property alias page: page
            OnboardingAccessPage {
                id: page
                anchors.fill: parent
                environment: testOnboarding
                isActive: true
            }
        }
    )"));
    window = qobject_cast<QQuickWindow*>(made.get());
    ASSERT_TRUE(window) << harness.warnings().join('\n').toStdString();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* root = window->property("page").value<QQuickItem*>();
    ASSERT_TRUE(root);
    auto* scroller = root->findChild<QQuickItem*>(QStringLiteral("onboarding.scrollFallback"));
    ASSERT_TRUE(scroller);
    const qreal viewHeight = scroller->height();
    EXPECT_LE(viewHeight, root->property("geo").toMap().value("textMaxHeight").toReal());
    EXPECT_GT(scroller->property("contentHeight").toReal(), viewHeight);
    EXPECT_TRUE(scroller->property("interactive").toBool());

    auto* body = root->findChild<QQuickItem*>(QStringLiteral("onboarding.page.body"));
    ASSERT_TRUE(body);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->opacity() == 1.0; }, 3000));
    EXPECT_FALSE(body->property("truncated").toBool());
    EXPECT_DOUBLE_EQ(body->height(), body->implicitHeight());
    // Scrolled to the end, the last line stands clear of the fade at the bottom.
    scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - viewHeight);
    const QRectF bodyAt = body->mapRectToItem(scroller, QRectF(0, 0, body->width(), body->height()));
    EXPECT_LE(bodyAt.bottom(), viewHeight - 24 + 0.5);

    auto* grant = root->findChild<QQuickItem*>(QStringLiteral("onboarding.grantAccessibility"));
    ASSERT_TRUE(grant);
    const QRectF grantAt = grant->mapRectToItem(root, QRectF(0, 0, grant->width(), grant->height()));
    EXPECT_GE(grantAt.top(), scroller->mapToItem(root, QPointF(0, viewHeight)).y());
    EXPECT_LE(grantAt.bottom(), root->height());
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Someone signing in (here while another page is current) turns the sign-in page into the
// confirmation with their address; the form and its buttons go.
TEST_F(OnboardingWindow, SigningInTurnsTheSignInPageIntoTheConfirmation)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(open({896, 700})) << harness.warnings().join('\n').toStdString();
    QQuickItem* form = item(QStringLiteral("onboarding.login.form"));
    QQuickItem* confirmation = item(QStringLiteral("onboarding.signedIn"));
    ASSERT_TRUE(form && confirmation);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(confirmation->isVisible());

    ASSERT_TRUE(account.signIn(QStringLiteral("user-1"), QStringLiteral("ada@example.com")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !form->isVisible() && confirmation->opacity() == 1.0; }, 3000));
    EXPECT_FALSE(form->isEnabled());
    auto* email = item(QStringLiteral("onboarding.signedIn.email"));
    ASSERT_TRUE(email);
    EXPECT_EQ(email->property("text").toString(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(page(), 0);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}
