/*
 * Loads the widget's QML views on real QuickCopyTimeline objects and checks what ends up on
 * screen: which parts are visible, where the tabs lie, which pixels a picture covers and whether a
 * click survives a reload. Helpers build a timeline with a chosen number of folders and cards,
 * wait for its first read, hand it to the QML engine as a context property and create the view at
 * the family's window size. Tests find items by objectName and finish by checking that the engine
 * printed no warnings. Timelines are declared after the harness and before their view, so the view
 * goes first, then the timeline, then the engine.
 */
#include "QmlHarness.h"

#include "AppGroup.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "ExtensionPreferences.h"
#include "Folder.h"
#include "HelperThread.h"
#include "MemoryAppearanceSource.h"
#include "L10n.h"
#include "ModelContext.h"
#include "QuickCopyTimeline.h"
#include "SmartFolder.h"
#include "TestImages.h"
#include "TestSupport.h"
#include "Theme.h"
#include "UuidText.h"
#include "WidgetThumbnailProvider.h"


#include <QDir>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Pulls the QML module's plugin into a static build, where the import of Pinora.WidgetFeature
// would otherwise find nothing. The macro has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(Pinora_WidgetFeaturePlugin)

using namespace pinora;

namespace {

// The recents folder comes first, followed by n - 1 named ones, so 6 uses up the five names. Named
// folders get new ids at each call, while recents has the same id each time, which lets callers
// pin it through a separate call.
QList<FolderSummary> folders(int n)
{
    QList<FolderSummary> list{FolderSummary(SmartFolder::recents)};
    const QStringList names = {QStringLiteral("Work"), QStringLiteral("Home"),
                               QStringLiteral("Snippets"), QStringLiteral("Links"),
                               QStringLiteral("Colours")};
    for (int i = 1; i < n; ++i)
        list.append(FolderSummary(QUuid::createUuid(), names.value(i - 1)));
    return list;
}

QList<ExtensionClip> sampleCards()
{
    int n = 0;
    const auto clip = [&n](const QString& title, const QString& preview, ClipType type) {
        // Numbers the cards in order and pads to two digits, so the third card's id ends in 0102.
        // The ids are thus the same in each call, and a thumbnail stored for sampleCards()[2]
        // belongs to the card a later read returns.
        const QUuid id(QStringLiteral("00000000-0000-0000-0000-0000000001%1").arg(n++, 2, 10, QLatin1Char('0')));
        return ExtensionClip(id, title, preview, type, QString(), false);
    };
    // A braced list is evaluated from left to right, which fixes the number each card gets. Tests
    // pick cards by place: index 2 is the titled image and index 5 the untitled one, so new cards
    // belong at the end.
    return {clip(QStringLiteral("Address"), QStringLiteral("12 Harbour Lane"), ClipType::text),
            clip(QString(), QStringLiteral("https://pinora.app"), ClipType::link),
            clip(QStringLiteral("Logo"), QString(), ClipType::image),
            clip(QString(), QStringLiteral("#FF6600"), ClipType::color),
            clip(QStringLiteral("Reply"), QStringLiteral("Thanks, I'll get back to you."), ClipType::richText),
            clip(QString(), QString(), ClipType::image),
            clip(QStringLiteral("Sky"), QStringLiteral("not a colour"), ClipType::color),
            clip(QString(), QString(), ClipType::other),
            clip(QStringLiteral("Invoice"), QStringLiteral("INV-2026-0042"), ClipType::text),
            clip(QStringLiteral("Phone"), QStringLiteral("+44 117 496 0000"), ClipType::text)};
}

// A timeline that shows what the case gives it, read once.
std::unique_ptr<QuickCopyTimeline> timeline(WidgetFamily family, int tabs, int cards, bool fails)
{
    // The services not set here stay empty; these tests use the timeline for what it shows, not
    // for switching or opening.
    QuickCopyTimeline::Services services;
    services.load = [tabs, cards, fails](const auto&, const auto&) -> Result<ExtensionLibraryData> {
        if (fails)
            return Error{QStringLiteral("posix"), 13, {}};
        // At least one folder is listed even for 0 tabs, because the next line takes its id from
        // the list. The third folder is shown where there is one, otherwise the last: six folders
        // give index 2, a single one gives 0.
        const QList<FolderSummary> listed = folders(std::max(tabs, 1));
        return ExtensionLibraryData(listed, listed.value(std::min(2, int(listed.size()) - 1)).id,
                                    sampleCards().mid(0, cards));
    };
    auto made = std::make_unique<QuickCopyTimeline>(family, std::move(services));
    // With fewer than two tabs the widget is pinned, so it shows no switcher. The id comes from a
    // different call of folders than the loader's and still matches, because it is the recents
    // folder.
    if (tabs < 2)
        made->setPinnedFolderID(folders(1).first().id);
    made->reload();
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. After
    // a time-out the test is marked as failed but still gets its timeline.
    EXPECT_TRUE(QTest::qWaitFor([&] { return made->readCount() >= 1; }, 10000));
    return made;
}

QSize sizeOf(WidgetFamily family)
{
    return WidgetLayout::windowSize(family);
}

// A harness whose engine has the widget's thumbnails: one for the titled image card, none
// for the untitled one.
struct WidgetHarness : pinora::testing::QmlHarness {
    WidgetHarness()
    {
        // The temporary folder gets a single thumbnail, for card 2. Card 5, also an image, has
        // none, so the views are also tried with a picture that is missing.
        const ImageStore store(pinora::testing::makeTempDir());
        store.store(pinora::testing::encodedPng(120, 90, Qt::darkYellow), sampleCards()[2].id, BlobKind::thumbnail);
        // The engine takes ownership of the provider, so it must not be deleted here or handed to
        // a second engine.
        engine().addImageProvider(WidgetThumbnailProvider::providerID,
                                  new WidgetThumbnailProvider(store));
    }
    // What the views printed, without the failed reads the cases ask for.
    QStringList viewWarnings() const
    {
        QStringList lines = warnings();
        // Drops just the lines that begin with this text; whatever else the engine printed still
        // fails the test.
        lines.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("could not read clips")); });
        return lines;
    }
};

