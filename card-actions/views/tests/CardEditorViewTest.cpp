#include "CardEditorSheet.h"

#include "support/MemoryStore.h"

#include "../../tests/MemoryLibrary.h"
#include "../../tests/ScriptedAssets.h"
#include "AwaitTask.h"
#include "ClipCard.h"
#include "ImageStore.h"
#include "QmlHarness.h"
#include "Screenshots.h"

#include <QBuffer>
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
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }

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

    auto awaited = addCard(QString(), ClipType::text, nullptr, QStringLiteral("From my phone"));
    awaited->setBlobID(QStringLiteral("on-the-server"));
    ASSERT_TRUE(context->save().ok());
    assets.gate = std::make_shared<Gate>();
    CardEditorSheet& waiting = makeSheet(awaited);
    show(waiting);
    EXPECT_TRUE(find("editor.contentDownloading")->isVisible());
    sheet.editor()->setSaveFailed(true);
    waiting.editor()->setSaveFailed(true);
    QObject* failed = findAnywhere("editor.saveFailedAlert");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed->property("opened").toBool(); }, 2000));
    shoot(QStringLiteral("editor-downloading-failed"));
    assets.gate->open();
}

} // namespace
