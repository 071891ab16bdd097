/*
 * Turns image bytes into lines of text with a Tesseract library that is loaded on first use. The
 * path runs from text, on a pool thread, through decode, which bounds the size, to recognize,
 * which starts an engine of its own for the call. The loaded functions and the list of languages
 * are found once and shared by later calls. A failure at any step comes back as a Failure value,
 * and the cancel token is looked at before the work, during it and after it.
 */
#include "TextRecognition.h"

#include "Log.h"

#include <QBuffer>
#include <QImageReader>
#include <QLibrary>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <tesseract/capi.h>

#include <memory>
#include <optional>
#include <type_traits>

namespace pinora::TextRecognition {

namespace {

const QString english = QStringLiteral("eng");

// Tesseract, loaded the first time text is recognised rather than with the program: the
// engine and the libraries it pulls in (archives, TLS, image formats) are most of what the
// dynamic loader would do at every start, for a feature used now and then.
struct Engine {
    // The types come from the C header. decltype does not evaluate its operand, so naming the
    // functions here does not need the library at link time.
    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;
    decltype(&TessBaseAPIInit2) init = nullptr;
    decltype(&TessBaseAPIEnd) end = nullptr;
    decltype(&TessBaseAPIGetAvailableLanguagesAsVector) languages = nullptr;
    decltype(&TessDeleteTextArray) deleteTextArray = nullptr;
    decltype(&TessBaseAPISetImage) setImage = nullptr;
    decltype(&TessBaseAPISetSourceResolution) setSourceResolution = nullptr;
    decltype(&TessBaseAPIRecognize) recognize = nullptr;
    decltype(&TessBaseAPIGetUTF8Text) utf8Text = nullptr;
    decltype(&TessDeleteText) deleteText = nullptr;
    decltype(&TessMonitorCreate) createMonitor = nullptr;
    decltype(&TessMonitorDelete) deleteMonitor = nullptr;
    decltype(&TessMonitorSetCancelFunc) setCancelFunc = nullptr;
    decltype(&TessMonitorSetCancelThis) setCancelThis = nullptr;

    // The engine, or null when the library or one of its functions is missing.
    static const Engine* get()
    {
        // A static is initialised once even when several pool threads arrive together. A failed
        // load is remembered as well, so it is not tried again in this run.
        static const std::optional<Engine> loaded = load();
        return loaded ? &*loaded : nullptr;
    }

private:
    static std::optional<Engine> load()
    {
        // The 5 is the library's major version, as in libtesseract.so.5 on Linux. Destroying a
        // QLibrary does not unload it, so this local may go.
        QLibrary library(QStringLiteral("tesseract"), 5);
        if (!library.load()) {
            qCWarning(log::app) << "text recognition unavailable:" << library.errorString();
            return std::nullopt;
        }
        Engine e;
        bool complete = true;
        // The parameter is a reference, so its type must lose the reference before the cast. A
        // missing function clears the flag for good, and the table is turned down as a whole
        // below; callers need not test single pointers.
        const auto resolve = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                library.resolve(name));
            complete = complete && function;
        };
        resolve(e.create, "TessBaseAPICreate");
        resolve(e.destroy, "TessBaseAPIDelete");
        resolve(e.init, "TessBaseAPIInit2");
        resolve(e.end, "TessBaseAPIEnd");
        resolve(e.languages, "TessBaseAPIGetAvailableLanguagesAsVector");
        resolve(e.deleteTextArray, "TessDeleteTextArray");
        resolve(e.setImage, "TessBaseAPISetImage");
        resolve(e.setSourceResolution, "TessBaseAPISetSourceResolution");
        resolve(e.recognize, "TessBaseAPIRecognize");
        resolve(e.utf8Text, "TessBaseAPIGetUTF8Text");
        resolve(e.deleteText, "TessDeleteText");
        resolve(e.createMonitor, "TessMonitorCreate");
        resolve(e.deleteMonitor, "TessMonitorDelete");
        resolve(e.setCancelFunc, "TessMonitorSetCancelFunc");
        resolve(e.setCancelThis, "TessMonitorSetCancelThis");
        if (!complete) {
            qCWarning(log::app) << "text recognition unavailable: the engine lacks a function";
            return std::nullopt;
        }
        // Stays loaded for the rest of the run: the functions above point into it.
        return e;
    }
};

