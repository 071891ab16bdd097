#pragma once

#include "AwaitedCard.h"
#include "PasteboardWriter.h"
#include "Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class CardAssets;
class CardSelection;
class ClipCard;
class Folder;
class ModelContext;
class SyncEngineState;
class ToastCenter;

// What the selection bar does with the picked cards: copy them to the clipboard together,
// or move them into another folder, each with its toast. It keeps no state of its own.
//
// A copy fetches the picks' content first (downloads, image bytes) while the user goes on
// working, reads their bodies and makes the clipboard's items on the thread pool, then
// writes only when the pick is still the same and nothing else was copied meanwhile; cards
// deleted during the wait are left out. Text-like cards share one clipboard item in pick
// order; each image or file card is an item of its own.
//
// GUI thread only.
class SelectionActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each home screen makes its own.")

public:
    using CardList = QList<std::shared_ptr<ClipCard>>;
    // Writes the finished items; false when nothing was written.
    using WriteToClipboard = std::function<bool(const QList<PasteboardWriter::Item>& items)>;

    struct Services {
        ModelContext& context;
        CardAssets& images;
        ToastCenter& toast;
        CardSelection& cards;
        // The clipboard's change count, to notice a copy made by someone else meanwhile.
        std::function<qint64()> changeCount;
        WriteToClipboard writeToClipboard;
        // Nothing while the program has no sync engine.
        SyncEngineState* sync = nullptr;
    };

    // The picks' content, once loaded.
    struct CopyPreparation {
        QList<AwaitedCard> ready;
        QList<AwaitedCard> failed;
        QHash<QUuid, QByteArray> imagesByID;
    };

    explicit SelectionActions(Services services, QObject* parent = nullptr);

    // Starts the copy and returns at once.
    Q_INVOKABLE void copy();

    // Moves the picks to the front of `folder` apart from the window (see userWriteApart)
    // once the store's write lease is had, and returns at once; picks deleted meanwhile stay
    // where they are; a folder gone meanwhile, or no live pick, changes nothing and shows
    // nothing.
    void move(const std::shared_ptr<Folder>& folder);
    // The same for a folder named by its id text, as the folder chooser hands it.
    Q_INVOKABLE void moveToFolder(const QString& folderID);

    // The live picked cards in pick order, read with one fetch that leaves their bodies in
    // the store.
    Result<CardList> selectedCards();

private:
    static QCoro::Task<void> runCopy(QPointer<SelectionActions> self, QList<AwaitedCard> awaited,
                                     QList<QUuid> picks, qint64 changeCount);
    static QCoro::Task<CopyPreparation> prepareContents(QPointer<SelectionActions> self,
                                                        QList<AwaitedCard> awaited);
    // The picks ready to go, or nothing when the copy ends here with its toast shown.
    std::optional<QList<AwaitedCard>> copyable(const QList<AwaitedCard>& awaited,
                                               const CopyPreparation& prepared);
    void finishCopy(const QList<AwaitedCard>& copyable, qsizetype pending,
                    const QList<PasteboardWriter::Item>& items, qint64 changeCount);
    static QCoro::Task<void> runMove(QPointer<SelectionActions> self, QList<QUuid> picks,
                                     std::shared_ptr<Folder> folder);
    void finishMove(const Result<int>& moved, const Folder& folder);
    void showProblem(const QString& key);

    Services m_services;
};

} // namespace pinora
