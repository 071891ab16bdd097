/*
 * Hands the services on and derives the card shortcuts' Qt modifiers, prefix and key sequences
 * from one combo. That combo is read from the store at each call and never cached, so a changed
 * override or another store needs only cardSlotsChanged for bindings to read again.
 */
#include "CardsEnvironment.h"

#include "CardAssets.h"
#include "CardCopyFeedback.h"
#include "ShortcutDisplay.h"
#include "ShortcutStore.h"

#include <QKeySequence>

namespace pinora {

CardsEnvironment::CardsEnvironment(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    // context() and assets() dereference their pointers without a check, so those two cannot be
    // left out.
    Q_ASSERT(m_services.context && m_services.toast && m_services.copyFeedback &&
             m_services.selection && m_services.assets);
    if (m_services.shortcuts)
        connect(m_services.shortcuts, &ShortcutStore::overridesChanged, this,
                &CardsEnvironment::cardSlotsChanged);
}

void CardsEnvironment::setShortcuts(ShortcutStore* shortcuts)
{
    if (m_services.shortcuts == shortcuts)
        return;
    // Without this the previous store's later changes would still emit cardSlotsChanged here.
    if (m_services.shortcuts)
        disconnect(m_services.shortcuts, nullptr, this, nullptr);
    m_services.shortcuts = shortcuts;
    if (shortcuts)
        connect(shortcuts, &ShortcutStore::overridesChanged, this,
                &CardsEnvironment::cardSlotsChanged);
    // Emitted for a null store as well, since the modifiers then fall back to the default.
    emit cardSlotsChanged();
}

const ImageStore& CardsEnvironment::images() const
{
    return m_services.assets->store();
}

ShortcutModifiers CardsEnvironment::cardSlotCombo() const
{
    if (m_services.shortcuts)
        return m_services.shortcuts->combo(ShortcutAction::cardSlots).modifiers;
    return ShortcutModifier::command;
}

int CardsEnvironment::cardSlotModifiers() const
{
    return int(ShortcutModifierSet::eventModifiers(cardSlotCombo()));
}

QString CardsEnvironment::cardSlotPrefix() const
{
    return ShortcutDisplay::modifierPrefix(cardSlotCombo());
}

QString CardsEnvironment::cardSlotSequence(int number) const
{
    if (number < 1 || number > 9)
        return {};
    // Qt's digit keys are consecutive, so number 3 gives Key_0 + 3 = Key_3; the range check above
    // keeps the sum on a digit.
    const QKeySequence sequence(QKeyCombination(
        ShortcutModifierSet::eventModifiers(cardSlotCombo()), Qt::Key(Qt::Key_0 + number)));
    return sequence.toString(QKeySequence::PortableText);
}

void CardsEnvironment::requestSync() const
{
    if (m_services.requestSync)
        m_services.requestSync(std::chrono::seconds(1));
}

QObject* CardsEnvironment::copyFeedbackObject() const
{
    return m_services.copyFeedback;
}

QObject* CardsEnvironment::shortcutsObject() const
{
    return m_services.shortcuts;
}

} // namespace pinora
