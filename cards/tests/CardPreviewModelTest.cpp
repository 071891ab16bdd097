/*
 * Checks that a drag shows in the preview model as moved rows while the source model keeps its own
 * order. The fixture puts four titled rows in a source model and lets the preview model read their
 * ids through a callback. Each test begins a drag, previews a drop on some card and compares the
 * preview's titles, joined into one string, with the expected order.
 */
#include "CardPreviewModel.h"

#include "UuidText.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Cards a, b, c, d as rows whose display text is their title; the rows' ids are kept
// beside them, as a grid's model keeps them.
class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* title : {"a", "b", "c", "d"})
            append(QString::fromLatin1(title));
        model.setSourceModel(&source);
    }

    void append(const QString& title) { insert(source.rowCount(), title); }
    void insert(int row, const QString& title)
    {
        const QUuid id = QUuid::createUuid();
        idOf.insert(title, id);
        auto* item = new QStandardItem(title);
        // Set before the row goes in, so that a rowIDs() call made during the insertion finds an
        // id to parse; the source model then owns the item.
        item->setData(uuidText(id), Qt::UserRole);
        source.insertRow(row, item);
    }
    QList<QUuid> rowIDs() const
    {
        QList<QUuid> ids;
        for (int row = 0; row < source.rowCount(); ++row)
            ids.append(*parseUuid(source.item(row)->data(Qt::UserRole).toString()));
        return ids;
    }
    // One character per title: "abcd" gives four ids, and a title not in idOf gives a null id.
    QList<QUuid> shown(const char* titles) const
    {
        QList<QUuid> ids;
        for (const char* t = titles; *t; ++t)
            ids.append(idOf.value(QString(QChar::fromLatin1(*t))));
        return ids;
    }
    QString rows() const
    {
        QString out;
        for (int row = 0; row < model.rowCount(); ++row)
            out += model.index(row, 0).data().toString();
        return out;
    }

    QStandardItemModel source;
    QHash<QString, QUuid> idOf;
    CardDragState drag;
    // Declared after the source and the drag state it uses, so it is built after them and
    // destroyed before them.
    CardPreviewModel model{&drag, [this] { return rowIDs(); }};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST_F(Preview, TheDraggedCardMovesAsOneRowAndComesBackTheSameWay)
{
    // The spies start after SetUp, so attaching the source is not counted.
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    EXPECT_EQ(rows(), QStringLiteral("abcd"));

    drag.begin(idOf.value(QStringLiteral("a")));
    drag.preview(idOf.value(QStringLiteral("c")), drag.arranged(shown("abcd")));
    EXPECT_EQ(rows(), QStringLiteral("bcad"));
    EXPECT_EQ(moved.count(), 1);

    // From bcad, dropping a on b puts it back in front.
    drag.preview(idOf.value(QStringLiteral("b")), drag.arranged(shown("abcd")));
    EXPECT_EQ(rows(), QStringLiteral("abcd"));

    drag.preview(idOf.value(QStringLiteral("d")), drag.arranged(shown("abcd")));
    EXPECT_EQ(rows(), QStringLiteral("bcda"));
    drag.end();
    EXPECT_EQ(rows(), QStringLiteral("abcd"));
    EXPECT_EQ(reset.count(), 0) << "never a reset, so cells keep their state";
}

TEST_F(Preview, CardsSavedOrDeletedDuringTheDragPassThroughRowByRow)
{
    drag.begin(idOf.value(QStringLiteral("d")));
    drag.preview(idOf.value(QStringLiteral("b")), drag.arranged(shown("abcd")));
    ASSERT_EQ(rows(), QStringLiteral("adbc"));

    insert(0, QStringLiteral("x"));
    EXPECT_EQ(rows(), QStringLiteral("xadbc")) << "the preview stays where the drop puts it";
    // Source rows are x, a, b, c, d here; row 2 of the preview is d.
    source.removeRow(2); // b
    EXPECT_EQ(rows(), QStringLiteral("xadc"));
    source.removeRow(3); // d, the dragged card itself
    EXPECT_EQ(rows(), QStringLiteral("xac"));
    EXPECT_EQ(model.index(1, 0).data(Qt::UserRole).toString(),
              uuidText(idOf.value(QStringLiteral("a"))));
}
