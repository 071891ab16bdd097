#pragma once

#include <QPointer>
#include <QString>

namespace pinora {

class DefaultsSuite;

// A one-time tip after the third paste into the main window, kept in the standard suite.
// The desktop asks no permission for a paste into Pinora's own window, so it is never
// available here: it then counts nothing and never shows.
struct PastePermissionTip {
    enum class Event { appeared, closed };

    static constexpr bool isAvailableOnThisPlatform = false;
    static inline const QString seenKey = QStringLiteral("home.pastePermissionTip.seen");
    static inline const QString pasteCountKey =
        QStringLiteral("home.pastePermissionTip.pasteCount");
    // The count never goes past this; the tip shows once it is reached.
    static constexpr qint64 pastesBeforeTip = 3;

    // Over the standard suite, unavailable.
    PastePermissionTip();
    PastePermissionTip(DefaultsSuite& defaults, bool isAvailable);

    bool isAvailable() const { return m_isAvailable; }
    // "seen": absent or not a Boolean reads false.
    bool isSeen() const;
    void markSeen();
    // Absent or not an integer reads 0.
    qint64 pasteCount() const;
    // One more paste, while the tip is available, unseen and below the count.
    void countPaste();
    // Whether the tip is due now.
    bool isDue() const;

private:
    QPointer<DefaultsSuite> m_defaults;
    bool m_isAvailable = false;
};

} // namespace pinora
