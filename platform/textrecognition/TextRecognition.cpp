#include "TextRecognition.h"

#include "Log.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <memory>

namespace pinora::TextRecognition {

namespace {

const QString english = QStringLiteral("eng");

// Trained data that is no language of its own: orientation detection and equations.
bool isLanguage(const QString& name)
{
    return name != QLatin1String("osd") && name != QLatin1String("equ");
}

QStringList findLanguages()
{
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        qCWarning(log::app) << "text recognition unavailable: no english trained data";
        return {};
    }
    std::vector<std::string> installed;
    api.GetAvailableLanguagesAsVector(&installed);
    QStringList languages{english};
    for (const std::string& name : installed) {
        const QString language = QString::fromStdString(name);
        if (isLanguage(language) && !languages.contains(language))
            languages.append(language);
    }
    api.End();
    return languages;
}

bool cancelRequested(void* token, int)
{
    return static_cast<const CancellationToken*>(token)->isCancelled();
}

QString joinedLines(const QString& raw)
{
    QStringList lines;
    for (const QString& line : raw.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines.join(u'\n');
}

} // namespace

QStringList languages()
{
    // Looked up once: what is installed does not change while the program runs, and
    // starting the engine to ask takes a while.
    static const QStringList found = findLanguages();
    return found;
}

bool isAvailable()
{
    return !languages().isEmpty();
}

Result<QImage, Failure> decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return Failure::undecodable;
    if (qint64(size.width()) * qint64(size.height()) * 4 > maxDecodedBytes)
        return Failure::undecodable;
    // Qt's own allocation cap would refuse the same images; ours is checked first.
    reader.setAllocationLimit(int(maxDecodedBytes / (1024 * 1024)));
    QImage image = reader.read();
    if (image.isNull())
        return Failure::undecodable;
    if (std::max(image.width(), image.height()) > maxRecognitionSide)
        image = image.scaled(maxRecognitionSide, maxRecognitionSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_RGBA8888);
}

Outcome recognize(const QImage& image, const CancellationToken& cancel)
{
    if (cancel.isCancelled())
        return Failure::cancelled;
    const QStringList installed = languages();
    if (installed.isEmpty())
        return Failure::unavailable;
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, installed.join(u'+').toUtf8().constData(), tesseract::OEM_LSTM_ONLY) != 0)
        return Failure::unavailable;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    api.SetImage(rgba.constBits(), rgba.width(), rgba.height(), 4, int(rgba.bytesPerLine()));
    api.SetSourceResolution(300);

    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = const_cast<CancellationToken*>(&cancel);
    const int failed = api.Recognize(&monitor);
    if (cancel.isCancelled())
        return Failure::cancelled;
    if (failed != 0)
        return Failure::undecodable;
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    api.End();
    return joinedLines(text ? QString::fromUtf8(text.get()) : QString());
}

QCoro::Task<Outcome> text(QByteArray bytes, CancellationToken cancel)
{
    QFuture<Outcome> running = QtConcurrent::run([bytes = std::move(bytes), cancel]() -> Outcome {
        if (cancel.isCancelled())
            return Failure::cancelled;
        auto image = decode(bytes);
        if (!image)
            return image.error();
        return recognize(*image, cancel);
    });
    auto outcome = co_await running;
    co_return outcome;
}

} // namespace pinora::TextRecognition
