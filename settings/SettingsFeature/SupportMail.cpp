/*
 * Builds the subject and body of support mails and turns them into a mailto link. Both kinds of
 * mail end with the same diagnostics line, read from the running system when the mail is made, and
 * mailtoURL encodes the finished text.
 */
#include "SupportMail.h"

#include "AppInfo.h"
#include "L10n.h"

#include <QLocale>
#include <QSysInfo>

namespace pinora {

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

// RFC 3986's unreserved characters stay; every other byte of the UTF-8 text is encoded.
QString encoded(const QString& text)
{
    // "a b&c" becomes "a%20b%26c", and a line break "%0A". Left as it is, the & would start a new
    // field of the link.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArray(), QByteArray()));
}

} // namespace

SupportMailContent::System SupportMailContent::System::current()
{
    const QVariantMap info = AppInfo::builtInInfo();
    return {QSysInfo::prettyProductName(), AppInfo::displayName(info), AppInfo::version(info),
            QLocale().name()};
}

QString SupportMailContent::diagnosticsLine(const System& system)
{
    return QStringLiteral("Linux") + separator + system.distribution + separator +
           system.displayName + QLatin1Char(' ') + system.version + separator + system.locale;
}

SupportMailContent SupportMailContent::feedback()
{
    const QString name = AppInfo::displayName(AppInfo::builtInInfo());
    return {l10n::tr(QStringLiteral("feedback.subject %@"), name),
            QStringLiteral("\n\n\n---\n") + diagnosticsLine() + QLatin1Char('\n')};
}

SupportMailContent SupportMailContent::deletionRequest(const std::optional<QString>& email,
                                                       const QString& uid)
{
    // The test for a value comes first, as an empty optional must not be dereferenced.
    const QString identity = email && !email->isEmpty() ? *email : uid;
    const QString name = AppInfo::displayName(AppInfo::builtInInfo());
    return {l10n::tr(QStringLiteral("settings.account.deleteRequest.mail.subject %@"), name),
            l10n::tr(QStringLiteral("settings.account.deleteRequest.mail.body %@"), identity) +
                QStringLiteral("\n\n---\n") + diagnosticsLine() + QLatin1Char('\n')};
}

std::optional<QUrl> SupportMailContent::mailtoURL(const QString& address) const
{
    // The address goes in unencoded, so it must already be in a form that a link allows.
    const QString link = QStringLiteral("mailto:") + address + QStringLiteral("?subject=") +
                         encoded(subject) + QStringLiteral("&body=") + encoded(plainBody);
    // Strict mode makes illegal characters an error where the default mode would repair them.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace pinora
