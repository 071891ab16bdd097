/*
 * Checks placeholder filling, key lookup, plural forms and the shipped string table. fill is
 * tested alone, as it needs no table. The other tests share the process-wide table, so those that
 * put in their own texts load the shipped ones again at the end. They need l10n/en.json beside the
 * test executable.
 */
#include "L10n.h"
#include "TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using pinora::l10n::fill;

namespace {

struct FillCase {
    const char* pattern;
    QVariantList args;
    const char* expected;
};

TEST(L10nFill, FillsPlaceholdersInOnePass)
{
    const FillCase cases[] = {
        {"Hello %@", {QStringLiteral("Ann")}, "Hello Ann"},
        {"%lld cards", {qlonglong(42)}, "42 cards"},
        {"%d of %d", {3, 7}, "3 of 7"},
        {"%2$@ before %1$@", {QStringLiteral("a"), QStringLiteral("b")}, "b before a"},
        {"%1$lld and %1$lld", {qlonglong(5)}, "5 and 5"},
        {"100%% sure", {}, "100% sure"},
        {"%.1f s", {2.24}, "2.2 s"},
        // A substituted value that looks like a placeholder stays as it is.
        {"%@ and %@", {QStringLiteral("%@"), QStringLiteral("x")}, "%@ and x"},
        {"%@ is %lld", {QStringLiteral("%lld"), qlonglong(1)}, "%lld is 1"},
        // Missing arguments and unknown conversions stay visible.
        {"%@ and %@", {QStringLiteral("one")}, "one and %@"},
        {"50%x", {1}, "50%x"},
        {"ends with %", {}, "ends with %"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fill(QString::fromUtf8(c.pattern), c.args), QString::fromUtf8(c.expected))
            << c.pattern;
    }
}

TEST(L10nTable, ShippedTableIsFoundBesideTheExecutable)
{
    // Run first, this makes lookup read the file itself; after another test it sees the table that
    // one put back.
    EXPECT_EQ(pinora::l10n::text(QStringLiteral("common.cancel")), QStringLiteral("Cancel"));
}

TEST(L10nTable, MissingKeyShowsTheKey)
{
    pinora::l10n::setTable({{QStringLiteral("toast.saved"), QStringLiteral("Saved %@")}});
    EXPECT_EQ(pinora::l10n::tr(QStringLiteral("toast.saved"), QStringLiteral("3 cards")),
              QStringLiteral("Saved 3 cards"));
    EXPECT_EQ(pinora::l10n::text(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
    // The second lookup finds the key already reported and must still return it.
    EXPECT_EQ(pinora::l10n::text(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
    // The table outlives the test, and others expect the shipped texts.
    pinora::l10n::setTable(*pinora::l10n::readTable(pinora::l10n::defaultTablePath()));
}

TEST(L10nTable, ACountPicksItsFormWhereTheTableHasOne)
{
    // Only "#one" forms are given, so 0, 2 and 11 find no "#other" and fall back to the plain key.
    pinora::l10n::setTable({
        {QStringLiteral("cards %lld"), QStringLiteral("%lld cards")},
        {QStringLiteral("cards %lld#one"), QStringLiteral("%lld card")},
        {QStringLiteral("of %@ %lld"), QStringLiteral("%@: %lld cards")},
        {QStringLiteral("of %@ %lld#one"), QStringLiteral("%@: %lld card")},
        {QStringLiteral("only %lld"), QStringLiteral("%lld items")},
    });
    // The plain 1 is an int and must count like a qlonglong; 11 shows that the whole number
    // decides, not its last digit.
    const struct {
        const char* key;
        QVariantList args;
        const char* text;
    } cases[] = {
        {"cards %lld", {qlonglong(1)}, "1 card"},
        {"cards %lld", {qlonglong(0)}, "0 cards"},
        {"cards %lld", {qlonglong(2)}, "2 cards"},
        {"cards %lld", {1}, "1 card"},
        // The count is the first integer, wherever it stands.
        {"of %@ %lld", {QStringLiteral("Work"), qlonglong(1)}, "Work: 1 card"},
        {"of %@ %lld", {QStringLiteral("Work"), qlonglong(11)}, "Work: 11 cards"},
        // A key without forms keeps its one text.
        {"only %lld", {qlonglong(1)}, "1 items"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pinora::l10n::format(QString::fromUtf8(c.key), c.args),
                  QString::fromUtf8(c.text))
            << c.key;
    }
    pinora::l10n::setTable(*pinora::l10n::readTable(pinora::l10n::defaultTablePath()));
}

// Every text of the shipped table that counts something reads right for one of it.
TEST(L10nTable, TheShippedCountsReadRightForOne)
{
    const auto table = pinora::l10n::readTable(pinora::l10n::defaultTablePath());
    // Ends the test here, as the lines below dereference the table.
    ASSERT_TRUE(table);
    pinora::l10n::setTable(*table);
    // Finds a plural straight after a 1 or one word later, as in "1 cards" or "1 new cards". The
    // leading word boundary keeps "11 cards" from matching.
    const QRegularExpression plural(QStringLiteral("\\b1 (\\w+ )?(cards|items)\\b"));
    for (auto it = table->cbegin(); it != table->cend(); ++it) {
        const QString& key = it.key();
        // Keys with a '#' are forms, which format reaches through their base key.
        if (!key.contains(QStringLiteral("%lld")) || key.contains(u'#'))
            continue;
        QVariantList args;
        // Rebuilds the arguments from the key: its first word is dropped, each "%lld" becomes 1
        // and any other word becomes "Work". "of %@ %lld" so gives "Work" and 1.
        for (const QString& part : key.split(u' ').mid(1))
            args << (part == QStringLiteral("%lld") ? QVariant(qlonglong(1))
                                                    : QVariant(QStringLiteral("Work")));
        const QString text = pinora::l10n::format(key, args);
        EXPECT_FALSE(plural.match(text).hasMatch()) << key.toStdString() << ": " << text.toStdString();
    }
}

TEST(L10nTable, UnreadableTableIsAbsent)
{
    // The file can't be opened, so this covers that way out of readTable and not the JSON errors.
    EXPECT_FALSE(pinora::l10n::readTable(QStringLiteral("/nonexistent/en.json")).has_value());
}

} // namespace
