#include "CardEditorSheet.h"

#include "support/MemoryStore.h"

#include "../../tests/DiskStore.h"
#include "../../tests/MemoryLibrary.h"
#include "../../tests/ScriptedAssets.h"
#include "AwaitTask.h"
#include "CardCopyFeedback.h"
#include "ClipCard.h"
#include "ImageStore.h"
#include "L10n.h"
#include "MemoryPasteboard.h"
#include "QmlHarness.h"
#include "Screenshots.h"
#include "UniformType.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Pinora_CardActionsPlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// The editor view over a sheet, shown in a window of the sheet's smallest size. With
// PINORA_SHOTS set to a directory, each state is also written there (see saveShots).
class EditorView : public ::testing::Test, public MemoryLibrary {
protected:
    // The style the program itself uses.
    static void SetUpTestSuite() { QQuickStyle::setStyle(QStringLiteral("Fusion")); }

    // A sheet that outlives its view, as the presenting window keeps it.
    CardEditorSheet& makeSheet(std::shared_ptr<ClipCard> card)
    {
        sheets.push_back(std::make_unique<CardEditorSheet>(*context, assets, inbox, card));
        return *sheets.back();
    }

    void show(CardEditorSheet& sheet)
    {
        view.reset();
        window.reset();
        QQmlComponent component(&harness.engine());
        component.setData(QByteArrayLiteral("import QtQuick\nimport Pinora.CardActions\n"
                                            "CardEditorView { }"),
                          QUrl(QStringLiteral("qrc:/harness/Editor.qml")));
        for (const QQmlError& error : component.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        view.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("sheet"), QVariant::fromValue(&sheet)}})));
        if (!view)
            qFatal("%s", qPrintable(component.errorString()));
        window = std::make_unique<QQuickWindow>();
        window->resize(int(view->implicitWidth()), int(view->implicitHeight()));
        view->setParentItem(window->contentItem());
        view->setSize(window->size());
        window->show();
        QCoreApplication::processEvents();
    }

    // The editor of a card whose content is still on the server, its download held.
    CardEditorSheet& showDownloading()
    {
        auto awaited = addCard(QString(), ClipType::text, nullptr, QStringLiteral("From my phone"));
        awaited->setBlobID(QStringLiteral("on-the-server"));
        EXPECT_TRUE(context->save().ok());
        assets.gate = std::make_shared<Gate>();
        CardEditorSheet& waiting = makeSheet(awaited);
        show(waiting);
        return waiting;
    }

    QQuickItem* find(const char* name) const
    {
        return view->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    // Popups live in the window's overlay, not under the view.
    QObject* findAnywhere(const char* name) const
    {
        if (QObject* inView = view->findChild<QObject*>(QString::fromLatin1(name)))
            return inView;
        return window->contentItem()->findChild<QObject*>(QString::fromLatin1(name));
    }

    void shoot(const QString& name) { saveShots(harness.engine(), *window, name); }

    void TearDown() override
    {
        view.reset();
        window.reset();
        QStringList warnings = harness.warnings();
        warnings.removeIf([this](const QString& line) { return expectedWarnings.contains(line); });
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    // Lines the store logs for what a test does on purpose.
    QStringList expectedWarnings;

    QmlHarness harness;
    ImageStore files{makeTempDir()};
    ScriptedAssets assets{files};
    std::vector<std::unique_ptr<CardEditorSheet>> sheets;
    std::unique_ptr<QQuickItem> view;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(EditorView, NewCardSavesOnlyWithContent)
{
    CardEditorSheet& sheet = makeSheet(nullptr);
    show(sheet);
    QQuickItem* save = find("editor.save");
    ASSERT_TRUE(save && find("editor.cancel") && find("editor.content"));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(find("editor.content")->hasActiveFocus());

    sheet.editor()->setContent(QStringLiteral(" \n "));
    EXPECT_FALSE(save->isEnabled());
    sheet.editor()->setContent(QStringLiteral("A note to keep"));
    EXPECT_TRUE(save->isEnabled());
    shoot(QStringLiteral("editor-new"));
}

TEST_F(EditorView, EditingFillsTheFieldsAndTheDeletedAlertOffersWhatFits)
{
    auto card = addCard(QStringLiteral("https://pinora.example/notes"), ClipType::link, nullptr,
                        QStringLiteral("Reading list"));
    CardEditorSheet& sheet = makeSheet(card);
    show(sheet);
    EXPECT_EQ(find("editor.titleField")->property("text").toString(), "Reading list");
    EXPECT_EQ(find("editor.content")->property("text").toString(), card->content());
    shoot(QStringLiteral("editor-edit"));

    card->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context->save().ok());
    sheet.editor()->setContent(QStringLiteral("https://pinora.example/other"));
    sheet.save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.editor()->cardDeletedElsewhere(); }, 5000));
    QObject* alert = findAnywhere("editor.deletedAlert");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(QTest::qWaitFor([&] { return alert->property("opened").toBool(); }, 2000));
    auto* saveAsNew = qobject_cast<QQuickItem*>(findAnywhere("editor.deleted.saveAsNew"));
    ASSERT_TRUE(saveAsNew && findAnywhere("editor.deleted.discard"));
    EXPECT_TRUE(saveAsNew->isVisible());
    shoot(QStringLiteral("editor-deleted"));
}

