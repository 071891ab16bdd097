#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace pinora {

// The string table for the views: a key's text, looked up at the moment of use, and the
// same with its placeholders filled ("%@", "%lld"). A missing key shows as itself.
class Strings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QString text(const QString& key) const;
    Q_INVOKABLE QString format(const QString& key, const QVariantList& args) const;
};

} // namespace pinora
