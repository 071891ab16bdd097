#pragma once

#include "CardScope.h"
#include "CardsEnvironment.h"
#include "ClipCardMenuItems.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QAbstractItemModel;

namespace pinora {

class CardCellModel;
class CardListModel;
class ClipCard;
class Folder;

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
    // The cards of the scope are being read; the rows shown until then are the previous
    // scope's, or none at first.
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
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
    bool isLoading() const;
    bool isFolder() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    // Only the cards of a folder, not while cards are being picked, and not while the rows
    // shown are still another scope's.
    bool reorderEnabled() const;

    // A click on a card: copies it, or picks it with Ctrl held or in selection mode.
    Q_INVOKABLE void tap(const QUuid& cardID, int modifiers);
    // The card shortcut of a position (0-based); nothing past the ninth or the last card.
    Q_INVOKABLE void copyShortcut(int row);

    // What a key does to the card the keyboard is on: "tap" (Return or Enter, as a click
    // with the same modifiers), "menu" (the menu key, or Shift+F10) or "" (not a card key).
    Q_INVOKABLE static QString keyAction(int key, int modifiers);

    // Whether a colour swatch's label reads best in white on `color` (else black).
    Q_INVOKABLE static bool swatchLabelIsWhite(const QColor& color, bool dark);

    // The card menu of a card: maps of action, title, symbol, symbolSource, objectName,
    // enabled, destructive and divider, in order. Empty for a card that is gone.
    Q_INVOKABLE QVariantList menuEntries(const QUuid& cardID) const;
    // The folders a card can be moved or copied to: maps of id and name, in display order,
    // without the card's own folder.
    Q_INVOKABLE QVariantList folderTargets(const QUuid& cardID) const;

    // The menu entries that need no confirmation: "select", "copyImageText",
    // "copyAsPlainText".
    Q_INVOKABLE void perform(const QUuid& cardID, const QString& action);
    Q_INVOKABLE void moveTo(const QUuid& cardID, const QUuid& folderID);
    Q_INVOKABLE void copyTo(const QUuid& cardID, const QUuid& folderID);
    // After the user confirmed.
    Q_INVOKABLE void deleteCard(const QUuid& cardID);
    Q_INVOKABLE void convertToPlainText(const QUuid& cardID);
    // Makes the card's share file, then "export" (asks for a place through exportReady),
    // "open", "showInFolder" or "copyFile".
    Q_INVOKABLE void share(const QUuid& cardID, const QString& how);
    // Writes the share file where the export's chooser said: `destination` as it handed
    // it back, in `folder`, the folder it showed. A file already there is replaced only when
    // `replace` says the user agreed; otherwise it stays as it is and exportWouldReplace asks.
    Q_INVOKABLE void exportShare(const QString& shareFile, const QUrl& destination,
                                 const QUrl& folder, bool replace = false);
    // Logs "card menu opened" or "card menu closed", so that what drives the program from
    // outside knows the menu is up, or gone, before it types or looks.
    Q_INVOKABLE void noteMenuShown(bool shown) const;

    // The ids of the cards the grid has read, in the order shown.
    QList<QUuid> shownIDs() const;

    // The card of the store for an id of the grid, without its body: what menus show and
    // what copies and shares read the body of off the window's thread. None when it is gone.
    std::shared_ptr<ClipCard> listedCard(const QUuid& id) const;

signals:
    void environmentChanged();
    void scopeChanged();
    void cardsChanged();
    void countChanged();
    void loadingChanged();
    void reorderEnabledChanged();
    // A share file is ready to be exported; the view asks where.
    void exportReady(const QString& shareFile, const QString& suggestedName);
    // An export found a file named `fileName` at the place chosen and wrote nothing; the view
    // asks whether to replace it, and exports again with the same place if so.
    void exportWouldReplace(const QString& shareFile, const QUrl& destination,
                            const QUrl& folder, const QString& fileName);

private:
    void rebuild();
    void recount();
    void copy(const std::shared_ptr<ClipCard>& card);
    void problem(const QString& key) const;
    std::shared_ptr<Folder> liveFolder(const QUuid& id) const;
    // What a card's menu is made from.
    struct MenuFacts {
        QUuid id;
        ClipType type = ClipType::other;
        QString preview;
        std::optional<QUuid> folderID;
    };
    // Taken from the row the grid holds for the card, as it does for every card shown, so
    // that opening a menu reads nothing of a card of many megabytes; else read from the
    // store without the body. None when the card is gone.
    std::optional<MenuFacts> menuFacts(const QUuid& id) const;
    ClipCardMenuItems::Card menuCard(const MenuFacts& card) const;
    QCoro::Task<void> convert(std::shared_ptr<ClipCard> card);
    QCoro::Task<void> moveFound(std::shared_ptr<ClipCard> card, std::shared_ptr<Folder> target);
    QCoro::Task<void> deleteFound(std::shared_ptr<ClipCard> card);
    QCoro::Task<void> copyIntoFolder(std::shared_ptr<ClipCard> card,
                                     std::shared_ptr<Folder> folder);

    QPointer<CardsEnvironment> m_environment;
    std::optional<CardScope> m_scope;
    std::unique_ptr<CardListModel> m_list;
    std::unique_ptr<CardCellModel> m_cells;
    int m_count = 0;
};

} // namespace pinora
