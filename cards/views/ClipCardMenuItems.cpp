/*
 * Builds a card's menu as a flat list in display order, with dividers as entries of their own. The
 * card's type, preview and current feedback decide which entries are included and which are
 * disabled. The share entry takes its action from shareForm(), so the menu and a direct call to
 * that function give the same answer for the same card.
 */
#include "ClipCardMenuItems.h"

#include "CardShareActions.h"
#include "ClipPreview.h"

namespace pinora::ClipCardMenuItems {
namespace {

// The title is a string table key, not text for display. The name need not match the action:
// remove uses "delete", and all four share forms use "share".
Entry entry(Action action, const char* title, const char* symbol, const char* name)
{
    return {action, QLatin1String(title), QLatin1String(symbol),
            QStringLiteral("card.menu.") + QLatin1String(name)};
}

Entry divider()
{
    return {};
}

} // namespace

std::optional<Action> shareForm(const Card& card)
{
    using Form = CardShareActions::Form;
    const auto form = CardShareActions::formOf(
        {card.type, card.previewText, card.contentIsEmpty, card.originalIsStored});
    if (!form)
        return std::nullopt;
    switch (*form) {
    case Form::image:
        return Action::shareImage;
    case Form::file:
        return Action::shareFile;
    case Form::richText:
        return Action::shareRichText;
    case Form::text:
        return Action::shareText;
    }
    // Reached only if formOf() gives a value outside the four cases.
    return std::nullopt;
}

QList<Entry> entries(const Card& card)
{
    using Kind = CardCopyFeedback::Kind;
    QList<Entry> list;
    list << entry(Action::select, "card.select", "checkmark.circle", "select") << divider();
    if (card.type == ClipType::image) {
        Entry copyText =
            entry(Action::copyImageText, "card.copyImageText", "text.viewfinder", "copyImageText");
        // The entry stays in the menu while recognition runs but is disabled, so it cannot be
        // chosen again meanwhile.
        copyText.isEnabled = card.feedback != Kind::recognizingText;
        list << copyText;
    }
    if (supportsCopyAsPlainText(card.type))
        list << entry(Action::copyAsPlainText, "card.copyAsPlainText", "text.alignleft",
                      "copyAsPlainText");
    list << entry(Action::edit, "common.edit", "pencil", "edit");
    if (card.type == ClipType::richText && card.previewText != ClipPreview::noReadableText)
        list << entry(Action::convertToPlainText, "card.convertToPlainText", "doc.plaintext",
                      "convertToPlainText");
    if (const auto form = shareForm(card)) {
        Entry share = entry(*form, "common.share", "square.and.arrow.up", "share");
        // Only the image form waits for a share in preparation; the file, rich text and text forms
        // stay enabled.
        share.isEnabled = !(*form == Action::shareImage && card.feedback == Kind::preparingShare);
        list << share;
    }
    list << divider() << entry(Action::moveTo, "card.moveTo", "folder", "moveTo");
    // An image card therefore offers moveTo but no copyTo.
    if (card.type != ClipType::image)
        list << entry(Action::copyTo, "card.copyTo", "folder.badge.plus", "copyTo");
    Entry remove = entry(Action::remove, "common.delete", "trash", "delete");
    remove.isDestructive = true;
    list << divider() << remove;
    return list;
}

} // namespace pinora::ClipCardMenuItems
