#pragma once

#include "CardCopyFeedback.h"
#include "ClipType.h"

#include <QList>
#include <QString>

#include <optional>

namespace pinora {

// The actions the card menu offers for one card, in order, with what decides them. The
// options button and the secondary click show the same list; neither is offered while
// cards are being picked.
namespace ClipCardMenuItems {

enum class Action {
    divider,
    select,
    copyImageText,
    copyAsPlainText,
    edit,
    convertToPlainText,
    // The share submenu, by what leaves the program: the image's file, another binary
    // card's stored file, the rich text's HTML, or the card's text.
    shareImage,
    shareFile,
    shareRichText,
    shareText,
    moveTo,
    copyTo,
    remove,
};

// What the entries of one card depend on.
struct Card {
    ClipType type = ClipType::text;
    QString previewText;
    bool contentIsEmpty = false;
    // The card's full-size file is in the local image store.
    bool originalIsStored = false;
    // The copy feedback the card shows now.
    std::optional<CardCopyFeedback::Kind> feedback;
};

struct Entry {
    Action action = Action::divider;
    // A key of the string table; empty for a divider.
    QString titleKey;
    QString symbol;
    // "card.menu." and the action's name.
    QString identifier;
    bool isEnabled = true;
    bool isDestructive = false;

    friend bool operator==(const Entry&, const Entry&) = default;
};

QList<Entry> entries(const Card& card);

// The share entry's form for a card; none when the card offers no share entry.
std::optional<Action> shareForm(const Card& card);

} // namespace ClipCardMenuItems
} // namespace pinora
