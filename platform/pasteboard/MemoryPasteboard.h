#pragma once

#include "Pasteboard.h"
#include "UniformType.h"

#include <functional>
#include <optional>

namespace pinora {

// A pasteboard in memory for tests: what is written is what is read, with the same
// change-count and provider rules as the real one.
class MemoryPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;
    ~MemoryPasteboard() override;

    qint64 changeCount() const override { return m_changeCount; }
    QCoro::Task<Result<QList<QStringList>>> itemTypes(CancellationToken cancel = {}) override;
    QCoro::Task<Result<QByteArray>> data(int item, QString type, qint64 limit = representationLimit,
                                         CancellationToken cancel = {}) override;
    qint64 clearContents() override;
    bool writeItems(const QList<PasteboardItem>& items) override;

    // What another program puts on the pasteboard: replaces the items, bumps the count.
    void setExternalItems(const QList<PasteboardItem>& items);
    // Runs inside `writeItems` before the items are taken (to model a writer in between).
    std::function<void()> beforeWrite;
    // Makes `writeItems` refuse, as a pasteboard that cannot take the items would.
    bool refuseWrites = false;

    const QList<PasteboardItem>& items() const { return m_items; }
    // The first item's plain text, if it has one.
    std::optional<QString> plainText() const
    {
        if (m_items.isEmpty())
            return std::nullopt;
        const auto bytes = m_items.first().data(TypeId::utf8PlainText);
        return bytes ? std::optional<QString>(QString::fromUtf8(*bytes)) : std::nullopt;
    }

private:
    void replaceItems(const QList<PasteboardItem>& items);

    QList<PasteboardItem> m_items;
    qint64 m_changeCount = 0;
};

} // namespace pinora