// One engine instance, ended and deleted on every path.
class Api {
public:
    // Keeps a reference to the engine table, which must outlive this object; the one from
    // Engine::get is static and does.
    explicit Api(const Engine& engine) : m_engine(engine), m_handle(engine.create()) {}
    ~Api()
    {
        m_engine.end(m_handle);
        m_engine.destroy(m_handle);
    }
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    bool init(const QByteArray& languages)
    {
        // The null path leaves Tesseract to find its trained data by itself. It answers 0 for
        // success.
        return m_engine.init(m_handle, nullptr, languages.constData(), tesseract::OEM_LSTM_ONLY) == 0;
    }
    TessBaseAPI* handle() const { return m_handle; }

private:
    const Engine& m_engine;
    TessBaseAPI* m_handle;
};

// Trained data that is no language of its own: orientation detection and equations.
bool isLanguage(const QString& name)
{
    return name != QLatin1String("osd") && name != QLatin1String("equ");
}

QStringList findLanguages()
{
    const Engine* engine = Engine::get();
    if (!engine)
        return {};
    Api api(*engine);
    // The engine is started with English alone first, because the installed languages are asked of
    // a started handle.
    if (!api.init(english.toUtf8())) {
        qCWarning(log::app) << "text recognition unavailable: no english trained data";
        return {};
    }
    QStringList languages{english};
    if (char** installed = engine->languages(api.handle())) {
        // The array ends with a null pointer and is ours to free, after the names are copied. An
        // installed list of deu, eng, osd gives eng, deu: English is already in front and is not
        // added twice.
        for (char** name = installed; *name; ++name) {
            const QString language = QString::fromUtf8(*name);
            if (isLanguage(language) && !languages.contains(language))
                languages.append(language);
        }
        engine->deleteTextArray(installed);
    }
    return languages;
}

// The engine calls this while it works; true asks it to stop. The token is the pointer given to
// setCancelThis.
bool cancelRequested(void* token, int)
{
    return static_cast<const CancellationToken*>(token)->isCancelled();
}

// Blank lines are dropped along with outer spaces: " a \n\n b\n" becomes "a\nb".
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
    // Read from the header, before any pixels. A format that cannot tell its size beforehand is
    // refused as well.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return Failure::undecodable;
    // Widened before multiplying, since 30,000 by 30,000 pixels at 4 bytes overflow an int. 8192
    // by 8192 comes to exactly 268,435,456 bytes and still passes. Turning the image upright swaps
    // the sides but not the product.
    if (qint64(size.width()) * qint64(size.height()) * 4 > maxDecodedBytes)
        return Failure::undecodable;
    // Qt's own allocation cap would refuse the same images; ours is checked first.
    reader.setAllocationLimit(int(maxDecodedBytes / (1024 * 1024)));
    QImage image = reader.read();
    if (image.isNull())
        return Failure::undecodable;
    // An image of 8000 by 2000 becomes 4096 by 1024; smaller images are not enlarged.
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
    const Engine* engine = Engine::get();
    if (!engine)
        return Failure::unavailable;
    // Each call has its own handle, so recognitions on different pool threads do not share one.
    // The languages are joined as in "eng+deu".
    Api api(*engine);
    if (!api.init(installed.join(u'+').toUtf8()))
        return Failure::unavailable;
    // The engine is told 4 bytes a pixel below, so the format must match. An image from decode
    // already has it and is not copied.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    engine->setImage(api.handle(), rgba.constBits(), rgba.width(), rgba.height(), 4,
                     int(rgba.bytesPerLine()));
    // In pixels per inch, and set after the image because it applies to the image in place.
    engine->setSourceResolution(api.handle(), 300);

    const std::unique_ptr<ETEXT_DESC, decltype(engine->deleteMonitor)> monitor(
        engine->createMonitor(), engine->deleteMonitor);
    engine->setCancelFunc(monitor.get(), &cancelRequested);
    // The C interface takes a plain void pointer; cancelRequested casts it back to const, so the
    // token is not changed.
    engine->setCancelThis(monitor.get(), const_cast<CancellationToken*>(&cancel));
    const int failed = engine->recognize(api.handle(), monitor.get());
    // Asked before the engine's own answer, so that a stopped run counts as cancelled and not as
    // an unreadable image.
    if (cancel.isCancelled())
        return Failure::cancelled;
    if (failed != 0)
        return Failure::undecodable;
    // The engine allocated this text, so its own function must free it. A null text gives an empty
    // result, not a failure.
    const std::unique_ptr<char, decltype(engine->deleteText)> text(engine->utf8Text(api.handle()),
                                                                   engine->deleteText);
    return joinedLines(text ? QString::fromUtf8(text.get()) : QString());
}

QCoro::Task<Outcome> text(QByteArray bytes, CancellationToken cancel)
{
    // The job owns the bytes and a token of its own, so it does not lean on the coroutine's frame.
    // It may wait in the pool's queue for a while, hence the check before decoding.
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
