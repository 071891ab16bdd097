#include "CardDragOut.h"

#include "CardBody.h"
#include "CardCopyOut.h"
#include "CardFileShare.h"
#include "ClipCard.h"
#include "ImageStore.h"
#include "UniformType.h"
#include "X11Targets.h"

#include <QPointer>
#include <QSet>
#include <QUrl>

#include <qcoro/qcorotask.h>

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

// The formats every card of this one's type offers, whatever its body, in the order of
// contentOffers(); their bytes come with the body. Made by planning an empty card of the
// same kind, so the two can never disagree.
QList<CardDragMimeData::Offer> typeOffers(const ClipCard& card)
{
    ClipCard bare(StoredCard::NewRecord{});
    bare.setTypeRawValue(card.typeRawValue());
    bare.setCanonicalMime(card.canonicalMime());
    bare.setCanonicalUTI(card.canonicalUTI());
    QList<CardDragMimeData::Offer> offers = contentOffers(bare);
    for (CardDragMimeData::Offer& offer : offers)
        offer.data = nullptr;
    return offers;
}

QCoro::Task<void> offerBody(QPointer<CardDragMimeData> mime, std::shared_ptr<ClipCard> card)
{
    auto made = std::make_shared<QList<CardDragMimeData::Offer>>();
    // Every format's bytes are made on the pool too: a receiver asks for them on the GUI
    // thread, and reducing a large rich text to plain text takes most of a second.
    auto reading = CardBody::withBody(std::move(card), [made](const ClipCard& held) {
        *made = contentOffers(held);
        for (CardDragMimeData::Offer& offer : *made)
            offer.data = [bytes = offer.data()] { return bytes; };
    });
    const CardBody::Reading read = co_await reading;
    // The drag may be over, and its data gone, by the time the body is in.
    if (read == CardBody::Reading::read && mime)
        mime->setOffers(std::move(*made));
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

std::unique_ptr<CardDragMimeData> mimeDataReadingBody(std::shared_ptr<ClipCard> card,
                                                      const ImageStore& images,
                                                      const QString& exportRoot)
{
    if (card->hasBinaryContent() || card->isAwaitingContent())
        return mimeData(*card, images, exportRoot);
    auto mime = std::make_unique<CardDragMimeData>(card->id(), typeOffers(*card));
    offerBody(mime.get(), std::move(card));
    return mime;
}

} // namespace pinora::CardDragOut
