#pragma once

#include "CardSelection.h"
#include "ImageStore.h"
#include "ShortcutCombo.h"
#include "ToastCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace pinora {

class CardAssets;
class CardCopyFeedback;
class ModelContext;
class Pasteboard;
class ShortcutStore;

// What the card grid, its cells and their menus work with, handed down from the home
// screen as one object: the main model context, the window's toast centre, copy feedback
// and selection, the asset service, the shortcut store and the way to ask for a sync.
// None of it is owned; everything given must outlive the grid.
class CardsEnvironment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen from its services")
    Q_PROPERTY(pinora::ToastCenter* toast READ toast CONSTANT)
    Q_PROPERTY(pinora::CardSelection* selection READ selection CONSTANT)
    Q_PROPERTY(QObject* copyFeedback READ copyFeedbackObject CONSTANT)
    // The modifiers of the card shortcuts as Qt keyboard modifiers, and as the chip reads
    // them ("Ctrl+").
    Q_PROPERTY(int cardSlotModifiers READ cardSlotModifiers NOTIFY cardSlotsChanged)
    Q_PROPERTY(QString cardSlotPrefix READ cardSlotPrefix NOTIFY cardSlotsChanged)
    // The shortcut store, for the tips that name a shortcut; null when there is none.
    Q_PROPERTY(QObject* shortcuts READ shortcutsObject NOTIFY cardSlotsChanged)

public:
    struct Services {
        ModelContext* context = nullptr;
        ToastCenter* toast = nullptr;
        CardCopyFeedback* copyFeedback = nullptr;
        CardSelection* selection = nullptr;
        CardAssets* assets = nullptr;
        // The pasteboard a share file is copied to.
        Pasteboard* pasteboard = nullptr;
        // Absent: the default shortcut modifiers.
        ShortcutStore* shortcuts = nullptr;
        // Asks the sync engine for a round after a debounce; may be empty.
        std::function<void(std::chrono::milliseconds)> requestSync;
        // Where share files are written.
        QString shareRoot;
    };

    explicit CardsEnvironment(Services services, QObject* parent = nullptr);

    ModelContext& context() const { return *m_services.context; }
    ToastCenter* toast() const { return m_services.toast; }
    CardCopyFeedback* copyFeedback() const { return m_services.copyFeedback; }
    CardSelection* selection() const { return m_services.selection; }
    CardAssets& assets() const { return *m_services.assets; }
    Pasteboard* pasteboard() const { return m_services.pasteboard; }
    const QString& shareRoot() const { return m_services.shareRoot; }
    const ImageStore& images() const;

    ShortcutModifiers cardSlotCombo() const;
    int cardSlotModifiers() const;
    QString cardSlotPrefix() const;

    // The program's shortcut store comes with the tray, possibly after the window's content.
    void setShortcuts(ShortcutStore* shortcuts);

    // The key sequence of card shortcut `number` (1 to 9), in Qt's portable text.
    Q_INVOKABLE QString cardSlotSequence(int number) const;

    // After a card action changed stored cards.
    void requestSync() const;

signals:
    void cardSlotsChanged();

private:
    QObject* copyFeedbackObject() const;
    QObject* shortcutsObject() const;

    Services m_services;
};

} // namespace pinora
