/*
 * Splits a drop's URLs into local files and others, gives each file a provider that works from its
 * URL alone, and ranks the remaining formats into one last provider. Which format answers for a
 * type is settled up front, while the bytes are read on load; plain text is the exception, as it
 * is read early when files are present, to see whether it only repeats them. The last provider
 * watches the drop's object and does not own it.
 */
#include "MimeDataProviders.h"

#include "UniformType.h"
#include "X11Targets.h"

#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPointer>
#include <QSet>

namespace pinora::MimeDataProviders {
namespace {

// Formats that carry nothing but the list of dragged files.
bool isFileListFormat(const QString& format)
{
    static const QSet<QString> lists{
        X11Targets::uriList,
        QStringLiteral("text/x-moz-url"),
        QStringLiteral("application/x-kde4-urilist"),
        QStringLiteral("x-special/gnome-copied-files"),
    };
    return lists.contains(format);
}

QString contentTypeOf(const QUrl& file)
{
    // Qt's default matching may look into the file as well as at its name, so building a provider
    // can touch the disk. A type that cannot be mapped becomes plain data.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(file.toLocalFile());
    const auto type = UniformType::fromMimeType(mime.name(), TypeId::data);
    return type ? type->identifier() : TypeId::data;
}

class FileProvider : public DropItemProvider {
public:
    explicit FileProvider(QUrl url) : m_url(std::move(url)), m_type(contentTypeOf(m_url)) {}

    QStringList inPlaceFileTypes() const override { return {m_type}; }
    QCoro::Task<std::optional<File>> loadInPlaceFile(const QString&) override
    {
        File file{m_url, true};
        co_return file;
    }
    QStringList registeredTypes() const override { return {m_type, TypeId::fileUrl}; }
    QCoro::Task<std::optional<QByteArray>> loadData(const QString& uti) override
    {
        // The content type is registered too, but its bytes are not given here; the content is
        // reached through loadInPlaceFile.
        if (uti != TypeId::fileUrl)
            co_return std::nullopt;
        QByteArray text = m_url.toString(QUrl::FullyEncoded).toUtf8();
        co_return text;
    }

private:
    // Must stay declared before m_type: members are initialised in this order, and the type is
    // worked out from m_url.
    QUrl m_url;
    QString m_type;
};

// Everything of the drop but its files, one type per format (the best-ranked format of
// a type is the one read).
class RestProvider : public DropItemProvider {
public:
    RestProvider(const QMimeData* mimeData, QHash<QString, QString> formatByType, QStringList types,
                 QHash<QString, QByteArray> fixed)
        : m_mimeData(const_cast<QMimeData*>(mimeData)), m_formatByType(std::move(formatByType)),
          m_types(std::move(types)), m_fixed(std::move(fixed))
    {
    }

    QStringList inPlaceFileTypes() const override { return {}; }
    QCoro::Task<std::optional<File>> loadInPlaceFile(const QString&) override
    {
        co_return std::nullopt;
    }
    QStringList registeredTypes() const override { return m_types; }
    QCoro::Task<std::optional<QByteArray>> loadData(const QString& uti) override
    {
        // Looked up first, so a rebuilt URL list wins over the drop's own, which still names the
        // files.
        if (m_fixed.contains(uti)) {
            QByteArray bytes = m_fixed.value(uti);
            co_return bytes;
        }
        const auto format = m_formatByType.constFind(uti);
        if (!m_mimeData || format == m_formatByType.constEnd())
            co_return std::nullopt;
        QByteArray bytes = m_mimeData->data(*format);
        co_return bytes;
    }

private:
    // Turns null when the drop's object is destroyed, which loadData checks before it reads.
    QPointer<QMimeData> m_mimeData;
    QHash<QString, QString> m_formatByType;
    QStringList m_types;
    // Data made here instead of read: the URL list without the files.
    QHash<QString, QByteArray> m_fixed;
};

// Whether a plain text only lists the dropped files, as URLs or as paths.
bool onlyNamesFiles(const QByteArray& text, const QList<QUrl>& files)
{
    QSet<QString> names;
    for (const QUrl& file : files) {
        names.insert(file.toString(QUrl::FullyEncoded));
        names.insert(file.toString());
        names.insert(file.toLocalFile());
    }
    bool named = false;
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        // Trimming also takes the carriage return off lines that end in CRLF.
        const QString entry = line.trimmed();
        if (entry.isEmpty())
            continue;
        if (!names.contains(entry))
            return false;
        named = true;
    }
    // False for a text of blank lines only, since it named no file.
    return named;
}

std::shared_ptr<DropItemProvider> restOf(const QMimeData* mimeData, const QList<QUrl>& files,
                                         const QList<QUrl>& otherUrls)
{
    X11Targets::BestTargets best;
    QHash<QString, QByteArray> fixed;
    for (const QString& format : mimeData->formats()) {
        const bool listsFiles = !files.isEmpty();
        if (listsFiles && isFileListFormat(format)) {
            // A URL list that also holds other URLs is kept: its bytes are rebuilt without the
            // files, and the format then goes on to the ranking below.
            if (format != X11Targets::uriList || otherUrls.isEmpty())
                continue;
            QStringList lines;
            for (const QUrl& url : otherUrls)
                lines.append(url.toString(QUrl::FullyEncoded));
            fixed.insert(TypeId::url, lines.join(QStringLiteral("\r\n")).toUtf8());
        }
        // Matched by prefix, so longer format names that start the same way are tested too. One
        // line that is no dropped file is enough to keep the text.
        if (listsFiles && format.startsWith(X11Targets::plainText) &&
            onlyNamesFiles(mimeData->data(format), files))
            continue;
        if (const auto type = X11Targets::typeForTarget(format))
            best.offer(*type, format);
    }
    // Nothing but file lists was dropped, so the caller adds no further provider.
    if (best.types.isEmpty())
        return nullptr;
    return std::make_shared<RestProvider>(mimeData, std::move(best.targetByType),
                                          std::move(best.types), std::move(fixed));
}

} // namespace

DropItemProviders fromMimeData(const QMimeData* mimeData)
{
    DropItemProviders providers;
    if (!mimeData)
        return providers;
    QList<QUrl> files;
    QList<QUrl> otherUrls;
    for (const QUrl& url : mimeData->urls())
        (url.isLocalFile() ? files : otherUrls).append(url);
    for (const QUrl& file : files)
        providers.append(std::make_shared<FileProvider>(file));
    if (auto rest = restOf(mimeData, files, otherUrls))
        providers.append(std::move(rest));
    return providers;
}

} // namespace pinora::MimeDataProviders
