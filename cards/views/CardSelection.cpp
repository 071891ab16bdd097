/*
 * Holds the pick as an ordered list of ids, changed through two private setters that store and
 * signal only a value that differs. A repeated cancel() therefore emits nothing.
 */
#include "CardSelection.h"

#include "L10n.h"
#include "ToastCenter.h"

namespace pinora {

CardSelection::CardSelection(ToastCenter* toast, QObject* parent) : QObject(parent), m_toast(toast)
{
}

int CardSelection::ordinal(const QUuid& id) const
{
    if (!m_isActive)
        return 0;
    // indexOf gives -1 for an id that is not picked, so adding one yields 0; the first pick gives
    // 0 + 1 = 1.
    return int(m_pickedIDs.indexOf(id)) + 1;
}

void CardSelection::toggle(const QUuid& id)
{
    QList<QUuid> ids = m_pickedIDs;
    const qsizetype at = ids.indexOf(id);
    if (at >= 0) {
        ids.removeAt(at);
    } else if (ids.size() >= limit) {
        if (m_toast)
            m_toast->show(l10n::tr(QStringLiteral("toast.selectionLimit %lld"), qint64(limit)),
                          ToastCenter::Tone::Problem);
        return;
    } else {
        ids.append(id);
    }
    // Stored before the mode turns on, so a handler of isActiveChanged already finds the first
    // card in the pick.
    setPickedIDs(std::move(ids));
    setActive(true);
}

void CardSelection::cancel()
{
    setActive(false);
    setPickedIDs({});
}

QVariantList CardSelection::pickedIDList() const
{
    QVariantList list;
    list.reserve(m_pickedIDs.size());
    for (const QUuid& id : m_pickedIDs)
        list.append(QVariant::fromValue(id));
    return list;
}

void CardSelection::setActive(bool active)
{
    if (m_isActive == active)
        return;
    m_isActive = active;
    emit isActiveChanged();
}

void CardSelection::setPickedIDs(QList<QUuid> ids)
{
    if (m_pickedIDs == ids)
        return;
    m_pickedIDs = std::move(ids);
    emit pickedIDsChanged();
}

} // namespace pinora
