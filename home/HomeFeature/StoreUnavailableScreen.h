#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// What the store-unavailable screen decides, apart from its layout: what it says, whether
// the reset confirmation is up, whether its buttons work, and when a failed retry is to be
// shown (the icon bounces and the title is announced). A store that could not be opened
// for want of disk space says so and how much is needed, and offers no reset: freeing
// space and trying again is the way out. A library whose store file is gone says it went
// missing. It only presents the store opener's state;
// retrying, counting and resetting belong to the application shell, which the screen asks
// through `tryAgainRequested` and `resetRequested`.
class StoreUnavailableScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool offersReset READ offersReset WRITE setOffersReset NOTIFY offersResetChanged)
    Q_PROPERTY(bool isResetting READ isResetting WRITE setResetting NOTIFY isResettingChanged)
    Q_PROPERTY(qint64 failedAttempts READ failedAttempts WRITE setFailedAttempts NOTIFY
                   failedAttemptsChanged)
    Q_PROPERTY(bool isShortOfSpace READ isShortOfSpace WRITE setShortOfSpace NOTIFY spaceChanged)
    Q_PROPERTY(qint64 spaceNeeded READ spaceNeeded WRITE setSpaceNeeded NOTIFY spaceChanged)
    Q_PROPERTY(
        bool isLibraryMissing READ isLibraryMissing WRITE setLibraryMissing NOTIFY spaceChanged)
    Q_PROPERTY(bool confirmingReset READ confirmingReset NOTIFY confirmingResetChanged)
    Q_PROPERTY(bool buttonsEnabled READ buttonsEnabled NOTIFY isResettingChanged)
    Q_PROPERTY(bool showsReset READ showsReset NOTIFY showsResetChanged)
    Q_PROPERTY(QString title READ title NOTIFY spaceChanged)
    Q_PROPERTY(QString message READ message NOTIFY spaceChanged)
public:
    using QObject::QObject;

    bool offersReset() const { return m_offersReset; }
    bool isResetting() const { return m_isResetting; }
    qint64 failedAttempts() const { return m_failedAttempts; }
    bool confirmingReset() const { return m_confirmingReset; }
    bool buttonsEnabled() const { return !m_isResetting; }
    bool isShortOfSpace() const { return m_isShortOfSpace; }
    qint64 spaceNeeded() const { return m_spaceNeeded; }
    bool isLibraryMissing() const { return m_isLibraryMissing; }
    // The reset is on offer and the problem is not one of space.
    bool showsReset() const { return m_offersReset && !m_isShortOfSpace; }
    QString title() const;
    QString message() const;

    void setOffersReset(bool value);
    void setShortOfSpace(bool value);
    // Bytes; 0 when the opener does not know how many.
    void setSpaceNeeded(qint64 bytes);
    // The store file of the library is gone (or emptied): the screen says the library went
    // missing rather than that it cannot be opened.
    void setLibraryMissing(bool value);
    void setResetting(bool value);
    // The first value is what the screen starts with; each later change is a failed retry.
    void setFailedAttempts(qint64 value);

    Q_INVOKABLE void tryAgain();
    // The reset button: shows the confirmation.
    Q_INVOKABLE void askReset();
    Q_INVOKABLE void confirmReset();
    Q_INVOKABLE void cancelReset();

signals:
    void offersResetChanged();
    void isResettingChanged();
    void failedAttemptsChanged();
    void confirmingResetChanged();
    void spaceChanged();
    void showsResetChanged();
    // A retry asked by the user failed again: bounce and announce.
    void attemptFailed();
    void tryAgainRequested();
    void resetRequested();

private:
    void setConfirmingReset(bool value);

    bool m_offersReset = false;
    bool m_isResetting = false;
    qint64 m_failedAttempts = 0;
    bool m_failedAttemptsSet = false;
    bool m_confirmingReset = false;
    bool m_isShortOfSpace = false;
    qint64 m_spaceNeeded = 0;
    bool m_isLibraryMissing = false;
};

} // namespace pinora
