#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace pinora {

// The sync state at the top of the status menu, worked out once each time the menu opens.
class MenuBarSyncLine {
public:
    enum class Kind { failed, autoSyncOff, upToDate, syncing, signedOut };

    // What the line is made from, read from the sync engine and the account.
    struct Inputs {
        bool isSyncing = false;
        bool isSignedIn = false;
        // The issue the user should see, when the sync status has one (offline and the
        // like are states, not issues, and come as none).
        std::optional<QString> issueMessage;
        bool isAutoSyncEnabled = true;
        std::optional<QDateTime> lastSyncedAt;
    };

    // The first rule that holds: a running round, nobody signed in, an issue, then up to
    // date or auto-sync off.
    static MenuBarSyncLine derive(const Inputs& inputs);

    Kind kind() const { return m_kind; }
    // The issue message of failed; the last sync of autoSyncOff and upToDate.
    const QString& message() const { return m_message; }
    const std::optional<QDateTime>& lastSyncedAt() const { return m_lastSyncedAt; }

    // The localised title and second line (none when there is nothing to say).
    QString title() const;
    std::optional<QString> detail(const QDateTime& now = QDateTime::currentDateTime()) const;
    // The symbol of the kit's table shown beside the title.
    QString imageName() const;

    // "Last synced …" with the time alone for today, else month, day, hour and minute, in
    // the order and hour cycle of `locale`.
    static QString lastSyncedText(const QDateTime& date, const QDateTime& now,
                                  const QLocale& locale = QLocale());

    friend bool operator==(const MenuBarSyncLine&, const MenuBarSyncLine&) = default;

private:
    Kind m_kind = Kind::signedOut;
    QString m_message;
    std::optional<QDateTime> m_lastSyncedAt;
};

} // namespace pinora
