#pragma once

#include "SupportMail.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace pinora {

// The user's mail program, as far as Pinora can tell.
struct MailClient {
    // Whether a program takes mailto: links. Opening a link says nothing about that:
    // xdg-open reports success as soon as it starts.
    std::function<QCoro::Task<bool>()> isRegistered;
    // Hands the link over; false when it could not be.
    std::function<bool(const QUrl&)> open;

    // The desktop's handler of x-scheme-handler/mailto, asked through xdg-mime off the GUI
    // thread.
    static MailClient desktop();
};

// A row that writes to the support address: it opens a prepared mail in the user's mail
// program, or, when no program takes mail links, explains that and offers to copy the
// address, which the row confirms for two seconds when the copy took, and for as long says
// that it did not when it failed.
class SupportContactRow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window's environment.")
    Q_PROPERTY(QString address READ address CONSTANT)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(bool copyFailed READ copyFailed NOTIFY copiedChanged)
    Q_PROPERTY(bool showingNoMailAlert READ showingNoMailAlert NOTIFY showingNoMailAlertChanged)
    Q_PROPERTY(QString noMailMessage READ noMailMessage CONSTANT)
public:
    static constexpr std::chrono::milliseconds copiedDuration{2000};

    struct Services {
        MailClient mail;
        // Puts the text on the clipboard; false when that failed.
        std::function<bool(const QString&)> copy;
        // Runs `body` after `delay` while `context` lives.
        std::function<void(std::chrono::milliseconds delay, QObject* context,
                           std::function<void()> body)>
            after;
    };

    SupportContactRow(SupportMailContent mail, QString address, Services services,
                      QObject* parent = nullptr);

    const SupportMailContent& mail() const { return m_mail; }
    QString address() const { return m_address; }
    bool copied() const { return m_copied; }
    bool copyFailed() const { return m_copyFailed; }
    bool showingNoMailAlert() const { return m_showingNoMailAlert; }
    QString noMailMessage() const;

    // The row's button: the mail program with the prepared mail, or the alert.
    Q_INVOKABLE void open();
    QCoro::Task<void> openMail();
    // The alert's "copy address".
    Q_INVOKABLE void copyAddress();
    // Either button of the alert closes it.
    Q_INVOKABLE void dismissAlert();

signals:
    void copiedChanged();
    void showingNoMailAlertChanged();

private:
    // Shows how the last copy went, for `copiedDuration`.
    void showCopyOutcome(bool copied);
    void setCopyOutcome(bool copied, bool failed);
    void setShowingNoMailAlert(bool showing);

    SupportMailContent m_mail;
    QString m_address;
    Services m_services;
    bool m_copied = false;
    bool m_copyFailed = false;
    bool m_showingNoMailAlert = false;
    bool m_opening = false;
};

} // namespace pinora