// A body the store cannot give is told as a read failure, with the one button that closes
// the alert; the card is not offered for discarding as one deleted elsewhere.
TEST_F(EditorView, ABodyThatCannotBeReadShowsTheReadFailure)
{
    DiskStore store;
    ASSERT_TRUE(store.context);
    // The card as the grid lists it, without its body; then the store file goes away.
    ModelContext grid(store.context->container());
    const auto listed = store.saveListed(grid, "Recipe", "two eggs");
    ASSERT_TRUE(listed);
    ASSERT_TRUE(QFile::rename(store.configuration.url, store.configuration.url + ".aside"));

    auto sheet = std::make_unique<CardEditorSheet>(grid, assets, store.inbox, listed);
    show(*sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->editor()->readFailed(); }, 5000));
    QObject* alert = findAnywhere("editor.readFailedAlert");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(QTest::qWaitFor([&] { return alert->property("opened").toBool(); }, 2000));
    EXPECT_EQ(alert->property("title").toString(), l10n::text(QStringLiteral("widget.readFailed")));
    EXPECT_FALSE(sheet->editor()->cardDeletedElsewhere());
    EXPECT_FALSE(findAnywhere("editor.deletedAlert")->property("visible").toBool());
    EXPECT_EQ(find("editor.titleField")->property("text").toString(), "Recipe");
    shoot(QStringLiteral("editor-read-failed"));
    view.reset();
    window.reset();
}

// A card deleted elsewhere before its editor opens is found while the sheet is being made;
// the alert that says so still opens once the sheet is in its window.
TEST_F(EditorView, ACardGoneBeforeTheEditorOpensShowsTheDeletedAlert)
{
    DiskStore store;
    ASSERT_TRUE(store.context);
    ModelContext grid(store.context->container());
    std::shared_ptr<ClipCard> card;
    const auto listed = store.saveListed(grid, "Recipe", "two eggs", &card);
    ASSERT_TRUE(listed);
    // Gone from the store, as another device's deletion takes it, while the grid still lists it.
    store.context->remove(card);
    ASSERT_TRUE(store.context->save().ok());
    expectedWarnings << QStringLiteral("record ClipCard 1 no longer exists");

    auto sheet = std::make_unique<CardEditorSheet>(grid, assets, store.inbox, listed);
    show(*sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->editor()->cardDeletedElsewhere(); }, 5000));
    QObject* alert = findAnywhere("editor.deletedAlert");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(QTest::qWaitFor([&] { return alert->property("opened").toBool(); }, 2000));
    EXPECT_FALSE(sheet->editor()->readFailed());
    view.reset();
    window.reset();
}

TEST_F(EditorView, TitleOnlyCardsShowTheirRowAndNote)
{
    auto image = addCard(QString(), ClipType::image, nullptr, QStringLiteral("Screenshot"));
    QImage pixels(640, 360, QImage::Format_RGB32);
    pixels.fill(QColor(0x2a, 0x9d, 0x8f));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "PNG");
    ASSERT_TRUE(files.store(png, image->id(), BlobKind::original));

    CardEditorSheet& sheet = makeSheet(image);
    show(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.hasImage(); }, 5000));
    EXPECT_TRUE(find("editor.save")->isEnabled()) << "a title-only card saves from the start";
    EXPECT_TRUE(find("editor.image")->isVisible());
    EXPECT_FALSE(find("editor.contentDownloading")->isVisible());
    EXPECT_FALSE(find("editor.note")->property("text").toString().isEmpty());
    shoot(QStringLiteral("editor-image"));

    CardEditorSheet& waiting = showDownloading();
    EXPECT_TRUE(find("editor.contentDownloading")->isVisible());
    sheet.editor()->setSaveFailed(true);
    waiting.editor()->setSaveFailed(true);
    QObject* failed = findAnywhere("editor.saveFailedAlert");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed->property("opened").toBool(); }, 2000));
    shoot(QStringLiteral("editor-downloading-failed"));
    // The download ends here, while the card it writes into still exists.
    assets.gate->open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !waiting.downloadingContent(); }, 5000));
}

