#pragma once

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace pinora {

// What a dragged card puts on the drag. Other programs see only the offered formats; the
// card reference lives in the object itself, never among its formats, so it reaches
// nobody outside this process. Inside the process a drop receives this very object (Qt
// hands an in-process drop the drag's own data), which is how a card drag is told apart
// from outside content.
class CardDragMimeData final : public QMimeData {
    Q_OBJECT
public:
    // One format and how its bytes are made when a receiver asks for them.
    struct Offer {
        QString format;
        std::function<QByteArray()> data;
    };

    CardDragMimeData(const QUuid& cardID, QList<Offer> offers);

    QUuid cardID() const { return m_cardID; }
    // The UTF-8 text of the card's upper-case UUID, made when the drag starts.
    QByteArray cardReferenceBytes() const { return m_reference; }

    // The card a drop carries, when it is one of this process's card drags.
    static std::optional<QUuid> cardReference(const QMimeData* mimeData);

    // The offers made anew once what they are made from has been read: a card's body is
    // read off the GUI thread after the drag has started.
    void setOffers(QList<Offer> offers);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QUuid m_cardID;
    QByteArray m_reference;
    QList<Offer> m_offers;
};

} // namespace pinora
