#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// The string table for views: `L10n.text("cards.empty.title")`. Looked up on every call,
// so a text is always that of the table in use.
class L10nStrings : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(L10n)
    QML_SINGLETON

public:
    explicit L10nStrings(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QString text(const QString& key);
    Q_INVOKABLE static QString format(const QString& key, const QVariantList& args);
};

} // namespace pinora
