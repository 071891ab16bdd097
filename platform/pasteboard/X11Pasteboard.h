#pragma once

#include "Pasteboard.h"
#include "SelectionLayout.h"
#include "X11SelectionReader.h"

#include <QPointer>

#include <memory>
#include <vector>

class QClipboard;
class QMimeData;

namespace pinora {

// The general pasteboard on X11. Writes go through QClipboard (which serves other
// programs, large transfers included); reads of other programs' data go through a
// bounded reader of our own on a worker thread; reads of our own data come from the
// items we wrote.
class X11Pasteboard final : public Pasteboard {
    Q_OBJECT
public:
    explicit X11Pasteboard(QObject* parent = nullptr);
    ~X11Pasteboard() override;

    qint64 changeCount() const override { return m_changeCount; }
    QCoro::Task<Result<QList<QStringList>>> itemTypes(CancellationToken cancel = {}) override;
    QCoro::Task<Result<QByteArray>> data(int item, QString type, qint64 limit = representationLimit,
                                         CancellationToken cancel = {}) override;
    qint64 clearContents() override;
    bool writeItems(const QList<PasteboardItem>& items) override;

    // How long another program may stay silent while we read from it.
    void setOwnerTimeout(int milliseconds) { m_timing.silenceMs = milliseconds; }
    // How long one read from another program may last, however often it answers.
    void setReadDeadline(int milliseconds) { m_timing.readMs = milliseconds; }

    struct Plan;

private:
    void onClipboardChanged();
    bool ownsContents() const;
    void bump();
    void forgetOwnContents();

    QClipboard* m_clipboard = nullptr;
    qint64 m_changeCount = 0;
    X11SelectionReader::Timing m_timing;
    bool m_changingClipboard = false;

    // What we put on the clipboard since the last clear, and the offer made of it.
    QList<PasteboardItem> m_items;
    QPointer<QMimeData> m_offer;
    std::vector<std::shared_ptr<void>> m_providerLeases;

    // How the last listing of someone else's clipboard maps items to targets.
    std::shared_ptr<const Plan> m_plan;
    qint64 m_planChangeCount = -1;
};

} // namespace pinora
