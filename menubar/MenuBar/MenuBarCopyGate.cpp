/*
 * Decides whether a started copy is still wanted by comparing its ticket with the gate's present
 * counters. issue() advances the generation and stamps it on the ticket with the session and the
 * clipboard's change count; beginSession() advances the session. check() compares these and the
 * shown flag in a fixed order and reports the first mismatch.
 */
#include "MenuBarCopyGate.h"

#include "Log.h"

namespace pinora {

QString MenuBarCopyGate::rawValue(DropReason reason)
{
    switch (reason) {
    case DropReason::superseded:
        return QStringLiteral("superseded by a newer request");
    case DropReason::panelReopened:
        return QStringLiteral("panel was reopened");
    case DropReason::panelClosed:
        return QStringLiteral("panel was closed");
    case DropReason::clipboardChanged:
        return QStringLiteral("clipboard changed since the request");
    }
    return {};
}

std::optional<MenuBarCopyGate::DropReason> MenuBarCopyGate::fromRawValue(const QString& raw)
{
    // A reason added to the enum has to be added to this list too, or its text reads back as none.
    for (DropReason reason : {DropReason::superseded, DropReason::panelReopened,
                              DropReason::panelClosed, DropReason::clipboardChanged}) {
        if (rawValue(reason) == raw)
            return reason;
    }
    return std::nullopt;
}

QString MenuBarCopyGate::name(Stage stage)
{
    switch (stage) {
    case Stage::clipboardWrite:
        return QStringLiteral("clipboard write");
    case Stage::panelClose:
        return QStringLiteral("panel close");
    case Stage::autoPaste:
        return QStringLiteral("auto-paste");
    }
    return {};
}

MenuBarCopyGate::MenuBarCopyGate(std::function<qint64()> clipboardVersion)
    : m_clipboardVersion(std::move(clipboardVersion))
{
}

MenuBarCopyGate::Ticket MenuBarCopyGate::issue()
{
    // With generation 4 outstanding, this makes 5, and the older ticket fails the first test in
    // check().
    ++m_generation;
    return {m_generation, m_session, clipboardVersion()};
}

std::optional<MenuBarCopyGate::DropReason>
MenuBarCopyGate::check(const Ticket& ticket, Stage stage, const QSet<DropReason>& tolerated) const
{
    // The order decides what is reported when several reasons apply: a superseded ticket whose
    // clipboard also changed counts as superseded, so tolerating clipboardChanged does not let it
    // through.
    std::optional<DropReason> reason;
    if (ticket.generation != m_generation)
        reason = DropReason::superseded;
    else if (ticket.session != m_session)
        reason = DropReason::panelReopened;
    // At the paste the controller has closed the panel itself.
    else if (stage != Stage::autoPaste && !m_panelShown)
        reason = DropReason::panelClosed;
    else if (ticket.clipboardVersion != clipboardVersion())
        reason = DropReason::clipboardChanged;
    if (!reason || tolerated.contains(*reason))
        return std::nullopt;
    qCInfo(log::menubar(), "menu bar copy dropped before %s: %s", qPrintable(name(stage)),
           qPrintable(rawValue(*reason)));
    return reason;
}

void MenuBarCopyGate::beginSession()
{
    // Closing leaves the number alone, so a ticket still matches at the paste that follows the
    // close; a reopening voids it.
    ++m_session;
    m_panelShown = true;
}

} // namespace pinora
