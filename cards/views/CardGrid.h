#pragma once

#include "CardScope.h"
#include "CardsEnvironment.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QAbstractItemModel;

namespace pinora {

class CardCellModel;
class CardListModel;
class ClipCard;

// What the card grid of one scope decides: which cards it shows (the list model, read
// in windows, behind the cells' own rules), what an empty scope says, whether cards may be
// reordered, and what a click, a card shortcut or a menu entry does to a card.
//
// The scope is given as {"folder": <folder id>} or {"smart": "recents" | "images"}.
class CardGrid : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(pinora::CardsEnvironment* environment READ environment WRITE setEnvironment NOTIFY
                   environmentChanged)
    Q_PROPERTY(QVariant scope READ scopeValue WRITE setScopeValue NOTIFY scopeChanged)
    Q_PROPERTY(QAbstractItemModel* cards READ cards NOTIFY cardsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool isFolder READ isFolder NOTIFY scopeChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY scopeChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY scopeChanged)
    Q_PROPERTY(bool reorderEnabled READ reorderEnabled NOTIFY reorderEnabledChanged)

public:
    explicit CardGrid(QObject* parent = nullptr);
    ~CardGrid() override;

    CardsEnvironment* environment() const { return m_environment; }
    void setEnvironment(CardsEnvironment* environment);

    std::optional<CardScope> scope() const { return m_scope; }
    void setScope(const std::optional<CardScope>& scope);
    QVariant scopeValue() const;
    void setScopeValue(const QVariant& value);

    // {"folder": id} / {"smart": raw value}, and back; nothing for anything else.
    static std::optional<CardScope> scopeFrom(const QVariant& value);
    static QVariantMap scopeValue(const CardScope& scope);

    // The localisation keys of an empty scope.
    static QString emptyTitleKey(const CardScope& scope);
    static QString emptyMessageKey(const CardScope& scope);

    QAbstractItemModel* cards() const;
    CardCellModel* cellModel() const { return m_cells.get(); }
    int count() const;
    bool isFolder() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    // Only the cards of a folder, and not while cards are being picked.
    bool reorderEnabled() const;

    // A click on a card: copies it, or picks it with Ctrl held or in selection mode.
    Q_INVOKABLE void tap(const QUuid& cardID, int modifiers);
    // The card shortcut of a position (0-based); nothing past the ninth or the last card.
    Q_INVOKABLE void copyShortcut(int row);

    // Whether a colour swatch's label reads best in white on `color` (else black).
    Q_INVOKABLE static bool swatchLabelIsWhite(const QColor& color, bool dark);

    // The card of the store for an id of the grid; none when it is gone.
    std::shared_ptr<ClipCard> card(const QUuid& id) const;

signals:
    void environmentChanged();
    void scopeChanged();
    void cardsChanged();
    void countChanged();
    void reorderEnabledChanged();

private:
    void rebuild();
    void copy(const std::shared_ptr<ClipCard>& card);

    QPointer<CardsEnvironment> m_environment;
    std::optional<CardScope> m_scope;
    std::unique_ptr<CardListModel> m_list;
    std::unique_ptr<CardCellModel> m_cells;
    int m_count = 0;
};

} // namespace pinora
