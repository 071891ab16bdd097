#pragma once

#include "Error.h"
#include "Result.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// JSON reading that fails the way a typed decoder does: a missing key, a null where
// a value is needed, a value of the wrong type, or malformed data each give their own
// kind of error with the path of the offending value. Qt's own accessors quietly
// turn all of these into defaults, which would let a bad answer pass as a good one.
namespace pinora::json {

struct DecodeError {
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };
    Kind kind = Kind::dataCorrupted;
    QString path;
    QString message;

    // "<kind> at <path>: <message>"
    QString description() const;
    Error toError() const;
    static const QString domain;
};

template <typename T> using Decoded = Result<T, DecodeError>;

// The helpers below throw DecodeError; decode() turns that into a result, so no
// exception ever leaves a reading function.
[[noreturn]] void fail(DecodeError::Kind kind, const QString& path, const QString& message);

// What a parse makes of bytes inside a string that are not UTF-8, or are a raw control
// character (which JSON allows only escaped).
enum class BadText {
    // The whole text is refused, like any other malformed JSON.
    refuse,
    // For a reader of many records, whose one faulty string must not cost the others: each
    // bad UTF-8 sequence is read as unpaired surrogates, which requireValidText() refuses, so
    // that only the record that holds it is left out; a raw control character is read as the
    // character it is, as its escape would be.
    mark,
};

// One complete JSON text, nothing before or after it.
QJsonValue parse(const QByteArray& bytes, BadText badText = BadText::refuse);

// Fails with dataCorrupted when a string or a key anywhere in `value` is not valid
// Unicode: an unpaired surrogate, escaped or marked by parse().
void requireValidText(const QJsonValue& value, const QString& path);

QString asString(const QJsonValue& value, const QString& path);
// A number that is a whole value within the signed 64-bit range.
qint64 asInteger(const QJsonValue& value, const QString& path);
bool asBool(const QJsonValue& value, const QString& path);
QJsonArray asArray(const QJsonValue& value, const QString& path);

QString childPath(const QString& path, const QString& key);
QString childPath(const QString& path, qsizetype index);

class Object {
public:
    Object(const QJsonValue& value, QString path);

    bool contains(const QString& key) const;
    // Present and not null.
    QJsonValue required(const QString& key) const;
    // Missing and null both read as absent.
    std::optional<QJsonValue> optional(const QString& key) const;

    QString string(const QString& key) const;
    std::optional<QString> optionalString(const QString& key) const;
    qint64 integer(const QString& key) const;
    std::optional<qint64> optionalInteger(const QString& key) const;
    bool boolean(const QString& key) const;
    QJsonArray array(const QString& key) const;
    Object object(const QString& key) const;

    QString path(const QString& key) const { return childPath(m_path, key); }
    const QJsonObject& raw() const { return m_object; }

private:
    QJsonObject m_object;
    QString m_path;
};

template <typename F> auto decode(F&& reader) -> Decoded<decltype(reader())>
{
    try {
        return reader();
    } catch (const DecodeError& error) {
        return error;
    }
}

// Writes an object with its keys in the order they are added.
class ObjectWriter {
public:
    ObjectWriter& add(const QString& key, const QJsonValue& value);
    ObjectWriter& addRaw(const QString& key, const QByteArray& json);
    QByteArray bytes() const;

private:
    QByteArray m_body;
};

// The compact JSON text of a single value.
QByteArray serialize(const QJsonValue& value);

} // namespace pinora::json
