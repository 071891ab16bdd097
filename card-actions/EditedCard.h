#pragma once

#include "ClipType.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace pinora {

class ClipCard;

// A card as it was when the editor opened, kept as values: what counts as a change, and
// what "save as new" makes once the card was deleted elsewhere, are decided against it.
struct EditedCard {
    QUuid id;
    ClipType type = ClipType::text;
    std::optional<QUuid> folderID;
    QString title;
    QString content;
    QString canonicalMime;
    QString canonicalUTI;
    std::optional<QByteArray> representationsData;
    // The name of an other card's data format.
    std::optional<QString> formatName;
    // What a card whose content cannot be edited shows in its place.
    std::optional<QString> lockedContent;
    bool isAwaitingContent = false;

    explicit EditedCard(const ClipCard& card);

    // Text, link and colour cards whose content is here.
    bool hasEditableContent() const;
    bool isTitleOnly() const { return !hasEditableContent(); }

    // The content to save for the editor's `text`, trimmed; nothing when there is nothing
    // to save, including when the user only added whitespace around the old content.
    std::optional<QString> contentChange(const QString& text) const;

    // A new card, in no folder, of the edited title and text; nothing for image, other and
    // awaited cards, and for a text emptied by the user.
    std::shared_ptr<ClipCard> makeNewCard(const QString& title, const QString& text) const;

    friend bool operator==(const EditedCard&, const EditedCard&) = default;
};

} // namespace pinora
