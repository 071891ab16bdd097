/*
 * Pins the two built-in folders with their order, raw names, fixed ids, card limits and default
 * visibility. Ids are checked as text going out and as UUID values coming in, so the letter case
 * of a written id does not matter. Raw names, in contrast, must match exactly.
 */
#include "SmartFolder.h"

#include "TestSupport.h"
#include "UuidText.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(SmartFolder, TableOfValues)
{
    const auto all = allSmartFolders();
    // Must hold before the elements are read by index below.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], SmartFolder::recents);
    EXPECT_EQ(all[1], SmartFolder::images);

    EXPECT_EQ(rawValue(SmartFolder::recents), u"recents");
    EXPECT_EQ(rawValue(SmartFolder::images), u"images");
    EXPECT_EQ(uuidText(smartFolderId(SmartFolder::recents)),
              u"00000000-0000-0000-0000-00005A000001");
    EXPECT_EQ(uuidText(smartFolderId(SmartFolder::images)),
              u"00000000-0000-0000-0000-00005A000002");
    EXPECT_EQ(cardLimit(SmartFolder::recents), 50);
    // No value here means that the folder has no card limit, which differs from a limit of 0.
    EXPECT_EQ(cardLimit(SmartFolder::images), std::nullopt);
    EXPECT_FALSE(isHiddenByDefault(SmartFolder::recents));
    EXPECT_TRUE(isHiddenByDefault(SmartFolder::images));
}

TEST(SmartFolder, FromIdComparesUuidValues)
{
    // Dereferences the parsed result without a check, so it may only be given well-formed UUID
    // text.
    const auto id = [](const char* text) { return *parseUuid(QString::fromLatin1(text)); };
    EXPECT_EQ(smartFolderFromId(id("00000000-0000-0000-0000-00005A000001")), SmartFolder::recents);
    EXPECT_EQ(smartFolderFromId(id("00000000-0000-0000-0000-00005a000002")), SmartFolder::images);
    // The next number in the same series belongs to no folder, so the whole id has to match and
    // not just its prefix.
    EXPECT_FALSE(smartFolderFromId(id("00000000-0000-0000-0000-00005A000003")));
    // A random UUID carries a version digit of 4 in its third group, where the folder ids have 0,
    // so this can never match by chance.
    EXPECT_FALSE(smartFolderFromId(QUuid::createUuid()));
    EXPECT_FALSE(smartFolderFromId(QUuid()));

    EXPECT_TRUE(isSmartFolder(id("00000000-0000-0000-0000-00005a000001")));
    EXPECT_TRUE(isSmartFolder(smartFolderId(SmartFolder::images)));
    EXPECT_FALSE(isSmartFolder(QUuid::createUuid()));
}

TEST(SmartFolder, RawValueMustMatchExactly)
{
    EXPECT_EQ(smartFolderFromRawValue(u"recents"), SmartFolder::recents);
    EXPECT_EQ(smartFolderFromRawValue(u"images"), SmartFolder::images);
    for (const char* raw : {"Recents", "Images", "image", "recent", ""}) {
        EXPECT_FALSE(smartFolderFromRawValue(QString::fromLatin1(raw))) << raw;
    }
}
