/*
 * Drives a CardSelection by toggling random card ids and reads back its mode, count, pick order
 * and signals. Each test declares its own ToastCenter before the selection that takes its address,
 * so the toast is destroyed last and no picks carry over between tests.
 */
#include "CardSelection.h"

#include "L10n.h"
#include "ToastCenter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Random ids keep the picks distinct: a repeated id would be toggled off again and leave fewer
// picks than `count`.
QList<QUuid> ids(int count)
{
    QList<QUuid> made;
    for (int i = 0; i < count; ++i)
        made.append(QUuid::createUuid());
    return made;
}

} // namespace

TEST(CardSelection, StartsOffAndTheFirstPickTurnsItOn)
{
    ToastCenter toast;
    CardSelection selection(&toast);
    EXPECT_FALSE(selection.isActive());
    EXPECT_EQ(selection.count(), 0);
    EXPECT_TRUE(selection.isEmpty());

    const QUuid card = QUuid::createUuid();
    EXPECT_EQ(selection.ordinal(card), 0);
    selection.toggle(card);
    EXPECT_TRUE(selection.isActive());
    EXPECT_EQ(selection.ordinal(card), 1);

    selection.toggle(card);
    EXPECT_TRUE(selection.isActive()) << "unpicking the last card keeps selection mode on";
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_EQ(selection.ordinal(card), 0);
}

TEST(CardSelection, UnpickingRenumbersTheLaterPicks)
{
    ToastCenter toast;
    CardSelection selection(&toast);
    const QList<QUuid> abc = ids(3);
    for (const QUuid& id : abc)
        selection.toggle(id);
    // Unpicking the first of three moves the others from places 2 and 3 to 1 and 2, so an ordinal
    // holds only until the next unpick.
    selection.toggle(abc[0]);
    EXPECT_EQ(selection.ordinal(abc[1]), 1);
    EXPECT_EQ(selection.ordinal(abc[2]), 2);
    EXPECT_EQ(selection.pickedIDs(), (QList<QUuid>{abc[1], abc[2]}));
    selection.toggle(abc[0]);
    EXPECT_EQ(selection.ordinal(abc[0]), 3) << "a card picked again goes to the end";
}

TEST(CardSelection, TheHundredthPickIsRefusedWithAToast)
{
    ToastCenter toast;
    CardSelection selection(&toast);
    const QList<QUuid> picks = ids(CardSelection::limit);
    for (const QUuid& id : picks)
        selection.toggle(id);
    ASSERT_EQ(selection.count(), 99);

    // Attached after the 99 picks, so its count covers the refused toggle alone.
    QSignalSpy changed(&selection, &CardSelection::pickedIDsChanged);
    const QUuid oneMore = QUuid::createUuid();
    selection.toggle(oneMore);
    EXPECT_EQ(selection.count(), 99);
    EXPECT_EQ(selection.ordinal(oneMore), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(toast.isShown());
    EXPECT_EQ(toast.tone(), ToastCenter::Tone::Problem);
    EXPECT_EQ(toast.messageText(),
              l10n::tr(QStringLiteral("toast.selectionLimit %lld"), qint64(99)));
    // The comparison above would also pass if both sides lacked the number, so the digits are
    // checked on their own.
    EXPECT_TRUE(toast.messageText().contains(QStringLiteral("99")));

    // Hidden first, so that a toast shown at the end could only come from the toggles below.
    // Unpicking one leaves 98, and the new card takes place 99.
    toast.hide();
    selection.toggle(picks[50]);
    selection.toggle(oneMore);
    EXPECT_EQ(selection.ordinal(oneMore), 99) << "after an unpick there is room again";
    EXPECT_FALSE(toast.isShown());
}

TEST(CardSelection, NotifiesOnlyRealChanges)
{
    ToastCenter toast;
    CardSelection selection(&toast);
    QSignalSpy active(&selection, &CardSelection::isActiveChanged);
    QSignalSpy picked(&selection, &CardSelection::pickedIDsChanged);

    selection.cancel();
    EXPECT_EQ(active.count(), 0) << "ending an inactive selection tells nobody";
    EXPECT_EQ(picked.count(), 0);

    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    selection.toggle(a);
    selection.toggle(b);
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(picked.count(), 2);

    // Two cards are dropped with a single list signal, taking that spy from 2 to 3, while the
    // mode's spy goes from 1 to 2.
    selection.end();
    EXPECT_FALSE(selection.isActive());
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_EQ(active.count(), 2);
    EXPECT_EQ(picked.count(), 3);
}

TEST(CardSelection, ACardGoneSinceItWasPickedStillCounts)
{
    ToastCenter toast;
    CardSelection selection(&toast);
    // These ids belong to no stored card, yet they fill the selection up to its limit.
    const QList<QUuid> picks = ids(CardSelection::limit);
    for (const QUuid& id : picks)
        selection.toggle(id);
    // Nothing here watches the store: the home screen simply finds no such card later.
    selection.toggle(QUuid::createUuid());
    EXPECT_EQ(selection.count(), 99);
    EXPECT_TRUE(toast.isShown());
}
