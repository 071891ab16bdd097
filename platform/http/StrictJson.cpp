/*
 * Checks JSON text, reads it into typed values and writes it back, throwing a DecodeError with a
 * path where a value does not fit. parse() screens the bytes inside strings before Qt sees them;
 * under BadText::mark the bad ones survive as unpaired surrogates until requireValidText() is
 * called on the part that holds them. The type checks work on single values, and Object adds key
 * lookup and path building on top of them. ObjectWriter joins serialized pieces as text, which
 * keeps the keys in the order they were added.
 */
#include "StrictJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace pinora::json {

const QString DecodeError::domain = QStringLiteral("json");

QString DecodeError::description() const
{
    // Indexed by the enum's value, so the order must match Kind. toError() uses the same value as
    // its code, which makes typeMismatch code 2.
    static const char* names[] = {"keyNotFound", "valueNotFound", "typeMismatch", "dataCorrupted"};
    const QString where = path.isEmpty() ? QStringLiteral("<root>") : path;
    return QStringLiteral("%1 at %2: %3")
        .arg(QLatin1String(names[static_cast<int>(kind)]), where, message);
}

Error DecodeError::toError() const
{
    return Error{domain, static_cast<qint64>(kind), description()};
}

void fail(DecodeError::Kind kind, const QString& path, const QString& message)
{
    throw DecodeError{kind, path, message};
}

QString childPath(const QString& path, const QString& key)
{
    // A key at the root stands alone, without a leading dot; key "items", index 2 and key "name"
    // build up to items[2].name.
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

QString childPath(const QString& path, qsizetype index)
{
    return path + QStringLiteral("[%1]").arg(index);
}

namespace {

[[noreturn]] void notJson()
{
    fail(DecodeError::Kind::dataCorrupted, {}, QStringLiteral("the data is not valid JSON"));
}

// The length of the well-formed UTF-8 sequence that starts `bytes`, or 0 when there is none:
// no overlong forms, no encoded surrogates, nothing past U+10FFFF.
int utf8SequenceLength(const uchar* bytes, qsizetype available)
{
    // Reads the first byte unconditionally, so at least one must be available.
    const uchar lead = bytes[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and
    // 0xF5 upwards would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    // Only the second byte has a narrower range after these leads: E0 80 would be overlong, ED A0
    // would start a surrogate, and F4 90 would give U+110000.
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
    // The length is compared first, so a sequence cut off by the end of the data is refused before
    // its missing bytes are read.
    if (available < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (bytes[k] < 0x80 || bytes[k] > 0xBF)
            return 0;
    }
    return length;
}

// Qt's parser takes raw control characters inside strings, which JSON forbids, and fails a
// whole text for one string that is not UTF-8. The strings are screened here first: both are
// refused, or the former written as the escapes they stand for and the latter marked. Two
// unpaired low surrogates mark a bad sequence, since one alone could pair with a high
// surrogate escaped just before it.
QByteArray screenStrings(const QByteArray& bytes, BadText badText)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    QByteArray marked;
    // Input before this offset is already in `marked`. It stays 0 until the first replacement, so
    // text that needs none is returned without being rebuilt.
    qsizetype copied = 0;
    bool inString = false;
    const auto replace = [&](qsizetype at, const QByteArray& with) {
        marked.append(bytes.constData() + copied, at - copied);
        marked.append(with);
        copied = at + 1;
    };
    for (qsizetype i = 0; i < size;) {
        const uchar c = data[i];
        // Bytes outside strings are not judged here; the parser refuses what does not belong
        // there.
        if (!inString) {
            inString = c == '"';
            ++i;
        } else if (c == '"') {
            inString = false;
            ++i;
        } else if (c == '\\') {
            // The escaped character is stepped over together with its backslash, so that \" does
            // not end the string. A backslash at the very end moves the index past the size, which
            // also ends the loop.
            i += 2;
        } else if (const int length = utf8SequenceLength(data + i, size - i);
                   length > 0 && c >= 0x20) {
            i += length;
        } else if (badText == BadText::refuse) {
            notJson();
        } else if (c < 0x20) {
            replace(i++, QByteArray("\\u00") + QByteArray::number(c, 16).rightJustified(2, '0'));
        } else {
            // One byte is replaced at a time, so nothing after a broken sequence is swallowed: E2
            // 82 before a closing quote gives two marks, and the quote still ends the string.
            replace(i++, QByteArray("\\udfff\\udfff"));
        }
    }
    if (copied == 0)
        return bytes;
    marked.append(bytes.constData() + copied, size - copied);
    return marked;
}

} // namespace

QJsonValue parse(const QByteArray& bytes, BadText badText)
{
    const QByteArray screened = screenStrings(bytes, badText);
    // Qt parses only arrays and objects at the top; wrapping lets any JSON text
    // through and still rejects anything after the first value.
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + screened + QByteArray("\n]"), &error);
    // The count catches what the added brackets would let through: empty input gives no elements,
    // and "1,2" gives two.
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1)
        notJson();
    return document.array().at(0);
}

