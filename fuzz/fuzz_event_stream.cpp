// The event stream's lines as they are cut from the body. The first byte sets the size
// of the pieces the rest arrives in; however it arrives, the lines are the same and
// every byte is looked at once.
#include "FuzzSupport.h"
#include "LineSplitter.h"

#include <QList>

namespace {

QList<QByteArray> linesOf(QByteArrayView body, qsizetype piece, qint64& scanned)
{
    pinora::http::LineSplitter splitter;
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < body.size(); at += piece) {
        splitter.append(body.sliced(at, std::min(piece, body.size() - at)));
        while (auto line = splitter.take()) {
            // The stream hands each line on as UTF-8 text.
            QString::fromUtf8(*line);
            lines.append(*line);
        }
    }
    lines.append(splitter.takeRest());
    scanned = splitter.scannedBytes();
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = data[0] % 16 + 1;
    const QByteArrayView body = pinora::fuzz::bytes(data + 1, size - 1);
    qint64 scannedInPieces = 0;
    qint64 scannedWhole = 0;
    const auto inPieces = linesOf(body, piece, scannedInPieces);
    const auto whole = linesOf(body, std::max<qsizetype>(body.size(), 1), scannedWhole);
    FUZZ_CHECK(inPieces == whole);
    FUZZ_CHECK(scannedInPieces <= body.size());
    return 0;
}
