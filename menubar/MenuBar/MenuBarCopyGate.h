#pragma once

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace pinora {

// Whether a copy started in the tray panel is still wanted. Every chosen card takes a
// ticket; the ticket is checked right before the card is written, when the panel reports
// the finished copy, and right before Shift+Insert is typed. A newer choice, a panel closed
// or opened again, or somebody else's copy in between make the older copy stop quietly.
// GUI thread only.
class MenuBarCopyGate {
public:
    struct Ticket {
        qint64 generation = 0;
        qint64 session = 0;
        // The only field that changes after issue: our own write moves it along.
        qint64 clipboardVersion = 0;
    };

    enum class DropReason { superseded, panelReopened, panelClosed, clipboardChanged };
    enum class Stage { clipboardWrite, panelClose, autoPaste };

    // "superseded by a newer request", "panel was reopened", "panel was closed",
    // "clipboard changed since the request".
    static QString rawValue(DropReason reason);
    static std::optional<DropReason> fromRawValue(const QString& raw);
    // "clipboard write", "panel close", "auto-paste".
    static QString name(Stage stage);

    // `clipboardVersion` gives the clipboard's change count now.
    explicit MenuBarCopyGate(std::function<qint64()> clipboardVersion);

    qint64 generation() const { return m_generation; }
    qint64 session() const { return m_session; }
    bool isPanelShown() const { return m_panelShown; }
    qint64 clipboardVersion() const { return m_clipboardVersion(); }

    // A ticket for a new copy; every earlier ticket is superseded by it.
    Ticket issue();
    // The reason that drops the copy, or none when it goes on. A failure whose reason is
    // tolerated lets the copy go on; other failures are logged once here.
    std::optional<DropReason> check(const Ticket& ticket, Stage stage,
                                    const QSet<DropReason>& tolerated = {}) const;
    // The panel has been shown: tickets of the earlier opening are void.
    void beginSession();
    void setPanelShown(bool shown) { m_panelShown = shown; }

private:
    qint64 m_generation = 0;
    qint64 m_session = 0;
    bool m_panelShown = false;
    std::function<qint64()> m_clipboardVersion;
};

inline size_t qHash(MenuBarCopyGate::DropReason reason, size_t seed = 0)
{
    return ::qHash(int(reason), seed);
}

} // namespace pinora
