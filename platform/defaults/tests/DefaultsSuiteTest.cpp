/*
 * Runs one set of typed tests against both suites through the DefaultsSuite interface, so the two
 * cannot drift apart in what they store, refuse or announce. The fixture builds its suite from the
 * factory in the test parameter, and the instantiation at the end supplies one factory for each
 * kind. A further suite joins by adding its factory there.
 */
#include "DefaultsSuite.h"
#include "JsonDefaultsSuite.h"
#include "MemoryDefaultsSuite.h"

#include "TestSupport.h"

#include <QPoint>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace pinora;

// The typed behaviour every suite shares, run over the in-memory and the JSON suite.
namespace {

using SuiteFactory = std::function<std::unique_ptr<DefaultsSuite>()>;

struct SuiteKind {
    const char* name;
    SuiteFactory make;
};

std::unique_ptr<DefaultsSuite> makeJsonSuite()
{
    return std::make_unique<JsonDefaultsSuite>(pinora::testing::makeTempDir() +
                                               QStringLiteral("/suite.json"));
}

class DefaultsSuiteKinds : public ::testing::TestWithParam<SuiteKind> {
protected:
    // GoogleTest builds a new fixture for each test and parameter, so no value written by one test
    // is seen by another.
    std::unique_ptr<DefaultsSuite> suite = GetParam().make();
};

QDateTime dateWithMilliseconds()
{
    // QDateTime compares instants, so this catches lost milliseconds and a shifted zone:
    // 23:59:58.123 at 3600 seconds east is 22:59:58.123 UTC.
    return QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123), QTimeZone(3600));
}

} // namespace

TEST_P(DefaultsSuiteKinds, ReadsBackEveryKindItStores)
{
    EXPECT_TRUE(suite->setBool(QStringLiteral("b"), false));
    EXPECT_TRUE(suite->setInteger(QStringLiteral("i"), std::numeric_limits<qint64>::min()));
    EXPECT_TRUE(suite->setDouble(QStringLiteral("d"), 0.1));
    EXPECT_TRUE(suite->setString(QStringLiteral("s"), QStringLiteral("Grüße 👋")));
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end and leave the array empty.
    EXPECT_TRUE(suite->setData(QStringLiteral("x"), QByteArray("\0\xff", 2)));
    EXPECT_TRUE(suite->setDate(QStringLiteral("t"), dateWithMilliseconds()));
    EXPECT_TRUE(suite->setArray(QStringLiteral("a"), {QStringLiteral("one"), 2}));
    EXPECT_TRUE(suite->setDictionary(QStringLiteral("m"), {{QStringLiteral("k"), true}}));

    // Compared with false rather than tested with EXPECT_FALSE, which an absent value would also
    // pass.
    EXPECT_EQ(suite->boolValue(QStringLiteral("b")), false);
    EXPECT_EQ(suite->integer(QStringLiteral("i")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(suite->doubleValue(QStringLiteral("d")), 0.1);
    EXPECT_EQ(suite->string(QStringLiteral("s")), QStringLiteral("Grüße 👋"));
    EXPECT_EQ(suite->data(QStringLiteral("x")), QByteArray("\0\xff", 2));
    EXPECT_EQ(suite->date(QStringLiteral("t")), dateWithMilliseconds());
    // Plain ints inside arrays are kept as the suite's one integer kind.
    EXPECT_EQ(suite->array(QStringLiteral("a")), (QVariantList{QStringLiteral("one"), qint64(2)}));
    // QVariant compares an int 2 and a qint64 2 as equal, so only the type id shows which one is
    // held.
    EXPECT_EQ(suite->array(QStringLiteral("a"))->at(1).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(suite->dictionary(QStringLiteral("m")), (QVariantMap{{QStringLiteral("k"), true}}));
}

TEST_P(DefaultsSuiteKinds, ValueOfAnotherKindReadsAsAbsent)
{
    suite->setInteger(QStringLiteral("int"), 1);
    suite->setString(QStringLiteral("text"), QStringLiteral("true"));
    suite->setBool(QStringLiteral("flag"), true);
    suite->setDouble(QStringLiteral("real"), 2.0);
    suite->setArray(QStringLiteral("list"), {});

    // The getters return optionals, so these check for absence, not for a false or zero value:
    // integer 1 is not read as true.
    EXPECT_FALSE(suite->boolValue(QStringLiteral("int")));
    EXPECT_FALSE(suite->doubleValue(QStringLiteral("int")));
    EXPECT_FALSE(suite->boolValue(QStringLiteral("text")));
    EXPECT_FALSE(suite->integer(QStringLiteral("flag")));
    EXPECT_FALSE(suite->integer(QStringLiteral("real")));
    EXPECT_FALSE(suite->dictionary(QStringLiteral("list")));
    EXPECT_FALSE(suite->string(QStringLiteral("missing")));
}

TEST_P(DefaultsSuiteKinds, RefusesWhatItCouldNotReadBack)
{
    suite->setString(QStringLiteral("kept"), QStringLiteral("old"));
    // In turn: a type with no stored form, an invalid date, a bad element inside an otherwise good
    // list, and a number above the qint64 range.
    const QVariant refused[] = {
        QVariant(QPoint(1, 2)),
        QVariant(QDateTime()),
        QVariant(QVariantList{1, QPoint()}),
        QVariant(std::numeric_limits<quint64>::max()),
    };
    for (const QVariant& value : refused) {
        EXPECT_FALSE(suite->setValue(QStringLiteral("kept"), value)) << value.typeName();
        EXPECT_EQ(suite->string(QStringLiteral("kept")), QStringLiteral("old"));
    }
}

TEST_P(DefaultsSuiteKinds, AnnouncesOnlyRealChangesAtOnce)
{
    QStringList heard;
    QObject::connect(suite.get(), &DefaultsSuite::valueChanged,
                     [&heard](const QString& key) { heard.append(key); });

    suite->setInteger(QStringLiteral("n"), 1);
    // No event loop has run since the call, so the signal must come from within the setter.
    EXPECT_EQ(heard, QStringList{QStringLiteral("n")});
    suite->setInteger(QStringLiteral("n"), 1);
    // Removing an absent key changes nothing, so the count stays at one.
    suite->remove(QStringLiteral("never-set"));
    EXPECT_EQ(heard.size(), 1);
    // The same number as a double is another value.
    suite->setDouble(QStringLiteral("n"), 1.0);
    suite->remove(QStringLiteral("n"));
    // One for the integer, one for the double and one for the removal.
    EXPECT_EQ(heard.size(), 3);
    EXPECT_FALSE(suite->doubleValue(QStringLiteral("n")));
}

// The last argument turns each kind's name into the test's suffix, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, DefaultsSuiteKinds,
                         ::testing::Values(SuiteKind{"Memory",
                                                     [] {
                                                         return std::unique_ptr<DefaultsSuite>(
                                                             new MemoryDefaultsSuite);
                                                     }},
                                           SuiteKind{"Json", makeJsonSuite}),
                         [](const auto& info) { return std::string(info.param.name); });
