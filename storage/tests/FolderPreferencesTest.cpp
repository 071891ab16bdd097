/*
 * Checks the text formats in which folder choices and hidden smart folders are kept in a defaults
 * suite. Most tests use a fresh suite in memory and pass it to the functions, so no stored value
 * leaks between them. The folder tests cover strict reading and upper-case writing of ids. The
 * visibility tests cover the order of sources: an argument first, then the stored text, then the
 * built-in default when the key is missing.
 */
#include "ExtensionPreferences.h"
#include "SmartFolderVisibility.h"

#include "MemoryDefaultsSuite.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace pinora {
namespace {

// Puts a key beside its getter and setter so that one loop can run the same round trip over
// several settings. The lambdas pass the suite on explicitly, since the functions can also be
// called without one.
struct FolderSlot {
    const char* name;
    QString key;
    std::function<std::optional<QUuid>(DefaultsSuite&)> get;
    std::function<void(const QUuid&, DefaultsSuite&)> set;
};

QList<FolderSlot> settableSlots()
{
    using namespace ExtensionPreferences;
    // The app's own folder key has no entry here; its reading is tested by writing raw values to
    // the suite.
    return {
        {"widget", selectedFolderKey, [](DefaultsSuite& s) { return selectedFolderID(s); },
         [](const QUuid& id, DefaultsSuite& s) { setSelectedFolderID(id, s); }},
        {"keyboard", keyboardFolderKey, [](DefaultsSuite& s) { return keyboardFolderID(s); },
         [](const QUuid& id, DefaultsSuite& s) { setKeyboardFolderID(id, s); }},
        {"share", shareFolderKey, [](DefaultsSuite& s) { return shareFolderID(s); },
         [](const QUuid& id, DefaultsSuite& s) { setShareFolderID(id, s); }},
    };
}

// Values are found again by these exact texts, so changing a constant would leave choices already
// stored under the old key unread.
TEST(ExtensionPreferences, KeysAreTheSharedOnes)
{
    EXPECT_EQ(ExtensionPreferences::appFolderKey, QStringLiteral("lastFolderID"));
    EXPECT_EQ(ExtensionPreferences::selectedFolderKey, QStringLiteral("widget.selectedFolderID"));
    EXPECT_EQ(ExtensionPreferences::keyboardFolderKey, QStringLiteral("keyboard.selectedFolderID"));
    EXPECT_EQ(ExtensionPreferences::shareFolderKey, QStringLiteral("share.selectedFolderID"));
}

TEST(ExtensionPreferences, SettersStoreUpperCaseTextThatGettersReadBack)
{
    // Given in lower case, so the upper-case result below proves a conversion: 5f0c2b1e is stored
    // as 5F0C2B1E.
    const QUuid id = QUuid::fromString(QStringLiteral("5f0c2b1e-8a44-4c1d-9a77-0b6e3e2d9f10"));
    for (const FolderSlot& slot : settableSlots()) {
        // A new suite per slot means the value read back must come from this slot's setter, under
        // this slot's key.
        MemoryDefaultsSuite suite;
        EXPECT_EQ(slot.get(suite), std::nullopt) << slot.name;
        slot.set(id, suite);
        EXPECT_EQ(suite.string(slot.key), QStringLiteral("5F0C2B1E-8A44-4C1D-9A77-0B6E3E2D9F10"))
            << slot.name;
        EXPECT_EQ(slot.get(suite), id) << slot.name;
    }
}

TEST(ExtensionPreferences, MalformedValuesReadAsNoFolder)
{
    // Reading is stricter than QUuid's own parser, which accepts braces. The type counts too: the
    // byte array holds a well-formed id and is still refused because it is not a string.
    const QList<QVariant> malformed = {
        QVariant(QStringLiteral("not a uuid")),
        QVariant(QStringLiteral("{5f0c2b1e-8a44-4c1d-9a77-0b6e3e2d9f10}")), QVariant(QString()),
        QVariant(qint64(7)), QVariant(QByteArray("5F0C2B1E-8A44-4C1D-9A77-0B6E3E2D9F10"))};
    for (const QVariant& value : malformed) {
        MemoryDefaultsSuite suite;
        suite.setValue(ExtensionPreferences::appFolderKey, value);
        EXPECT_EQ(ExtensionPreferences::appFolderID(suite), std::nullopt)
            << value.toString().toStdString();
    }
    MemoryDefaultsSuite suite;
    // Case is the one freedom in reading: lower-case text is accepted although the setters write
    // upper case.
    suite.setString(ExtensionPreferences::appFolderKey,
                    QStringLiteral("5f0c2b1e-8a44-4c1d-9a77-0b6e3e2d9f10"));
    EXPECT_TRUE(ExtensionPreferences::appFolderID(suite).has_value());
}

TEST(ExtensionPreferences, ProcessesShareTheAppGroupSuite)
{
    // A random id keeps a value left in the suite by an earlier run from passing the check.
    const QUuid id = QUuid::createUuid();
    ExtensionPreferences::setKeyboardFolderID(id);
    EXPECT_EQ(ExtensionPreferences::keyboardFolderID(), id);
}

TEST(SmartFolderVisibility, NothingStoredHidesImages)
{
    MemoryDefaultsSuite suite;
    EXPECT_EQ(SmartFolderVisibility::defaultRaw(), QStringLiteral("images"));
    EXPECT_EQ(SmartFolderVisibility::storedRaw(suite), QStringLiteral("images"));
    // With nullopt the stored text decides, and with nothing stored the default "images" does,
    // which leaves recents as the one visible folder.
    EXPECT_EQ(SmartFolderVisibility::visible(std::nullopt, suite),
              QList<SmartFolder>{SmartFolder::recents});
    EXPECT_TRUE(SmartFolderVisibility::isHidden(SmartFolder::images, std::nullopt, suite));
    EXPECT_FALSE(SmartFolderVisibility::isHidden(SmartFolder::recents, std::nullopt, suite));
}

TEST(SmartFolderVisibility, EmptyTextShowsEverythingAndSurvivesApplyDefaults)
{
    MemoryDefaultsSuite suite;
    // A text that names no folder is a choice to hide nothing, which differs from nullopt or a
    // missing key, where the default hides images.
    EXPECT_EQ(SmartFolderVisibility::visible(QString(), suite),
              (QList<SmartFolder>{SmartFolder::recents, SmartFolder::images}));

    suite.setString(SmartFolderVisibility::storageKey, QString());
    // Must test whether the key is present, not whether its text has content; otherwise a user who
    // shows everything would get images hidden again.
    SmartFolderVisibility::applyDefaults(suite);
    EXPECT_EQ(suite.string(SmartFolderVisibility::storageKey), QString());
    EXPECT_FALSE(SmartFolderVisibility::isHidden(SmartFolder::images, std::nullopt, suite));
}

TEST(SmartFolderVisibility, ApplyDefaultsFillsOnlyAMissingKey)
{
    MemoryDefaultsSuite suite;
    SmartFolderVisibility::applyDefaults(suite);
    EXPECT_EQ(suite.string(SmartFolderVisibility::storageKey), QStringLiteral("images"));

    // A value that differs from the default shows that a second call leaves an existing choice
    // alone.
    suite.setString(SmartFolderVisibility::storageKey, QStringLiteral("recents"));
    SmartFolderVisibility::applyDefaults(suite);
    EXPECT_EQ(suite.string(SmartFolderVisibility::storageKey), QStringLiteral("recents"));
}

TEST(SmartFolderVisibility, ArgumentWinsOverTheStoredText)
{
    MemoryDefaultsSuite suite;
    suite.setString(SmartFolderVisibility::storageKey, QStringLiteral("recents"));
    EXPECT_EQ(SmartFolderVisibility::visible(std::nullopt, suite),
              QList<SmartFolder>{SmartFolder::images});
    // The argument replaces the stored text and is not merged with it: "images" and the stored
    // "recents" together would leave nothing visible.
    EXPECT_EQ(SmartFolderVisibility::visible(QStringLiteral("images"), suite),
              QList<SmartFolder>{SmartFolder::recents});
}

TEST(SmartFolderVisibility, RawTextInBothDirections)
{
    using SmartFolderVisibility::hidden;
    using SmartFolderVisibility::raw;
    EXPECT_EQ(raw({}), QString());
    // QSet has no dependable iteration order, so the text must be written in a fixed order of its
    // own; images given first still comes out second.
    EXPECT_EQ(raw({SmartFolder::images, SmartFolder::recents}), QStringLiteral("recents,images"));

    // Names must match exactly, without trimming or case folding, and unknown ones are ignored. In
    // the first case the commas give two "images" and three blank parts; the blanks are dropped
    // and the duplicate collapses, leaving one hidden folder.
    const struct {
        const char* text;
        QSet<SmartFolder> hidden;
    } cases[] = {
        {",images,,images,", {SmartFolder::images}},
        {"images,recents", {SmartFolder::recents, SmartFolder::images}},
        {"Images", {}},
        {" images", {}},
        {"favourites", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hidden(QString::fromLatin1(c.text)), c.hidden) << c.text;
}

} // namespace
} // namespace pinora
