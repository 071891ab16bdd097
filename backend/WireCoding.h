#pragma once

#include "StrictJson.h"

#include <QByteArray>

namespace pinora {

// How a type's body takes strings that are not UTF-8: refused with the whole body, unless
// the type says otherwise with a `static constexpr json::BadText badText`.
template <typename T> constexpr json::BadText wireBadText()
{
    if constexpr (requires { T::badText; })
        return T::badText;
    else
        return json::BadText::refuse;
}

// Every answer type reads itself from a JSON value with `static T read(value, path)`,
// throwing json::DecodeError; this turns a whole body into a result.
template <typename T> json::Decoded<T> decodeWire(const QByteArray& body)
{
    return json::decode([&] { return T::read(json::parse(body, wireBadText<T>()), QString()); });
}

// Reads every element of an array with T::read; one bad element fails the whole.
template <typename T> QList<T> readArray(const QJsonArray& array, const QString& path)
{
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        out.append(T::read(array.at(i), json::childPath(path, i)));
    return out;
}

} // namespace pinora
