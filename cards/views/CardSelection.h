#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace pinora {

class ToastCenter;

// The main window's pick of several cards, in the order they were picked, for the home
// screen's bulk copy and move. Picking a card turns selection mode on; only cancel() turns
// it off again, so mode can stay on with nothing picked after the last card was unpicked.
// The pick never grows past `limit`: the one more is refused with a toast. Picks are ids
// only: a card deleted meanwhile still counts until it is unpicked or the selection ends.
class CardSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen with its window's toast centre")
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(QVariantList pickedIDs READ pickedIDList NOTIFY pickedIDsChanged)
    Q_PROPERTY(int count READ count NOTIFY pickedIDsChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY pickedIDsChanged)

public:
    static constexpr int limit = 99;

    explicit CardSelection(ToastCenter* toast, QObject* parent = nullptr);

    bool isActive() const { return m_isActive; }
    const QList<QUuid>& pickedIDs() const { return m_pickedIDs; }
    int count() const { return int(m_pickedIDs.size()); }
    bool isEmpty() const { return m_pickedIDs.isEmpty(); }

    // The 1-based place of `id` in the pick; 0 while selection mode is off or the card is
    // not picked.
    Q_INVOKABLE int ordinal(const QUuid& id) const;

    Q_INVOKABLE void toggle(const QUuid& id);
    Q_INVOKABLE void cancel();
    // The home screen's name for cancel().
    Q_INVOKABLE void end() { cancel(); }

signals:
    void isActiveChanged();
    void pickedIDsChanged();

private:
    QVariantList pickedIDList() const;
    void setActive(bool active);
    void setPickedIDs(QList<QUuid> ids);

    QPointer<ToastCenter> m_toast;
    bool m_isActive = false;
    QList<QUuid> m_pickedIDs;
};

} // namespace pinora
