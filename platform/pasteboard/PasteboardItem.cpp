/*
 * Holds an item's representations in two lists, one of bytes and one of providers, and keeps a
 * type in at most one of them. Setting bytes withdraws a promise of that type, while a promise
 * never displaces bytes.
 */
#include "PasteboardItem.h"

namespace pinora {

void PasteboardItem::setData(const QString& type, const QByteArray& data)
{
    for (auto& entry : m_data) {
        if (entry.first == type) {
            entry.second = data;
            return;
        }
    }
    // A type that already had bytes returned above and cannot be promised as well, so only a type
    // new to m_data needs this.
    m_promised.removeIf([&](const auto& entry) { return entry.first == type; });
    m_data.append({type, data});
}

bool PasteboardItem::setDataProvider(std::shared_ptr<PasteboardDataProvider> provider,
                                     const QStringList& types)
{
    if (!provider)
        return false;
    bool promisedAny = false;
    for (const QString& type : types) {
        const bool known = std::any_of(m_data.cbegin(), m_data.cend(),
                                       [&](const auto& entry) { return entry.first == type; });
        if (known || type.isEmpty())
            continue;
        // The latest promise wins and moves to the end: with a and b promised, promising a again
        // lists b, a.
        m_promised.removeIf([&](const auto& entry) { return entry.first == type; });
        m_promised.append({type, provider});
        promisedAny = true;
    }
    return promisedAny;
}

QStringList PasteboardItem::types() const
{
    QStringList all;
    for (const auto& entry : m_data)
        all.append(entry.first);
    for (const auto& entry : m_promised)
        all.append(entry.first);
    return all;
}

bool PasteboardItem::hasType(const QString& type) const
{
    return types().contains(type);
}

bool PasteboardItem::isPromised(const QString& type) const
{
    return std::any_of(m_promised.cbegin(), m_promised.cend(),
                       [&](const auto& entry) { return entry.first == type; });
}

std::optional<QByteArray> PasteboardItem::data(const QString& type) const
{
    for (const auto& entry : m_data) {
        if (entry.first == type)
            return entry.second;
    }
    for (const auto& entry : m_promised) {
        // Empty bytes from a provider still come back as a value; nullopt means the type is in
        // neither list.
        if (entry.first == type)
            return entry.second->provideData(type);
    }
    return std::nullopt;
}

QList<std::shared_ptr<PasteboardDataProvider>> PasteboardItem::providers() const
{
    QList<std::shared_ptr<PasteboardDataProvider>> distinct;
    for (const auto& entry : m_promised) {
        if (!distinct.contains(entry.second))
            distinct.append(entry.second);
    }
    return distinct;
}

} // namespace pinora
