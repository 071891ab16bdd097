/*
 * Checks how one placed widget's settings travel to and from its instance record. A save goes
 * through WidgetInstallation's records, where the main program's check finds the widget too, and
 * loadAll reads them back. The middle test calls fromJson directly to see what damaged members
 * turn into. The last one starts from a record with members the settings do not know and follows
 * it through two saves.
 */
#include "WidgetInstanceSettings.h"

#include "WidgetInstallation.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pinora;

namespace {
const QUuid folder(QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}"));
}

TEST(WidgetInstanceSettings, KeepsFamilyPinAndPlaceInTheInstanceRecord)
{
    WidgetInstanceSettings settings = WidgetInstanceSettings::make(WidgetFamily::large);
    settings.pinnedFolderID = folder;
    settings.position = QPoint(40, 60);
    ASSERT_TRUE(settings.save());

    const auto all = WidgetInstanceSettings::loadAll();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1);
    EXPECT_EQ(all->first(), settings);
    const auto instances = WidgetInstallation::instances();
    ASSERT_TRUE(instances);
    // The save has to record the kind as well, since the instance list identifies a widget by id
    // and kind together.
    EXPECT_EQ(*instances, (QList<WidgetInstallation::Instance>{{settings.id, QStringLiteral("QuickCopyWidget")}}))
        << "the main program's installation check sees the widget";
    const auto record = WidgetInstallation::record(settings.id);
    ASSERT_TRUE(record);
    // The test sets no size, so save has to work out 364 by 382 from the large family.
    EXPECT_EQ(record->value(QStringLiteral("width")).toInt(), 364);
    EXPECT_EQ(record->value(QStringLiteral("height")).toInt(), 382);

    // Clearing up matters where tests share one place for records: the other saving test also
    // expects loadAll to give exactly one widget.
    ASSERT_TRUE(settings.remove());
    EXPECT_TRUE(WidgetInstanceSettings::loadAll()->isEmpty());
}

TEST(WidgetInstanceSettings, DamagedOrAutomaticMembersReadAsTheirDefaults)
{
    const QUuid id = QUuid::createUuid();
    struct Case {
        const char* name;
        QJsonObject record;
        WidgetFamily family;
        std::optional<QUuid> pin;
        std::optional<QPoint> position;
    };
    // Each bad member falls back by itself and does not spoil the record. An `x` of 10 without `y`
    // gives no position, not (10, 0), and 1e12 is too large for an int coordinate, so the whole
    // position is dropped. Negative values such as -20 are valid, since a screen can lie to the
    // left of the main one.
    const QList<Case> cases = {
        {"automatic is no pin",
         {{"family", "medium"}, {"folderID", "00000000-0000-0000-0000-000000000000"}},
         WidgetFamily::medium, std::nullopt, std::nullopt},
        {"unknown family, bad folder", {{"family", "huge"}, {"folderID", "work"}},
         WidgetFamily::small, std::nullopt, std::nullopt},
        {"place needs both coordinates", {{"x", 10}}, WidgetFamily::small, std::nullopt, std::nullopt},
        {"place off any screen", {{"x", 1e12}, {"y", 5}}, WidgetFamily::small, std::nullopt, std::nullopt},
        {"whole", {{"family", "large"}, {"folderID", "AAAAAAAA-0000-0000-0000-000000000001"}, {"x", -20}, {"y", 30}},
         WidgetFamily::large, folder, QPoint(-20, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WidgetInstanceSettings settings = WidgetInstanceSettings::fromJson(id, c.record);
        EXPECT_EQ(settings.family, c.family);
        EXPECT_EQ(settings.pinnedFolderID, c.pin);
        EXPECT_EQ(settings.position, c.position);
    }
}

TEST(WidgetInstanceSettings, ASaveKeepsTheMembersItDoesNotKnow)
{
    const QUuid id = QUuid::createUuid();
    // One plain and one nested member, to show that values are carried over whole whatever their
    // shape.
    const QJsonObject laterMembers{{"theme", "glass"}, {"order", QJsonObject{{"by", "name"}}}};
    QJsonObject written = laterMembers;
    written.insert("family", "medium");
    written.insert("x", 40);
    written.insert("y", 60);
    ASSERT_TRUE(WidgetInstallation::recordInstance({id, QStringLiteral("QuickCopyWidget")}, written));

    const auto all = WidgetInstanceSettings::loadAll();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1);
    // Starts from the loaded settings, as the program would after a restart; the unknown members
    // have to survive the way through this type and back.
    WidgetInstanceSettings settings = all->first();
    settings.position = QPoint(300, 200);
    settings.pinnedFolderID = folder;
    ASSERT_TRUE(settings.save());

    const auto record = WidgetInstallation::record(id);
    ASSERT_TRUE(record);
    for (auto member = laterMembers.begin(); member != laterMembers.end(); ++member)
        EXPECT_EQ(record->value(member.key()), member.value()) << member.key().toStdString();
    EXPECT_EQ(record->value("x").toInt(), 300);
    EXPECT_EQ(record->value("folderID").toString(), QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001"));
    EXPECT_EQ(record->value("kind").toString(), QStringLiteral("QuickCopyWidget"));

    // A member it knows goes when the settings no longer have it.
    settings.position.reset();
    ASSERT_TRUE(settings.save());
    // The save cannot simply lay new members over the old record: `x` would then linger and the
    // widget would return to a place it gave up. Unknown members such as "theme" stay all the
    // same.
    EXPECT_FALSE(WidgetInstallation::record(id)->contains("x"));
    EXPECT_EQ(WidgetInstallation::record(id)->value("theme").toString(), QStringLiteral("glass"));
    ASSERT_TRUE(settings.remove());
}
