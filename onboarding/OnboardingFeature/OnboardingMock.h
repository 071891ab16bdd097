#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// What the onboarding's and the guide's pictures of Pinora show: fixed sample cards, never
// the user's, and the colours of the dark appearance every mock is drawn in, whatever the
// desktop's appearance.
class OnboardingMock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor paper READ paper CONSTANT)
    Q_PROPERTY(QColor boardTop READ boardTop CONSTANT)
    Q_PROPERTY(QColor boardBottom READ boardBottom CONSTANT)
    Q_PROPERTY(QColor blue MEMBER m_blue CONSTANT)
    Q_PROPERTY(QColor orange MEMBER m_orange CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER m_secondary CONSTANT)
    Q_PROPERTY(QColor tertiary MEMBER m_tertiary CONSTANT)
    Q_PROPERTY(QString linkAddress READ linkAddress CONSTANT)
    Q_PROPERTY(QString linkHostAndPath READ linkHostAndPath CONSTANT)
public:
    using QObject::QObject;

    // The kinds of card a badge is drawn for, as the table of badges numbers them.
    enum Kind { Text, Link, RichText, Image, Colour, Other };
    Q_ENUM(Kind)

    static QColor paper();
    static QColor boardTop();
    static QColor boardBottom();

    // The sample link: a page of the product's web site, a build setting.
    static QString linkAddress();
    // The same without its scheme, as a card shows it.
    static QString linkHostAndPath();

    // The tray panel's six sample cards in reading order: number (1 to 6), kind, title
    // (a string key, empty for the image), body and whether the body is a string key (the
    // colour's code and the address are shown as they stand).
    Q_INVOKABLE static QVariantList menuBarCards();
    // A kind's badge: symbol and tint.
    Q_INVOKABLE static QVariantMap kindBadge(int kind);

private:
    QColor m_blue = QColor(0x0A, 0x84, 0xFF);
    QColor m_orange = QColor(0xFF, 0x9F, 0x0A);
    QColor m_secondary = QColor::fromRgbF(0.92f, 0.92f, 0.96f, 0.6f);
    QColor m_tertiary = QColor::fromRgbF(0.92f, 0.92f, 0.96f, 0.3f);
};

} // namespace pinora
