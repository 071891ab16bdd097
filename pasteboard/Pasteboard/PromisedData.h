#pragma once

#include "PasteboardItem.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace pinora {

// Produces the bytes of an item's promised types when a reader asks for them. While the
// pasteboard may still ask, the provider stays in `live`; that set is the only place the
// writer keeps providers, so a finished or failed write leaves nothing behind.
class PromisedData final : public PasteboardDataProvider {
public:
    using Producer = std::function<QByteArray()>;

    // Producers must be safe to call from any thread.
    static std::shared_ptr<PromisedData> make(QHash<QString, Producer> bytes);

    // Runs the producer of `type` anew on every request; nothing for unknown types.
    QByteArray provideData(const QString& type) override;
    // Leaves `live`.
    void finished() override;

    QStringList types() const { return m_bytes.keys(); }

    // The providers the pasteboard may still call; the lock is held for one insertion or
    // removal only, never while producing bytes.
    static void insertLive(const std::shared_ptr<PromisedData>& provider);
    static void removeLive(const PromisedData* provider);
    static bool isLive(const PromisedData* provider);
    static qsizetype liveCount();

private:
    explicit PromisedData(QHash<QString, Producer> bytes) : m_bytes(std::move(bytes)) {}

    const QHash<QString, Producer> m_bytes;
};

} // namespace pinora
