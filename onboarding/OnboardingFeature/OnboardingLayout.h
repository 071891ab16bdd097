#pragma once

#include <QObject>
#include <QPointF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// The onboarding's geometry for the views: plain maps of the numbers the layout helper
// computes, so no view does its own arithmetic.
class OnboardingLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // contentWidth, contentHeight, scale, margin, factor, loginSplit, sheetTop,
    // mascotHeight, mascotOffsetX, footerSpacing, footerBottomPadding, splits (per page).
    Q_INVOKABLE static QVariantMap pager(qreal width, qreal height, qreal topInset = 0,
                                         qreal bottomInset = 0);
    // ratio, illustration, textMaxHeight, textGap, topPadding, bottomRoom, footerRoom,
    // textTopPadding, illustrationScale.
    Q_INVOKABLE static QVariantMap page(qreal width, qreal height, bool hasFooter);
    Q_INVOKABLE static QPointF sparkCentre(int index, qreal width, qreal height);
    Q_INVOKABLE static qreal sparkFontSize(int index, qreal height);
    Q_INVOKABLE static QVariantMap spark(int index);
    Q_INVOKABLE static QPointF syncChipOffset(int index);
    // durationMs, type (an Easing type) and overshoot.
    Q_INVOKABLE static QVariantMap spring(qreal response, qreal damping);
};

} // namespace pinora
