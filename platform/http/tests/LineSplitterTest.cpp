/*
 * Feeds bytes to a LineSplitter in pieces and checks the lines that come out, what stays pending
 * and how many bytes were scanned. The calls follow one pattern: append a piece, call take until
 * it gives nothing, then look at the unfinished tail through takeRest or pending.
 */
#include "LineSplitter.h"

#include <gtest/gtest.h>

#include <QList>

using pinora::http::LineSplitter;

namespace {

// Every line `bytes` holds when it arrives in pieces of `piece` bytes, then the rest.
QList<QByteArray> split(const QByteArray& bytes, qsizetype piece)
{
    LineSplitter lines;
    QList<QByteArray> out;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        // The last piece may be shorter: 5 bytes in pieces of 2 are cut into 2, 2 and 1, as sliced
        // must not reach past the end.
        lines.append(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        while (auto line = lines.take())
            out.append(*line);
    }
    // Appended even when empty, so "\r\n\r\n" gives three entries: two ended lines and an empty
    // rest.
    out.append(lines.takeRest());
    return out;
}

} // namespace

TEST(LineSplitter, EveryTerminatorEndsALineWhereverThePiecesBreak)
{
    struct Case {
        QByteArray bytes;
        QList<QByteArray> lines; // the last is the unterminated rest
    };
    const Case cases[] = {
        {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"\r\n\r\n", {"", "", ""}},
        {"\n\r", {"", "", ""}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\n\nb", {"a", "", "b"}},
        {"data: é\n", {"data: \xc3\xa9", ""}},
        {"no end", {"no end"}},
        {"", {""}},
    };
    for (const auto& c : cases) {
        for (qsizetype piece : {1, 2, 3, 64}) {
            EXPECT_EQ(split(c.bytes, piece), c.lines)
                << c.bytes.toStdString() << " in pieces of " << piece;
        }
    }
}

TEST(LineSplitter, PendingHoldsOnlyTheUnfinishedLine)
{
    LineSplitter lines;
    lines.append("first\nsec");
    EXPECT_EQ(lines.take(), QByteArray("first"));
    EXPECT_EQ(lines.take(), std::nullopt);
    EXPECT_EQ(lines.pending(), QByteArrayView("sec"));
    lines.append("ond\r");
    EXPECT_EQ(lines.take(), QByteArray("second"));
    EXPECT_TRUE(lines.pending().isEmpty());
    // The "\r" has already ended "second", so this "\n" belongs to the same terminator and must
    // not give an empty line.
    lines.append("\nthird");
    EXPECT_EQ(lines.take(), std::nullopt);
    EXPECT_EQ(lines.pending(), QByteArrayView("third"));
}

TEST(LineSplitter, ALineArrivingByteByByteIsScannedOnce)
{
    constexpr qsizetype length = 64 * 1024;
    LineSplitter lines;
    // Scanning all pending bytes again on each append would visit about 2^31 bytes here instead of
    // 65,537.
    for (qsizetype i = 0; i < length; ++i) {
        lines.append("x");
        ASSERT_EQ(lines.take(), std::nullopt);
    }
    lines.append("\n");
    const auto line = lines.take();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->size(), length);
    EXPECT_EQ(lines.scannedBytes(), length + 1);
}

TEST(LineSplitter, ManyShortLinesAreEachScannedOnce)
{
    QByteArray bytes;
    for (int i = 0; i < 10'000; ++i)
        bytes += "ab\n";
    LineSplitter lines;
    lines.append(bytes);
    int count = 0;
    while (auto line = lines.take()) {
        EXPECT_EQ(*line, QByteArray("ab"));
        ++count;
        if (count % 100 == 0)
            lines.append("");
    }
    EXPECT_EQ(count, 10'000);
    EXPECT_EQ(lines.scannedBytes(), bytes.size());
}