// Items a Repeater makes hang in the item tree only, not among the QObject children.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    // A null item comes straight back, so callers can pass the result of a failed cast without
    // checking it first. The search goes depth first and stops at the first match.
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The widget's view of `subject` at the size of its family.
std::unique_ptr<QObject> widgetView(pinora::testing::QmlHarness& harness, QuickCopyTimeline* subject)
{
    // Set before the view is created, because the view's binding looks the name up while it loads.
    // The engine keeps a bare pointer, so the subject has to outlive the view.
    harness.engine().rootContext()->setContextProperty(QStringLiteral("testSubject"), subject);
    const QSize size = WidgetLayout::windowSize(subject->family());
    return harness.create(QStringLiteral(
        "import Pinora.WidgetFeature\nQuickCopyWidgetView { timeline: testSubject; width: %1; height: %2 }")
                              .arg(size.width()).arg(size.height()));
}

// With PINORA_WIDGET_SHOTS set, draws `item` to "<name>-light.png" and "<name>-dark.png"
// there, to look at.
void saveShots(pinora::testing::QmlHarness& harness, QQuickItem* item, QSize size, const QString& name)
{
    const QString shots = qEnvironmentVariable("PINORA_WIDGET_SHOTS");
    if (shots.isEmpty())
        return;
    // The theme is a singleton of this engine, so changing its source affects each view the
    // harness made. The pointer is null if the type is not registered, hence the checks.
    auto* theme = harness.engine().singletonInstance<Theme*>(qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
    MemoryAppearanceSource appearance;
    if (theme)
        theme->setSource(&appearance);
    for (const bool dark : {false, true}) {
        appearance.set({dark, false, 1.0});
        harness.render(item, size).save(QDir(shots).filePath(
            name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
    }
    // `appearance` ends with this function, so the theme must let go of it first or it would be
    // left with a dangling pointer.
    if (theme)
        theme->setSource(nullptr);
}

// Visibility in Qt Quick includes the parents, so an item inside a hidden one counts as not shown.
// A missing item gives false as well, so a false result does not tell absent from hidden.
bool shown(QObject* root, const QString& name)
{
    QQuickItem* item = findItem(qobject_cast<QQuickItem*>(root), name);
    return item && item->isVisible();
}

} // namespace

TEST(WidgetViews, EveryStateOfEveryFamilyLoadsWithoutWarnings)
{
    struct Case {
        const char* name;
        WidgetFamily family;
        int tabs, cards;
        bool fails;
        bool demo;
    };
    // The tab and card counts mean nothing for demo cases, which bring their own sample. Six
    // folders lead to the stepper and the pill with a position, three and four to the plain forms.
    // The name also becomes the file name of the saved pictures.
    const QList<Case> cases = {
        {"small-demo", WidgetFamily::small, 0, 0, false, true},
        {"medium-demo", WidgetFamily::medium, 0, 0, false, true},
        {"large-demo", WidgetFamily::large, 0, 0, false, true},
        {"small-pill", WidgetFamily::small, 3, 5, false, false},
        {"small-pill-position", WidgetFamily::small, 6, 5, false, false},
        {"medium-tabs", WidgetFamily::medium, 3, 3, false, false},
        {"large-stepper", WidgetFamily::large, 6, 10, false, false},
        {"large-tabs", WidgetFamily::large, 4, 10, false, false},
        {"medium-empty", WidgetFamily::medium, 1, 0, false, false},
        {"medium-failed", WidgetFamily::medium, 0, 0, true, false},
        {"small-failed", WidgetFamily::small, 0, 0, true, false},
    };
    // With PINORA_WIDGET_SHOTS set, each state is also drawn to PNG files there, in the light
    // and the dark appearance, to look at.
    const QString shots = qEnvironmentVariable("PINORA_WIDGET_SHOTS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetHarness harness;
        const auto subject = c.demo ? QuickCopyTimeline::demo(c.family)
                                    : timeline(c.family, c.tabs, c.cards, c.fails);
        const QSize size = sizeOf(c.family);
        auto view = widgetView(harness, subject.get());
        ASSERT_TRUE(view);
        auto* item = qobject_cast<QQuickItem*>(view.get());
        // Fetched after the view was created.
        auto* theme = harness.engine().singletonInstance<Theme*>(
            qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
        MemoryAppearanceSource appearance;
        if (theme)
            theme->setSource(&appearance);
        // Both appearances are drawn even when no pictures are saved, so a binding that goes wrong
        // in just one of them still leaves a warning for the check below.
        for (const bool dark : {false, true}) {
            appearance.set({dark, false, 1.0});
            const QImage image = harness.render(item, size);
            EXPECT_FALSE(image.isNull());
            if (!shots.isEmpty())
                image.save(QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(
                    QString::fromUtf8(c.name), dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        // Has to come before the end of the loop body, where `appearance` is destroyed ahead of
        // the harness and its theme.
        if (theme)
            theme->setSource(nullptr);
        EXPECT_TRUE(harness.viewWarnings().isEmpty()) << harness.viewWarnings().join(u'\n').toStdString();
    }
}

TEST(WidgetViews, TheHeaderAndContentFollowTheEntry)
{
    WidgetHarness harness;
    const auto small = timeline(WidgetFamily::small, 3, 5, false);
    const auto medium = QuickCopyTimeline::demo(WidgetFamily::medium);
    const auto failed = timeline(WidgetFamily::medium, 0, 0, true);
    const auto stepper = timeline(WidgetFamily::large, 6, 10, false);
    // Each view gets a name of its own. The views live side by side in one engine, and setting a
    // shared name again would rebind the earlier ones to the new timeline.
    harness.engine().rootContext()->setContextProperty(QStringLiteral("smallTimeline"), small.get());
    harness.engine().rootContext()->setContextProperty(QStringLiteral("mediumTimeline"), medium.get());
    harness.engine().rootContext()->setContextProperty(QStringLiteral("failedTimeline"), failed.get());
    harness.engine().rootContext()->setContextProperty(QStringLiteral("stepperTimeline"), stepper.get());
    const auto make = [&](const char* name, QSize size) {
        return harness.create(QStringLiteral("import Pinora.WidgetFeature\nQuickCopyWidgetView { "
                                             "timeline: %1; width: %2; height: %3 }")
                                  .arg(QString::fromUtf8(name)).arg(size.width()).arg(size.height()));
    };

    const auto smallView = make("smallTimeline", sizeOf(WidgetFamily::small));
    EXPECT_TRUE(shown(smallView.get(), QStringLiteral("widget.cyclePill")));
    // The small family gives no tap hint even though two of its five cards are on show.
    EXPECT_FALSE(shown(smallView.get(), QStringLiteral("widget.tapHint")));

    const auto mediumView = make("mediumTimeline", sizeOf(WidgetFamily::medium));
    EXPECT_TRUE(shown(mediumView.get(), QStringLiteral("widget.tapHint")));
    EXPECT_FALSE(shown(mediumView.get(), QStringLiteral("widget.emptyText")));

    const auto failedView = make("failedTimeline", sizeOf(WidgetFamily::medium));
    // Looked up directly and not through `shown`, because the wording is checked too: a failed
    // read must not look like an empty folder.
    auto* text = findItem(qobject_cast<QQuickItem*>(failedView.get()), QStringLiteral("widget.emptyText"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->property("text").toString(), l10n::text(QStringLiteral("widget.readFailed")));
    EXPECT_FALSE(shown(failedView.get(), QStringLiteral("widget.tapHint")));

    const auto stepperView = make("stepperTimeline", sizeOf(WidgetFamily::large));
    // Six folders are more than a row takes, so the header has step buttons.
    EXPECT_TRUE(shown(stepperView.get(), QStringLiteral("widget.nextFolder")));
    EXPECT_TRUE(harness.viewWarnings().isEmpty()) << harness.viewWarnings().join(u'\n').toStdString();
}

TEST(WidgetViews, TheGalleryAndTheFolderChoiceLoad)
{
    WidgetHarness harness;
    // Owns the previews. The QVariantList below holds bare pointers to them, so this vector must
    // live as long as the gallery view.
    std::vector<std::unique_ptr<QuickCopyTimeline>> previews;
    QVariantList list;
    for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}) {
        previews.push_back(QuickCopyTimeline::demo(family));
        list.append(QVariant::fromValue(previews.back().get()));
    }
    harness.engine().rootContext()->setContextProperty(QStringLiteral("previewList"), list);
    // The second name contains markup, so the saved picture shows whether a folder's name is drawn
    // as plain text.
    const QVariantList options{
        QVariantMap{{"id", "00000000-0000-0000-0000-000000000000"}, {"name", "Automatic"}},
        QVariantMap{{"id", "AAAAAAAA-0000-0000-0000-000000000001"}, {"name", "<b>Work</b>"}}};
    harness.engine().rootContext()->setContextProperty(QStringLiteral("choices"), options);

    auto gallery = harness.create(QStringLiteral(
        "import Pinora.WidgetFeature\nWidgetGalleryView { previews: previewList; width: 980; height: 560 }"));
    ASSERT_TRUE(gallery);
    EXPECT_TRUE(shown(gallery.get(), QStringLiteral("widget.gallery.add.large")));
    auto choice = harness.create(QStringLiteral(
        "import Pinora.WidgetFeature\nFolderChoiceView { options: choices; chosenID: "
        "'AAAAAAAA-0000-0000-0000-000000000001'; width: 320; height: 380 }"));
    ASSERT_TRUE(choice);

    saveShots(harness, qobject_cast<QQuickItem*>(gallery.get()), QSize(980, 560), QStringLiteral("gallery"));
    saveShots(harness, qobject_cast<QQuickItem*>(choice.get()), QSize(320, 380), QStringLiteral("folder-choice"));
    EXPECT_TRUE(harness.viewWarnings().isEmpty()) << harness.viewWarnings().join(u'\n').toStdString();
}

namespace {

// A medium or large widget switching between folders named `names`.
std::unique_ptr<QuickCopyTimeline> namedTabs(WidgetFamily family, const QStringList& names)
{
    // Built once and copied into the loader, so the folder ids stay the same however often it
    // reads.
    QList<FolderSummary> listed;
    for (const QString& name : names)
        listed.append(FolderSummary(QUuid::createUuid(), name));
    QuickCopyTimeline::Services services;
    services.load = [listed](const auto&, const auto&) -> Result<ExtensionLibraryData> {
        // Shows the second folder, so `names` needs at least two entries.
        return ExtensionLibraryData(listed, listed[1].id, sampleCards().mid(0, 4));
    };
    auto made = std::make_unique<QuickCopyTimeline>(family, std::move(services));
    made->reload();
    EXPECT_TRUE(QTest::qWaitFor([&] { return made->readCount() >= 1; }, 10000));
    return made;
}

// Tabs sit in nested items with coordinates of their own; mapping them all to the root makes their
// edges comparable.
QRectF sceneRect(QQuickItem* item, QQuickItem* root)
{
    return item->mapRectToItem(root, QRectF(0, 0, item->width(), item->height()));
}

// Reads fontInfo, which describes the font really drawn after shrinking to fit, whereas the font
// property holds the size that was asked for. If the property is missing the result is 0, which
// fails the size checks.
int shownPixelSize(QQuickItem* text)
{
    return text->property("fontInfo").value<QVariantMap>().value(QStringLiteral("pixelSize")).toInt();
}

} // namespace

TEST(WidgetViews, TheTabRowFitsTheHeaderWithLongFolderNames)
{
    const QStringList longNames{QStringLiteral("Customer replies"), QStringLiteral("Email signatures"),
                                QStringLiteral("Shipping addresses"),
                                QStringLiteral("Meeting notes for the quarter")};
    // Two of these names also appear in the long list, so just "Work" and "Links" fall under the
    // stricter rule for short names further down.
    const QStringList someShort{QStringLiteral("Work"), QStringLiteral("Customer replies"),
                                QStringLiteral("Email signatures"), QStringLiteral("Links")};
    struct Case {
        const char* name;
        WidgetFamily family;
        QStringList names;
    };
    const QList<Case> cases = {{"medium", WidgetFamily::medium, longNames},
                               {"large", WidgetFamily::large, longNames},
                               {"medium-some-short", WidgetFamily::medium, someShort}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetHarness harness;
        const auto subject = namedTabs(c.family, c.names);
        // Four folders are the most a row takes; with a fifth there would be a stepper and no tabs
        // to measure.
        ASSERT_EQ(subject->header(), QStringLiteral("tabBar"));
        const QSize size = sizeOf(c.family);
        auto view = widgetView(harness, subject.get());
        ASSERT_TRUE(view);
        auto* root = qobject_cast<QQuickItem*>(view.get());
        // The header line sits inside the widget's 12-pixel margins.
        const qreal headerRight = size.width() - 12;
        // Rows place their items when drawn.
        harness.render(root, size);

        // The right edge of the tab before. Each tab has to start at or after it, which checks
        // both the order and the gaps.
        qreal lastRight = 0;
        for (const QVariant& tab : subject->tabs()) {
            const QVariantMap entry = tab.toMap();
            const QString name = entry.value(QStringLiteral("name")).toString();
            SCOPED_TRACE(name.toStdString());
            QQuickItem* button = findItem(root, QStringLiteral("widget.tab.") + entry.value(QStringLiteral("id")).toString());
            ASSERT_TRUE(button);
            const QRectF place = sceneRect(button, root);
            EXPECT_GE(place.left(), lastRight) << "tabs do not overlap";
            // Half a pixel of slack, as layout positions can be fractions.
            EXPECT_LE(place.right(), headerRight + 0.5) << "the row stays inside the widget";
            EXPECT_GT(place.width(), 30) << "every tab keeps room for its name";
            lastRight = place.right();

            QQuickItem* label = button->childItems().value(0);
            ASSERT_TRUE(label);
            EXPECT_LE(label->property("contentWidth").toReal(), label->width() + 0.5);
            // Full size is 11, and 0.75 of that is 8.25, so 9 is the smallest whole pixel size
            // that does not go below it.
            EXPECT_GE(shownPixelSize(label), 9) << "names shrink to 0.75 of their size at most";
            // Shrinking comes before cutting: a shortened name at 10 or 11 pixels would mean that
            // room was given away.
            if (label->property("truncated").toBool()) {
                EXPECT_EQ(shownPixelSize(label), 9) << "a name is cut short only at its smallest";
            }
            // Long neighbours must not cost a short name its size, so "Work" has to stay at 11
            // pixels next to "Customer replies".
            if (!longNames.contains(name)) {
                EXPECT_FALSE(label->property("truncated").toBool());
                EXPECT_EQ(shownPixelSize(label), 11) << "a short name keeps its size";
            }
        }
        saveShots(harness, root, size, QStringLiteral("tabs-") + QString::fromUtf8(c.name));
        EXPECT_TRUE(harness.viewWarnings().isEmpty()) << harness.viewWarnings().join(u'\n').toStdString();
    }
}

TEST(WidgetViews, PicturesFollowTheRoundedCornersOfTheirCards)
{
    // A titled image shows its picture at the card's leading edge, an untitled one fills the
    // tile: both pictures green, the second as wide for its height as the tile, so that both
    // reach the card's corners.
    const QList<ExtensionClip> cards = sampleCards();
    const ExtensionClip& titled = cards[2];
    const ExtensionClip& untitled = cards[5];
    const QString dir = pinora::testing::makeTempDir();
    const ImageStore store(dir);
    // Only the titled card has a picture at first. The other one's depends on the tile's size,
    // which is known once a view has been laid out.
    store.store(pinora::testing::encodedPng(120, 90, Qt::green), titled.id, BlobKind::thumbnail);
    pinora::testing::QmlHarness harness;
    harness.engine().addImageProvider(WidgetThumbnailProvider::providerID, new WidgetThumbnailProvider(store));

    QuickCopyTimeline::Services services;
    services.load = [&](const auto&, const auto&) -> Result<ExtensionLibraryData> {
        const QList<FolderSummary> listed = folders(1);
        return ExtensionLibraryData(listed, listed.first().id, {titled, untitled});
    };
    // Lets the cells follow a thumbnail that is stored later, although the cards themselves stay
    // the same between the two reads.
    services.pictureVersion = QuickCopyEntry::thumbnailVersion(store);
    QuickCopyTimeline subject(WidgetFamily::medium, std::move(services));
    subject.setPinnedFolderID(folders(1).first().id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return subject.readCount() >= 1; }, 10000));
    const QSize size = sizeOf(WidgetFamily::medium);
    auto view = widgetView(harness, &subject);
    ASSERT_TRUE(view);
    auto* root = qobject_cast<QQuickItem*>(view.get());
    QQuickItem* titledCell = findItem(root, QStringLiteral("widget.card.") + uuidText(titled.id));
    QQuickItem* untitledCell = findItem(root, QStringLiteral("widget.card.") + uuidText(untitled.id));
    ASSERT_TRUE(titledCell && untitledCell);
    // The picture's area is the cell's width less 12 and its full height. Three times that size
    // keeps the proportions, so the picture fills the area to its corners.
    const QSize tile(qRound(untitledCell->width()) - 12, qRound(untitledCell->height()));
    store.store(pinora::testing::encodedPng(tile.width() * 3, tile.height() * 3, Qt::green), untitled.id,
                BlobKind::thumbnail);
    // The view picks up the new picture through this read; the wait for a count of 2 makes sure
    // the first read is not mistaken for it.
    subject.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return subject.readCount() >= 2; }, 10000));
    // The new entry made the cells anew.
    titledCell = findItem(root, QStringLiteral("widget.card.") + uuidText(titled.id));
    untitledCell = findItem(root, QStringLiteral("widget.card.") + uuidText(untitled.id));
    ASSERT_TRUE(titledCell && untitledCell);
    for (const char* name : {"widget.rowImage", "widget.tileImage"}) {
        QQuickItem* image = findItem(name == std::string("widget.rowImage") ? titledCell : untitledCell,
                                     QString::fromLatin1(name));
        ASSERT_TRUE(image) << name;
        // Status 1 is Image.Ready. Pictures can arrive after the cells exist, and drawing before
        // that would leave nothing green to find.
        EXPECT_TRUE(QTest::qWaitFor([&] { return image->property("status").toInt() == 1; }, 10000)) << name;
    }

    const QImage shot = harness.render(root, size);
    // Allows some spread in the colour, since scaling and smoothing can shift it slightly. Points
    // are rounded to whole pixels of the one picture drawn above.
    const auto green = [&](QPointF at) {
        const QColor pixel = shot.pixelColor(at.toPoint());
        return pixel.green() > 200 && pixel.red() < 60 && pixel.blue() < 60;
    };
    // The right and bottom edges of these rectangles lie one past the last pixel, so an offset of
    // -2 there matches +1 at the left and top.
    const QRectF a = sceneRect(titledCell, root);
    const QRectF b = sceneRect(untitledCell, root);
    // The pictures are there...
    EXPECT_TRUE(green(a.topLeft() + QPointF(25, a.height() / 2)));
    EXPECT_TRUE(green(b.topRight() + QPointF(-20, b.height() / 2)));
    // Four pixels in from both edges is already inside the rounding. Without this check the corner
    // tests below would also pass for a picture that stops short of the corner.
    EXPECT_TRUE(green(b.topRight() + QPointF(-4, 4))) << "the tile's picture reaches its corner";
    // ...but not past the rounded corners of their cards.
    for (const QPointF corner : {a.topLeft() + QPointF(1, 1), a.bottomLeft() + QPointF(1, -2),
                                 b.topRight() + QPointF(-2, 1), b.bottomRight() + QPointF(-2, -2)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y()).toStdString());
        EXPECT_FALSE(green(corner));
    }
    // No read fails in this test, so the unfiltered warnings are checked.
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join(u'\n').toStdString();
}

