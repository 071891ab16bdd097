/*
 * Translates between X11's flat list of targets and a list of items, in both directions. For
 * reading, slotsForTargets picks the targets, the caller fetches the one uriListTarget names, and
 * parseUriList and items turn its entries into items. For writing, collapse merges all items into
 * one list of formats whose bytes are produced on demand. No state is kept between calls.
 */
#include "SelectionLayout.h"

#include "X11Targets.h"

#include <QHash>

namespace pinora::SelectionLayout {

QList<Slot> slotsForTargets(const QStringList& targets)
{
    QList<Slot> offered;
    for (const QString& target : targets) {
        const auto type = X11Targets::typeForTarget(target);
        if (!type)
            continue;
        // A lower rank wins and a tie keeps the earlier target. Only the target is swapped, so the
        // slot stays where its type was first offered.
        auto existing = std::find_if(offered.begin(), offered.end(),
                                     [&](const Slot& s) { return s.type == *type; });
        if (existing == offered.end()) {
            const bool isUriList = target.compare(X11Targets::uriList, Qt::CaseInsensitive) == 0;
            offered.append(Slot{*type, target, isUriList ? 0 : -1});
        } else if (X11Targets::rank(target) < X11Targets::rank(existing->target)) {
            existing->target = target;
        }
    }
    return offered;
}

QString uriListTarget(const QList<Slot>& offered)
{
    for (const Slot& slot : offered) {
        if (slot.uriIndex >= 0)
            return slot.target;
    }
    return {};
}

QStringList parseUriList(const QByteArray& list)
{
    QStringList uris;
    // Splitting at \n is enough because trimming takes the \r away: "a\r\n#x\r\n\r\nb" gives a and
    // b.
    for (const QByteArray& line : list.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        uris.append(QString::fromUtf8(trimmed));
    }
    return uris;
}

QList<ItemSlots> items(const QList<Slot>& offered, const QStringList& uris)
{
    ItemSlots first;
    QList<ItemSlots> rest;
    for (const Slot& slot : offered) {
        if (slot.uriIndex < 0) {
            first.append(slot);
            continue;
        }
        // Text plus a uri-list of three entries makes three items: text with entry 0, then entry
        // 1, then entry 2. Without entries the slot adds nothing, so a list that could not be read
        // is not shown as a type.
        for (int i = 0; i < uris.size(); ++i) {
            const Slot entry{X11Targets::typeForUri(uris.at(i)), slot.target, i};
            if (i == 0)
                first.append(entry);
            else
                rest.append(ItemSlots{entry});
        }
    }
    QList<ItemSlots> all;
    // If an unread uri-list was all there was, `first` is empty and must not appear as an item
    // without types.
    if (!first.isEmpty())
        all.append(first);
    return all + rest;
}

namespace {

using Producer = std::function<QByteArray()>;

QByteArray joinUriLists(const QList<Producer>& pieces)
{
    QByteArray out;
    for (const Producer& piece : pieces) {
        // Parsing each piece again drops comments and blank lines and gives every entry the same
        // CRLF ending, however the item's own bytes ended.
        for (const QString& uri : parseUriList(piece()))
            out += uri.toUtf8() + "\r\n";
    }
    return out;
}

QByteArray joinTexts(const QList<Producer>& pieces)
{
    QByteArrayList texts;
    for (const Producer& piece : pieces) {
        const QByteArray text = piece();
        // An empty text would otherwise add a stray line break to the joined result.
        if (!text.isEmpty())
            texts.append(text);
    }
    // One text goes out as it is held: a card of many megabytes is not copied again on
    // every paste.
    if (texts.size() == 1)
        return texts.first();
    return texts.join('\n');
}

bool leadsWithText(const PasteboardItem& item)
{
    for (const QString& type : item.types()) {
        const QString format = X11Targets::formatForType(type);
        if (format == X11Targets::plainText || format == QLatin1String("text/html"))
            return true;
    }
    return false;
}

} // namespace

QList<OfferedFormat> collapse(const QList<PasteboardItem>& items)
{
    QList<PasteboardItem> ordered = items;
    const auto lead = std::find_if(ordered.begin(), ordered.end(), leadsWithText);
    if (lead != ordered.end() && lead != ordered.begin()) {
        // Copied out because erase invalidates `lead`. The other items keep their order: A, B, T
        // becomes T, A, B.
        const PasteboardItem leading = *lead;
        ordered.erase(lead);
        ordered.prepend(leading);
    }

    QStringList formats;
    QHash<QString, Producer> single;
    QList<Producer> texts;
    QList<Producer> uris;
    for (const PasteboardItem& item : ordered) {
        bool itemGaveText = false;
        for (const QString& type : item.types()) {
            const QString format = X11Targets::formatForType(type);
            // The item is captured by value, so the offer does not depend on the caller's list.
            // Its provider is asked only when the producer runs, and missing data becomes empty
            // bytes.
            Producer produce = [item, type] { return item.data(type).value_or(QByteArray()); };
            if (format == X11Targets::plainText) {
                // Several types of one item can map to plain text; taking only the first keeps the
                // item's text from being pasted twice.
                if (itemGaveText)
                    continue;
                itemGaveText = true;
                texts.append(std::move(produce));
            } else if (format == X11Targets::uriList) {
                uris.append(std::move(produce));
            } else if (!single.contains(format)) {
                single.insert(format, std::move(produce));
            }
            if (!formats.contains(format))
                formats.append(format);
        }
    }

    QList<OfferedFormat> offer;
    for (const QString& format : formats) {
        if (format == X11Targets::plainText)
            offer.append(OfferedFormat{format, [texts] { return joinTexts(texts); }});
        else if (format == X11Targets::uriList)
            offer.append(OfferedFormat{format, [uris] { return joinUriLists(uris); }});
        else
            offer.append(OfferedFormat{format, single.value(format)});
    }
    return offer;
}

} // namespace pinora::SelectionLayout
