/*
 * Installs itself as an event filter on the window its item belongs to and turns that window's
 * copy and paste key presses into copyRequested and pasteRequested. itemChange() moves the filter
 * along when the item changes windows. Availability combines what the host offers with whether the
 * window is active, so both setters and the window's activeChanged run publishAvailability(). Keys
 * and menu commands end in the same copy() and paste().
 */
#include "WindowPasteResponder.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

namespace pinora {

WindowPasteResponder::WindowPasteResponder(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

WindowPasteResponder::~WindowPasteResponder()
{
    uninstall();
}

void WindowPasteResponder::setCanCopy(bool on)
{
    if (m_canCopy == on)
        return;
    m_canCopy = on;
    emit commandsChanged();
    publishAvailability();
}

void WindowPasteResponder::setCanPaste(bool on)
{
    if (m_canPaste == on)
        return;
    m_canPaste = on;
    emit commandsChanged();
    publishAvailability();
}

bool WindowPasteResponder::isWindowActive() const
{
    return m_installedIn && m_installedIn->isActive();
}

void WindowPasteResponder::publishAvailability()
{
    const bool copy = copyAvailable();
    const bool paste = pasteAvailable();
    // A command offered or withdrawn while the window is inactive changes commandsChanged's
    // properties but not availability, so nothing is signalled here.
    if (copy == m_copyAvailable && paste == m_pasteAvailable)
        return;
    m_copyAvailable = copy;
    m_pasteAvailable = paste;
    emit availabilityChanged();
}

bool WindowPasteResponder::copy()
{
    if (!copyAvailable())
        return false;
    emit copyRequested();
    return true;
}

bool WindowPasteResponder::paste()
{
    if (!pasteAvailable())
        return false;
    emit pasteRequested();
    return true;
}

void WindowPasteResponder::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // Leaving a window always lets go of it first, so moving between two windows never
    // leaves the old one answering for this responder.
    uninstall();
    // The window is null when the item is taken out of its scene; the responder then stays
    // uninstalled and both commands become unavailable.
    if (value.window)
        install(value.window);
    publishAvailability();
}

void WindowPasteResponder::install(QQuickWindow* window)
{
    m_installedIn = window;
    window->installEventFilter(this);
    m_activeWatch =
        connect(window, &QWindow::activeChanged, this, &WindowPasteResponder::publishAvailability);
}

void WindowPasteResponder::uninstall()
{
    disconnect(m_activeWatch);
    if (m_installedIn)
        m_installedIn->removeEventFilter(this);
    m_installedIn = nullptr;
}

bool WindowPasteResponder::focusTakes(const QKeyEvent& key) const
{
    // Asked the way Qt asks before a shortcut fires: a text field accepts the override
    // for the editing keys it handles, and the window passes it along the focus chain.
    QKeyEvent probe(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.nativeScanCode(),
                    key.nativeVirtualKey(), key.nativeModifiers(), key.text(), key.isAutoRepeat(),
                    key.count());
    probe.setAccepted(false);
    // Delivery is synchronous, so the answer is in the probe on return. The probe passes through
    // this object's own filter too, which lets it by because it is not a KeyPress.
    QCoreApplication::sendEvent(m_installedIn, &probe);
    return probe.isAccepted();
}

bool WindowPasteResponder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_installedIn || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool isCopy = key->matches(QKeySequence::Copy);
    const bool isPaste = !isCopy && key->matches(QKeySequence::Paste);
    if (!isCopy && !isPaste)
        return false;
    // Checked before the focus is asked, so a command that is not offered sends no probe and the
    // key goes on untouched.
    if (!(isCopy ? copyAvailable() : pasteAvailable()))
        return false;
    if (focusTakes(*key))
        return false;
    // True swallows the key press. Both methods check availability again and return false if it
    // has gone meanwhile, which lets the key through.
    return isCopy ? copy() : paste();
}

} // namespace pinora
