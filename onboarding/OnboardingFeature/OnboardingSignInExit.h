#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// When the sign-in page's confirmation offers its exit button: 4.0 s after the page became
// current with someone signed in. The count starts again from zero on each visit and stops
// when the page is left or the confirmation goes; once shown, the button stays.
class OnboardingSignInExit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isVisible READ isVisible WRITE setVisible NOTIFY inputsChanged)
    Q_PROPERTY(bool isSignedIn READ isSignedIn WRITE setSignedIn NOTIFY inputsChanged)
    Q_PROPERTY(bool showsExit READ showsExit NOTIFY showsExitChanged)
    Q_PROPERTY(bool isCounting READ isCounting NOTIFY isCountingChanged)
public:
    static constexpr int delayMs = 4000;

    explicit OnboardingSignInExit(QObject* parent = nullptr);

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    bool isSignedIn() const { return m_signedIn; }
    void setSignedIn(bool signedIn);
    bool showsExit() const { return m_showsExit; }
    bool isCounting() const { return m_timer.isActive(); }
    int interval() const { return m_timer.interval(); }

signals:
    void inputsChanged();
    void showsExitChanged();
    void isCountingChanged();

private:
    void restart();

    QTimer m_timer;
    bool m_visible = false;
    bool m_signedIn = false;
    bool m_showsExit = false;
};

} // namespace pinora