TEST(WidgetViews, APressedCardTakesItsClickThroughAReadThatFindsNothingNew)
{
    // Pinora's library: a folder with a text card and a picture with its thumbnail.
    struct Saved {
        QUuid folder, text, picture;
    };
    // The model objects are made and used on the helper thread; just their ids come back. ASSERT
    // cannot be used in a lambda that returns a value, so a failure comes back as a Saved with
    // null ids.
    const Saved saved = pinora::testing::onHelperThread([] {
        auto container = ClipStore::makeContainer(ClipStore::configuration(AppGroup::identifier));
        if (!container)
            return Saved();
        ModelContext context(*container);
        auto folder = Folder::make(QStringLiteral("Work"), 0);
        auto text = ClipCard::make(QStringLiteral("Address"), QStringLiteral("12 Harbour Lane"),
                                   ClipType::text, folder);
        auto picture = ClipCard::make(QString(), QString(), ClipType::image, folder);
        context.insert(folder);
        context.insert(text);
        context.insert(picture);
        // The picture goes into the shared image store under the card's own id, the same store
        // that the thumbnail provider and the picture version below read from.
        if (!context.save().ok() ||
            !ImageStore::shared().store(pinora::testing::encodedPng(120, 90, Qt::darkYellow),
                                        picture->id(), BlobKind::thumbnail))
            return Saved();
        return Saved{folder->id(), text->id(), picture->id()};
    });
    ASSERT_FALSE(saved.folder.isNull());

    // The widget as the program composes it.
    pinora::testing::QmlHarness harness;
    harness.engine().addImageProvider(WidgetThumbnailProvider::providerID,
                                      new WidgetThumbnailProvider(ImageStore::shared()));
    QStringList opened;
    QuickCopyTimeline::Services services;
    // The real loader reads the library saved above, so the second read goes through the store
    // again and builds its cards anew, with equal content.
    services.load = QuickCopyEntry::libraryLoader(WidgetLayout::cardLimit);
    services.pictureVersion = QuickCopyEntry::thumbnailVersion(ImageStore::shared());
    services.selectedFolderID = [] { return ExtensionPreferences::selectedFolderID(); };
    services.openLink = [&](const QString& link) { opened.append(link); };
    QuickCopyTimeline subject(WidgetFamily::medium, std::move(services));
    subject.setPinnedFolderID(saved.folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return subject.readCount() >= 1; }, 10000));
    ASSERT_EQ(subject.visibleCardCount(), 2);

    // Mouse events need a window that is really shown. It is declared before the view, so the view
    // is destroyed first.
    QQuickWindow window;
    const QSize size = sizeOf(WidgetFamily::medium);
    auto view = widgetView(harness, &subject);
    ASSERT_TRUE(view);
    auto* root = qobject_cast<QQuickItem*>(view.get());
    window.resize(size);
    // Sets the visual parent alone; `view` still owns the item.
    root->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto cardItem = [&](const QUuid& id) { return findItem(root, QStringLiteral("widget.card.") + uuidText(id)); };
    // A QPointer turns null when its item is destroyed. A bare pointer could not show that, as a
    // new item might be given the same address.
    const QPointer<QQuickItem> card = cardItem(saved.text);
    const QPointer<QQuickItem> picture = cardItem(saved.picture);
    ASSERT_TRUE(card && picture);
    QQuickItem* tile = findItem(picture, QStringLiteral("widget.tileImage"));
    ASSERT_TRUE(tile);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tile->property("status").toInt() == 1; }, 10000));
    // Takes the address from the timeline's cells and not from the image item, so it shows what
    // the timeline hands to the views.
    const auto thumbnail = [&] {
        for (const QVariant& cell : subject.cells()) {
            if (cell.toMap().value(QStringLiteral("id")) == uuidText(saved.picture))
                return cell.toMap().value(QStringLiteral("thumbnail")).toString();
        }
        return QString();
    };
    const QString address = thumbnail();
    ASSERT_FALSE(address.isEmpty());

    // The reload signal comes, or the widget is shown again, between press and release.
    const QPoint at = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, at);
    subject.reload();
    // The read has to land while the button is down. If it replaced the cells, the pressed item
    // would be gone and the release would not complete a click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return subject.readCount() >= 2; }, 10000));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at);

    EXPECT_EQ(opened, QStringList{QStringLiteral("pinora://copy?id=") + uuidText(saved.text)})
        << "the click reached the card";
    // Checks both that the old item is still alive and that a search by name finds that very item,
    // not a second one beside it.
    EXPECT_TRUE(card && cardItem(saved.text) == card) << "the cells were made anew";
    EXPECT_TRUE(picture && cardItem(saved.picture) == picture);
    // A changed address would make the cells differ from the old ones and the picture load again,
    // though nothing in the library had changed.
    EXPECT_EQ(thumbnail(), address) << "the same picture keeps its address";
    // Takes the view out of the window while both still exist.
    root->setParentItem(nullptr);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join(u'\n').toStdString();
}
