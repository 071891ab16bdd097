/*
 * Answers a receiver's questions about a dragged card from one list of offers, making bytes only
 * on request. Format list, format test and data lookup all read that list, so setOffers changes
 * them together, even during a drag.
 */
#include "CardDragMimeData.h"

#include "ColorArchive.h"
#include "UuidText.h"
#include "X11Targets.h"

#include <QColor>

namespace pinora {

CardDragMimeData::CardDragMimeData(const QUuid& cardID, QList<Offer> offers)
    : m_cardID(cardID), m_reference(uuidText(cardID).toUtf8()), m_offers(std::move(offers))
{
}

std::optional<QUuid> CardDragMimeData::cardReference(const QMimeData* mimeData)
{
    const auto* drag = qobject_cast<const CardDragMimeData*>(mimeData);
    if (!drag)
        return std::nullopt;
    return drag->m_cardID;
}

void CardDragMimeData::setOffers(QList<Offer> offers)
{
    m_offers = std::move(offers);
}

QStringList CardDragMimeData::formats() const
{
    QStringList all;
    for (const Offer& offer : m_offers)
        all.append(offer.format);
    return all;
}

bool CardDragMimeData::hasFormat(const QString& mimeType) const
{
    return formats().contains(mimeType);
}

QVariant CardDragMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    for (const Offer& offer : m_offers) {
        if (offer.format != mimeType)
            continue;
        // An offer without a function still counts as a format but yields empty bytes; a format
        // not offered yields an invalid QVariant.
        const QByteArray bytes = offer.data ? offer.data() : QByteArray();
        // Qt hands a colour to X11 receivers from a QColor, not from bytes.
        if (mimeType == X11Targets::color && type.id() == QMetaType::QColor) {
            const auto color = ColorArchive::decode(bytes);
            return color ? QVariant(*color) : QVariant();
        }
        return bytes;
    }
    return {};
}

} // namespace pinora
