#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The dark canvas of the onboarding pages and the login screen: the same in light and
// dark appearance.
namespace pinora::OnboardingPalette {
QColor headerBackground();
QColor panelBackground();
QColor foreground();
} // namespace pinora::OnboardingPalette

namespace pinora::OnboardingMetric {
inline constexpr double titleSpacing = 4;
inline constexpr double panelCornerRadius = 50;
inline constexpr double contentPadding = 24;
// The artwork's 267 : 196.
inline constexpr double mascotAspectRatio = 1.3622448979591837;
inline constexpr double stackSpacing = 16;
inline constexpr double sectionSpacing = 24;
inline constexpr double buttonHeight = 56;
inline constexpr double buttonCornerRadius = 18;

// At most 61.25 % of the header band, and at least 48 points narrower than the canvas.
double mascotHeight(double headerHeight, double canvasWidth);
// The mascot's offset from the centre, so the drawn cat sits visually centred.
double mascotOffsetX(double canvasWidth);
} // namespace pinora::OnboardingMetric

namespace pinora {

// The palette and metrics for the onboarding and login views.
class OnboardingStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor headerBackground READ headerBackground CONSTANT)
    Q_PROPERTY(QColor panelBackground READ panelBackground CONSTANT)
    Q_PROPERTY(QColor foreground READ foreground CONSTANT)
    Q_PROPERTY(qreal titleSpacing MEMBER m_titleSpacing CONSTANT)
    Q_PROPERTY(qreal panelCornerRadius MEMBER m_panelCornerRadius CONSTANT)
    Q_PROPERTY(qreal contentPadding MEMBER m_contentPadding CONSTANT)
    Q_PROPERTY(qreal mascotAspectRatio MEMBER m_mascotAspectRatio CONSTANT)
    Q_PROPERTY(qreal stackSpacing MEMBER m_stackSpacing CONSTANT)
    Q_PROPERTY(qreal sectionSpacing MEMBER m_sectionSpacing CONSTANT)
    Q_PROPERTY(qreal buttonHeight MEMBER m_buttonHeight CONSTANT)
    Q_PROPERTY(qreal buttonCornerRadius MEMBER m_buttonCornerRadius CONSTANT)

public:
    explicit OnboardingStyle(QObject* parent = nullptr) : QObject(parent) {}

    static QColor headerBackground() { return OnboardingPalette::headerBackground(); }
    static QColor panelBackground() { return OnboardingPalette::panelBackground(); }
    static QColor foreground() { return OnboardingPalette::foreground(); }

    Q_INVOKABLE static qreal mascotHeight(qreal headerHeight, qreal canvasWidth)
    {
        return OnboardingMetric::mascotHeight(headerHeight, canvasWidth);
    }
    Q_INVOKABLE static qreal mascotOffsetX(qreal canvasWidth)
    {
        return OnboardingMetric::mascotOffsetX(canvasWidth);
    }

private:
    qreal m_titleSpacing = OnboardingMetric::titleSpacing;
    qreal m_panelCornerRadius = OnboardingMetric::panelCornerRadius;
    qreal m_contentPadding = OnboardingMetric::contentPadding;
    qreal m_mascotAspectRatio = OnboardingMetric::mascotAspectRatio;
    qreal m_stackSpacing = OnboardingMetric::stackSpacing;
    qreal m_sectionSpacing = OnboardingMetric::sectionSpacing;
    qreal m_buttonHeight = OnboardingMetric::buttonHeight;
    qreal m_buttonCornerRadius = OnboardingMetric::buttonCornerRadius;
};

} // namespace pinora