void requireValidText(const QJsonValue& value, const QString& path)
{
    const auto refuse = [&path] {
        fail(DecodeError::Kind::dataCorrupted, path,
             QStringLiteral("a string is not valid Unicode"));
    };
    if (value.isString()) {
        if (!QStringView(value.toString()).isValidUtf16())
            refuse();
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            requireValidText(array.at(i), childPath(path, i));
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // A bad key is reported at the path of its object, so the invalid text does not get
            // into the error's path.
            if (!QStringView(it.key()).isValidUtf16())
                refuse();
            requireValidText(it.value(), childPath(path, it.key()));
        }
    }
}

namespace {

QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

[[noreturn]] void mismatch(const QJsonValue& value, const QString& path, const char* expected)
{
    // Null gets its own kind, so a caller can tell an empty value from one of the wrong type.
    if (value.isNull())
        fail(DecodeError::Kind::valueNotFound, path,
             QStringLiteral("expected %1 but found null").arg(QLatin1String(expected)));
    fail(DecodeError::Kind::typeMismatch, path,
         QStringLiteral("expected %1 but found %2").arg(QLatin1String(expected), typeName(value)));
}

} // namespace

QString asString(const QJsonValue& value, const QString& path)
{
    if (!value.isString())
        mismatch(value, path, "a string");
    return value.toString();
}

qint64 asInteger(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble())
        mismatch(value, path, "an integer");
    // Qt keeps integers that fit 64 bits exactly; anything else is a fraction or
    // out of range.
    constexpr qint64 notAnInteger = std::numeric_limits<qint64>::min();
    const qint64 integer = value.toInteger(notAnInteger);
    // The fallback is itself a valid integer, the lowest one, so getting it back is not proof of
    // failure. The double decides: 1.5 is refused, while -9223372036854775808 passes.
    if (integer == notAnInteger && value.toDouble() != -9223372036854775808.0)
        fail(DecodeError::Kind::dataCorrupted, path,
             QStringLiteral("number %1 does not fit a 64-bit integer").arg(value.toDouble()));
    return integer;
}

bool asBool(const QJsonValue& value, const QString& path)
{
    if (!value.isBool())
        mismatch(value, path, "a boolean");
    return value.toBool();
}

QJsonArray asArray(const QJsonValue& value, const QString& path)
{
    if (!value.isArray())
        mismatch(value, path, "an array");
    return value.toArray();
}

Object::Object(const QJsonValue& value, QString path) : m_path(std::move(path))
{
    // The check uses m_path because the parameter has already been moved from.
    if (!value.isObject())
        mismatch(value, m_path, "an object");
    m_object = value.toObject();
}

bool Object::contains(const QString& key) const
{
    return m_object.contains(key);
}

QJsonValue Object::required(const QString& key) const
{
    // Looked up before reading, since a missing key and a null one fail with different kinds.
    if (!m_object.contains(key))
        fail(DecodeError::Kind::keyNotFound, path(key), QStringLiteral("no value for key"));
    const QJsonValue value = m_object.value(key);
    if (value.isNull())
        fail(DecodeError::Kind::valueNotFound, path(key), QStringLiteral("found null"));
    return value;
}

std::optional<QJsonValue> Object::optional(const QString& key) const
{
    // A missing key reads as Undefined, so one test covers both forms of absence.
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

QString Object::string(const QString& key) const
{
    return asString(required(key), path(key));
}

std::optional<QString> Object::optionalString(const QString& key) const
{
    // Only absence is forgiven: a value of another type still throws.
    if (auto value = optional(key))
        return asString(*value, path(key));
    return std::nullopt;
}

qint64 Object::integer(const QString& key) const
{
    return asInteger(required(key), path(key));
}

std::optional<qint64> Object::optionalInteger(const QString& key) const
{
    if (auto value = optional(key))
        return asInteger(*value, path(key));
    return std::nullopt;
}

bool Object::boolean(const QString& key) const
{
    return asBool(required(key), path(key));
}

QJsonArray Object::array(const QString& key) const
{
    return asArray(required(key), path(key));
}

Object Object::object(const QString& key) const
{
    return Object(required(key), path(key));
}

QByteArray serialize(const QJsonValue& value)
{
    // Wrapped in an array because a QJsonDocument holds only an array or object; "hi" is written
    // as ["hi"] and the outer brackets are cut off again.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

ObjectWriter& ObjectWriter::add(const QString& key, const QJsonValue& value)
{
    return addRaw(key, serialize(value));
}

// The text is inserted unchecked, so it must be one complete JSON value. Keys are not compared
// either: adding one twice writes it twice.
ObjectWriter& ObjectWriter::addRaw(const QString& key, const QByteArray& json)
{
    // An empty body means this is the first member, which takes no comma.
    if (!m_body.isEmpty())
        m_body += ',';
    m_body += serialize(key);
    m_body += ':';
    m_body += json;
    return *this;
}

QByteArray ObjectWriter::bytes() const
{
    // The braces are added to a copy, so more members can follow after a call; with none added the
    // result is {}.
    return '{' + m_body + '}';
}

} // namespace pinora::json
