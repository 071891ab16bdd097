#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace pinora {

// A suite of preferences: a typed map from key to value that survives restarts and is
// shared by every process that opens the same suite.
//
// Values are bool, integer (64-bit), double, string, data, date (millisecond precision,
// UTC), array and dictionary; arrays and dictionaries hold values of the same kinds.
// A typed read of a value of another kind reads as absent: an integer is not a double,
// "true" is not a Boolean.
//
// Methods may be called from any thread. `valueChanged` is emitted at once for a write
// made through this object and soon after for a write made by another process.
class DefaultsSuite : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;
    std::optional<QVariantList> array(const QString& key) const;
    std::optional<QVariantMap> dictionary(const QString& key) const;

    // The stored value in its normal form (see `normalized`), or an invalid QVariant.
    virtual QVariant value(const QString& key) const = 0;

    // Setters return false when the value could not be kept (an unsupported kind inside
    // an array, an invalid date, a failed write); nothing changes then.
    bool setBool(const QString& key, bool value) { return setValue(key, value); }
    bool setInteger(const QString& key, qint64 value) { return setValue(key, value); }
    bool setDouble(const QString& key, double value) { return setValue(key, value); }
    bool setString(const QString& key, const QString& value) { return setValue(key, value); }
    bool setData(const QString& key, const QByteArray& value) { return setValue(key, value); }
    bool setDate(const QString& key, const QDateTime& value) { return setValue(key, value); }
    bool setArray(const QString& key, const QVariantList& value) { return setValue(key, value); }
    bool setDictionary(const QString& key, const QVariantMap& value)
    {
        return setValue(key, value);
    }
    bool setValue(const QString& key, const QVariant& value);
    bool remove(const QString& key);

    // The form a value is kept in: Boolean, qint64, double, QString, QByteArray, a valid
    // QDateTime in UTC, QVariantList and QVariantMap of such values. Nothing for any other
    // kind, so that a suite never holds what it cannot write down and read back.
    static std::optional<QVariant> normalized(const QVariant& value);
    // Same kind and same content; unlike QVariant's ==, 1 and 1.0 differ.
    static bool sameValue(const QVariant& a, const QVariant& b);

signals:
    void valueChanged(const QString& key);

protected:
    // Keeps `value` (normal form) under `key`, or removes the key for an invalid QVariant.
    // Emits valueChanged when the stored value really changed.
    virtual bool write(const QString& key, const QVariant& value) = 0;
};

} // namespace pinora
