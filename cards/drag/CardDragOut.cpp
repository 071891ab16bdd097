#include "CardDragOut.h"

#include "CardCopyOut.h"
#include "CardFileShare.h"
#include "ClipCard.h"
#include "ImageStore.h"
#include "UniformType.h"
#include "X11Targets.h"

#include <QSet>
#include <QUrl>

namespace pinora::CardDragOut {
namespace {

std::optional<QUrl> webAddress(const QString& content)
{
    const QUrl url(content.trimmed());
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

QByteArray uriListOf(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded).toUtf8() + "\r\n";
}

QList<CardDragMimeData::Offer> binaryOffers(const ClipCard& card, const ImageStore& images,
                                            const QString& exportRoot)
{
    const QUuid id = card.id();
    if (!images.exists(id, BlobKind::original))
        return {};
    const auto original = [images, id] {
        return images.data(id, BlobKind::original).value_or(QByteArray());
    };
    const CardFileShare share(card);
    const auto exported = [original, share, exportRoot]() -> QByteArray {
        const QByteArray bytes = original();
        if (bytes.isEmpty())
            return {};
        const auto path = share.write(bytes, exportRoot);
        return path ? uriListOf(QUrl::fromLocalFile(*path)) : QByteArray();
    };
    return {{X11Targets::formatForType(blobTypeIdentifier(card)), original},
            {X11Targets::uriList, exported}};
}

QList<CardDragMimeData::Offer> contentOffers(const ClipCard& card)
{
    QList<CardDragMimeData::Offer> offers;
    QSet<QString> types;
    QSet<QString> formats;
    std::optional<QUrl> address;
    if (card.type() == ClipType::link)
        address = webAddress(card.content());
    if (address) {
        offers.append({X11Targets::uriList, [list = uriListOf(*address)] { return list; }});
        types.insert(TypeId::url);
        formats.insert(X11Targets::uriList);
    }
    for (const auto& planned : ClipboardService::plannedRepresentations(card, std::nullopt)) {
        const QString type = planned.uti();
        if (type.isEmpty() || types.contains(type))
            continue;
        types.insert(type);
        const QString format = X11Targets::formatForType(type);
        // Several types can share one MIME format here; the first keeps it. A URL list is
        // only ever the web address above.
        if (formats.contains(format) || format == X11Targets::uriList)
            continue;
        formats.insert(format);
        offers.append({format, [planned] { return planned.data(); }});
    }
    return offers;
}

} // namespace

QString blobTypeIdentifier(const ClipCard& card)
{
    if (!card.canonicalUTI().isEmpty())
        return card.canonicalUTI();
    if (const auto type = UniformType::fromMimeType(card.canonicalMime(), TypeId::data);
        type && type->isDeclared())
        return type->identifier();
    return card.type() == ClipType::image ? TypeId::png : TypeId::data;
}

QList<CardDragMimeData::Offer> offers(const ClipCard& card, const ImageStore& images,
                                      const QString& exportRoot)
{
    if (card.hasBinaryContent())
        return binaryOffers(card, images, exportRoot);
    if (card.isAwaitingContent())
        return {};
    return contentOffers(card);
}

std::unique_ptr<CardDragMimeData> mimeData(const ClipCard& card, const ImageStore& images,
                                           const QString& exportRoot)
{
    return std::make_unique<CardDragMimeData>(card.id(), offers(card, images, exportRoot));
}

} // namespace pinora::CardDragOut
