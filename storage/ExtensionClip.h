#pragma once

#include "ClipType.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace pinora {

class ClipCard;

// What an extension inserts for one card.
struct ExtensionInsertion {
    enum class Kind {
        // `text` is what to insert.
        text,
        // The card's content has not reached this device's store yet.
        awaitingContent,
        // The card has nothing to insert as text.
        noText,
    };

    Kind kind = Kind::noText;
    QString text;

    static ExtensionInsertion insertText(const QString& text) { return {Kind::text, text}; }
    static ExtensionInsertion awaitingContent() { return {Kind::awaitingContent, {}}; }
    static ExtensionInsertion noText() { return {Kind::noText, {}}; }

    friend bool operator==(const ExtensionInsertion&, const ExtensionInsertion&) = default;
};

// One card as the widget and extensions list it: no body, a short preview.
struct ExtensionClip {
    static constexpr int previewLimit = 120;
    static constexpr int previewMaxBytes = 2048;

    QUuid id;
    QString title;
    // At most previewLimit characters; empty for images, other data and cards whose
    // content is still to arrive.
    QString previewText;
    ClipType type = ClipType::other;
    QString canonicalUTI;
    bool isAwaitingContent = false;

    ExtensionClip() = default;
    ExtensionClip(const QUuid& id, const QString& title, const QString& previewText, ClipType type,
                  const QString& canonicalUTI, bool isAwaitingContent);
    // `storedPreview`, when given, stands in for the card's own previewText: lists pass the
    // previews they computed for cards stored without one.
    ExtensionClip(const ClipCard& card, const std::optional<QString>& storedPreview);

    // Images and other data are copied to the clipboard rather than typed in as text.
    bool copiesToPasteboard() const { return type == ClipType::image || type == ClipType::other; }

    // What to insert for `card`; nothing for images, other data and unknown types. Reads
    // the card's content.
    static std::optional<ExtensionInsertion> insertion(const ClipCard& card);

    friend bool operator==(const ExtensionClip&, const ExtensionClip&) = default;
};

size_t qHash(const ExtensionClip& clip, size_t seed = 0);

} // namespace pinora
