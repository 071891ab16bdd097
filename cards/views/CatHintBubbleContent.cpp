/*
 * Turns the bubble's inputs into one styled text. The setters store a changed value and emit
 * inputChanged, which the constructor connects to refresh(); that rebuilds the text and emits
 * textChanged only if it differs. Changes inside the shortcut store or the keyboard layout call
 * refresh() directly, since they alter the text without altering an input.
 */
#include "CatHintBubbleContent.h"

#include "KeyboardLayout.h"
#include "L10n.h"
#include "ShortcutDisplay.h"
#include "ShortcutStore.h"

namespace pinora {

CatHintBubbleContent::CatHintBubbleContent(QObject* parent) : QObject(parent)
{
    connect(this, &CatHintBubbleContent::inputChanged, this, &CatHintBubbleContent::refresh);
}

// Shared by the plain value setters. The equality check keeps a binding that writes the same value
// from rebuilding the text.
template <typename T> void CatHintBubbleContent::change(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    emit inputChanged();
}

void CatHintBubbleContent::setSelection(bool selection)
{
    change(m_isSelection, selection);
}

void CatHintBubbleContent::setCount(int count)
{
    change(m_count, count);
}

void CatHintBubbleContent::setHint(const QString& hint)
{
    change(m_hint, hint);
}

QObject* CatHintBubbleContent::shortcuts() const
{
    return m_shortcuts.data();
}

void CatHintBubbleContent::setShortcuts(QObject* shortcuts)
{
    // An object of another type casts to null and so clears the store; shortcutText() then gives
    // an empty string.
    auto* store = qobject_cast<ShortcutStore*>(shortcuts);
    if (m_shortcuts == store)
        return;
    // Without this the old store would go on calling refresh(), and setting it again later would
    // connect it twice.
    if (m_shortcuts)
        disconnect(m_shortcuts, nullptr, this, nullptr);
    m_shortcuts = store;
    if (store)
        connect(store, &ShortcutStore::overridesChanged, this, &CatHintBubbleContent::refresh);
    emit inputChanged();
}

QObject* CatHintBubbleContent::keyboardLayout() const
{
    return m_layout.data();
}

void CatHintBubbleContent::setKeyboardLayout(QObject* layout)
{
    auto* keyboard = qobject_cast<KeyboardLayout*>(layout);
    if (m_layout == keyboard)
        return;
    if (m_layout)
        disconnect(m_layout, nullptr, this, nullptr);
    m_layout = keyboard;
    if (keyboard)
        connect(keyboard, &KeyboardLayout::revisionChanged, this, &CatHintBubbleContent::refresh);
    emit inputChanged();
}

std::optional<DailyHint> CatHintBubbleContent::tip() const
{
    // None while cards are picked, so isTappable() is false then even though m_hint keeps its
    // value.
    return m_isSelection ? std::nullopt : DailyHints::fromRawValue(m_hint);
}

bool CatHintBubbleContent::isTappable() const
{
    const auto hint = tip();
    return hint && DailyHints::destination(*hint).has_value();
}

QString CatHintBubbleContent::identifier() const
{
    if (m_isSelection)
        return QStringLiteral("selection.summary");
    return QStringLiteral("home.hint.") + m_hint;
}

QString CatHintBubbleContent::selectionText(int count)
{
    const QString picked = count == 0 ? l10n::text(QStringLiteral("selection.empty"))
                                      : l10n::tr(QStringLiteral("selection.count %lld"), count);
    const QString bold = QStringLiteral("<b>%1</b>").arg(picked.toHtmlEscaped());
    const QString order = l10n::text(QStringLiteral("selection.orderHint")).toHtmlEscaped();
    // The pattern is escaped before it is filled, so only the bold tags are markup.
    return l10n::fill(l10n::text(QStringLiteral("%@ · %@")).toHtmlEscaped(), {bold, order});
}

QString CatHintBubbleContent::shortcutText(ShortcutAction action, const ShortcutStore* store,
                                           const KeyboardLayout* layout)
{
    if (!store)
        return {};
    const ShortcutCombo combo = store->combo(action);
    // Only menuBarPanel takes its label from the layout; for other actions, or without a layout,
    // displayText() gets no label.
    const auto label = action == ShortcutAction::menuBarPanel && layout
                           ? layout->layoutKeyLabel(combo)
                           : std::nullopt;
    return ShortcutDisplay::displayText(action, combo, label);
}

void CatHintBubbleContent::refresh()
{
    QString text;
    if (m_isSelection) {
        text = selectionText(m_count);
    } else if (const auto hint = tip()) {
        // The finished sentence is escaped as a whole, so a shortcut that contains a less-than
        // sign still reads as text.
        text = DailyHints::text(*hint, [this](ShortcutAction action) {
                   return shortcutText(action, m_shortcuts, m_layout);
               }).toHtmlEscaped();
    }
    // A count that changes while a tip shows ends here, because the rebuilt text is the same.
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

} // namespace pinora
