/*
 * Opens a prepared support mail, or falls back to an alert from which the address can be copied. A
 * coroutine first asks whether any program takes mail links and only then hands the link over; a
 * missing link, a missing service or a refusal all end in the same alert. The row's state changes
 * through setters that signal only real changes, and the outcome of a copy is cleared again by a
 * delayed call.
 */
#include "SupportContactRow.h"

#include "L10n.h"
#include "Log.h"
#include "ScreenReader.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcoroprocess.h>

namespace pinora {

MailClient MailClient::desktop()
{
    MailClient client;
    client.isRegistered = []() -> QCoro::Task<bool> {
        // Without xdg-utils nothing could hand a mail link over either.
        const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (xdgMime.isEmpty())
            co_return false;
        // Lives in the coroutine's frame, so it survives each suspension below and goes away on
        // every return.
        QProcess process;
        auto starting = qCoro(process).start(
            xdgMime,
            {QStringLiteral("query"), QStringLiteral("default"),
             QStringLiteral("x-scheme-handler/mailto")},
            QIODevice::ReadOnly);
        if (!co_await starting)
            co_return false;
        // Bounds the wait, so that a hanging xdg-mime counts as no mail program after five
        // seconds.
        auto finishing = qCoro(process).waitForFinished(std::chrono::seconds(5));
        if (!co_await finishing || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            co_return false;
        // The query prints the handler's desktop file name. A bare line break trims to nothing and
        // means that none is set, even with exit code 0.
        co_return !process.readAllStandardOutput().trimmed().isEmpty();
    };
    client.open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return client;
}

SupportContactRow::SupportContactRow(SupportMailContent mail, QString address, Services services,
                                     QObject* parent)
    : QObject(parent), m_mail(std::move(mail)), m_address(std::move(address)),
      m_services(std::move(services))
{
    // With a context object, the timer drops the body when that object is destroyed first, which
    // showCopyOutcome relies on for its captured `this`.
    if (!m_services.after) {
        m_services.after = [](std::chrono::milliseconds delay, QObject* context,
                              std::function<void()> body) {
            QTimer::singleShot(delay, context, std::move(body));
        };
    }
}

QString SupportContactRow::noMailMessage() const
{
    return l10n::tr(QStringLiteral("settings.noMail.message %@"), m_address);
}

void SupportContactRow::open()
{
    openMail();
}

QCoro::Task<void> SupportContactRow::openMail()
{
    // A second click while the mail program is still being looked for opens one mail.
    if (m_opening)
        co_return;
    const std::optional<QUrl> url = m_mail.mailtoURL(m_address);
    bool opened = false;
    if (url && m_services.mail.isRegistered && m_services.mail.open) {
        m_opening = true;
        QPointer<SupportContactRow> self(this);
        // A copy held by this frame: the callable may itself be a coroutine lambda that uses its
        // captures after a suspension, and the row with its own copy may be gone by then.
        const auto isRegistered = m_services.mail.isRegistered;
        auto asking = isRegistered();
        const bool registered = co_await asking;
        // The row can be destroyed during the wait; from there on no member may be touched.
        if (!self)
            co_return;
        m_opening = false;
        opened = registered && m_services.mail.open(*url);
    }
    if (!opened)
        setShowingNoMailAlert(true);
}

void SupportContactRow::copyAddress()
{
    setShowingNoMailAlert(false);
    const bool copied = m_services.copy && m_services.copy(m_address);
    if (!copied) {
        qCWarning(log::app(), "the support address could not be put on the clipboard");
        ScreenReader::announce(l10n::text(QStringLiteral("toast.copyFailed")));
    }
    showCopyOutcome(copied);
}

// After a copy at 0 ms and another at 1500 ms, the first timer clears the outcome at 2000 ms; the
// second fires at 3500 ms and finds nothing to change.
void SupportContactRow::showCopyOutcome(bool copied)
{
    setCopyOutcome(copied, !copied);
    // Each copy ends its own outcome; a later copy does not extend an earlier one.
    m_services.after(copiedDuration, this, [this] { setCopyOutcome(false, false); });
}

void SupportContactRow::dismissAlert()
{
    setShowingNoMailAlert(false);
}

// Both flags change before the one signal they share, so a listener never sees copied and failed
// together.
void SupportContactRow::setCopyOutcome(bool copied, bool failed)
{
    if (copied == m_copied && failed == m_copyFailed)
        return;
    m_copied = copied;
    m_copyFailed = failed;
    emit copiedChanged();
}

void SupportContactRow::setShowingNoMailAlert(bool showing)
{
    if (showing == m_showingNoMailAlert)
        return;
    m_showingNoMailAlert = showing;
    emit showingNoMailAlertChanged();
}

} // namespace pinora
