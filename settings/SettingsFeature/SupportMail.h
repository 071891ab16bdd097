#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pinora {

// What a support mail says: the subject and the plain-text body, both localised, the
// body ending with the diagnostics line.
struct SupportMailContent {
    QString subject;
    QString plainBody;

    // What the diagnostics line is made of; `current()` reads the running system.
    struct System {
        // The distribution and its version, "Debian GNU/Linux 12 (bookworm)".
        QString distribution;
        QString displayName;
        // "1.2 (34)".
        QString version;
        // "en_US".
        QString locale;

        static System current();
    };

    // "Linux · <distribution> · <name> <version> · <locale>".
    static QString diagnosticsLine(const System& system);
    static QString diagnosticsLine() { return diagnosticsLine(System::current()); }

    static SupportMailContent feedback();
    // Names the account by its e-mail address, or by its uid when it has none (an empty
    // address counts as none).
    static SupportMailContent deletionRequest(const std::optional<QString>& email,
                                              const QString& uid);

    // "mailto:<address>?subject=…&body=…", both values percent-encoded except for the
    // unreserved characters; none when no valid link results.
    std::optional<QUrl> mailtoURL(const QString& address) const;

    friend bool operator==(const SupportMailContent&, const SupportMailContent&) = default;
};

} // namespace pinora
