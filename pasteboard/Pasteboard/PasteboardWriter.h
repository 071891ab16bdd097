#pragma once

#include "ClipRepresentation.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <variant>

namespace pinora {

class Pasteboard;
class PasteboardItem;
class PromisedData;

// Puts prepared content on a pasteboard: one item per card, each with representations
// whose bytes are known now and others produced only when a reader asks for them.
namespace PasteboardWriter {

// Bytes produced when a reader asks for `uti`; empty leaves the type without data.
struct Promise {
    QString uti;
    // Safe to call from any thread.
    std::function<QByteArray()> bytes;
};

// One representation of one item: known bytes (written under the representation's `uti`;
// its `mime` and `platformOnly` play no part here) or a promise.
struct Entry {
    std::variant<ClipRepresentation, Promise> value;

    static Entry data(ClipRepresentation representation) { return {std::move(representation)}; }
    static Entry promised(QString uti, std::function<QByteArray()> bytes)
    {
        return {Promise{std::move(uti), std::move(bytes)}};
    }

    const ClipRepresentation* representation() const
    {
        return std::get_if<ClipRepresentation>(&value);
    }
    const Promise* promise() const { return std::get_if<Promise>(&value); }
    // The pasteboard type the entry is written under.
    const QString& type() const;
};

using Item = QList<Entry>;

// Entries without a type, with a MIME type in place of a type identifier, or with no
// bytes, are dropped; then items left empty. Order is kept.
QList<Item> writableItems(const QList<Item>& items);

// The pasteboard item of the entries: known bytes in entry order, then the promised
// types (a type promised twice runs the later producer). An accepted provider is added
// to `providers`.
PasteboardItem makeItem(const Item& entries, QList<std::shared_ptr<PromisedData>>& providers);

// Clears `board` and writes the items. True when they were written and are still the
// pasteboard's content right after; nothing writable leaves the pasteboard untouched.
bool write(const QList<Item>& items, Pasteboard& board);

// The representations as one item of known bytes, in the given order.
bool writeRepresentations(const QList<ClipRepresentation>& representations, Pasteboard& board);

} // namespace PasteboardWriter

} // namespace pinora