// A text too long for the text editor never reaches one: the view shows its start read-only
// with a note, and the title stays editable and saveable.
TEST_F(EditorView, ATextTooLongToEditShowsItsStartAndKeepsTheTitleEditable)
{
    QString body = QStringLiteral("The first line of a long log\n");
    while (body.toUtf8().size() <= CardEditor::editableBytes)
        body += QStringLiteral("another line of the same long log, and more of it\n");
    auto card = addCard(body, ClipType::text, nullptr, QStringLiteral("Build log"));
    CardEditorSheet& sheet = makeSheet(card);
    show(sheet);
    EXPECT_EQ(sheet.contentArea(), CardEditorSheet::ContentArea::LongText);
    EXPECT_EQ(find("editor.content"), nullptr) << "no text editor is made for it";
    QQuickItem* start = find("editor.lockedContent");
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->isVisible());
    EXPECT_TRUE(start->property("text").toString().startsWith("The first line of a long log"));
    EXPECT_EQ(find("editor.note")->property("text").toString(),
              l10n::text("editor.contentTooLong"));
    EXPECT_TRUE(find("editor.titleField")->hasActiveFocus());
    EXPECT_TRUE(find("editor.save")->isEnabled());
    shoot(QStringLiteral("editor-long-text"));

    // A text that fits goes into the text editor as before.
    auto shortCard = addCard(QStringLiteral("short"), ClipType::text, nullptr, QString());
    CardEditorSheet& fits = makeSheet(shortCard);
    show(fits);
    ASSERT_TRUE(find("editor.content"));
    EXPECT_EQ(find("editor.content")->property("text").toString(), "short");
}

// The download's spinner turns only while the editor's window shows.
TEST_F(EditorView, TheDownloadSpinnerRestsWhileTheWindowIsAway)
{
    CardEditorSheet& waiting = showDownloading();
    ASSERT_TRUE(find("editor.contentDownloading")->isVisible());
    EXPECT_EQ(QmlHarness::motionWhileAway(*window, QStringLiteral("BusySpinner"))
                  .join('\n')
                  .toStdString(),
              "");
    assets.gate->open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !waiting.downloadingContent(); }, 5000));
}

TEST_F(EditorView, AStoredCardIsSharedFromTheBarAndAFailureIsTold)
{
    MemoryPasteboard board;
    CardCopyFeedback feedback(board, assets, nullptr);
    auto card = addCard(QStringLiteral("words to pass on"), ClipType::text);

    CardEditorSheet& fresh = makeSheet(nullptr);
    fresh.setSharing({&feedback, &board, makeTempDir()});
    show(fresh);
    EXPECT_FALSE(find("editor.share")->isVisible()) << "a card not yet stored has nothing to share";

    CardEditorSheet& sheet = makeSheet(card);
    show(sheet);
    QQuickItem* share = find("editor.share");
    ASSERT_TRUE(share);
    EXPECT_TRUE(share->isVisible());
    EXPECT_FALSE(share->isEnabled()) << "no way to share was given";
    sheet.setSharing({&feedback, &board, QDir(makeTempDir()).filePath("share-exports")});
    EXPECT_TRUE(share->isEnabled());

    // The stored text leaves as a file, whatever is being typed.
    sheet.editor()->setContent(QStringLiteral("not saved yet"));
    QMetaObject::invokeMethod(share, "clicked");
    auto* menu = findAnywhere("editor.shareMenu");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 2000));
    auto* copyFile = menu->findChild<QObject*>(QStringLiteral("editor.share.copyFile"));
    ASSERT_TRUE(copyFile);
    QMetaObject::invokeMethod(copyFile, "triggered");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board.items().isEmpty(); }, 5000));
    const QUrl file =
        QUrl::fromEncoded(board.items().first().data(TypeId::fileUrl).value_or(QByteArray()));
    QFile shared(file.toLocalFile());
    ASSERT_TRUE(shared.open(QIODevice::ReadOnly));
    EXPECT_EQ(shared.readAll(), "words to pass on");

    // Where share files cannot be written, the sheet says so over itself.
    const QString blocked = QDir(makeTempDir()).filePath("a-file");
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    sheet.setSharing({&feedback, &board, blocked});
    sheet.share(QStringLiteral("copyFile"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.shareProblem().isEmpty(); }, 5000));
    QObject* alert = findAnywhere("editor.shareProblemAlert");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(QTest::qWaitFor([&] { return alert->property("opened").toBool(); }, 2000));
    EXPECT_EQ(alert->property("title").toString(), l10n::text("card.share.failed"));
    shoot(QStringLiteral("editor-share-failed"));
    QMetaObject::invokeMethod(alert, "close");
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.shareProblem().isEmpty(); }, 2000));
}

} // namespace
