#pragma once

#include "APIError.h"
#include "BackendError.h"
#include "CancellationToken.h"
#include "ClipLocalStore.h"
#include "PulledClipContent.h"
#include "SyncTransport.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pinora {

class ClipCard;
class DefaultsSuite;
class Folder;

namespace BackgroundStoreWork {
class HeldConnection;
}

// Server records entering the local store by the one merge rule, pulled or answered to
// a push. Each store step takes the "write" lease on its own, waited for in line, and
// writes off the GUI thread.
class SyncMerging {
public:
    virtual ~SyncMerging() = default;
    virtual QCoro::Task<Status> mergeFolder(FolderDTO server, CancellationToken cancel) = 0;
    virtual QCoro::Task<Status> mergeClip(ClipDTO server, CancellationToken cancel) = 0;
};

// Brings the server's changes into the local store, page by page from the stored cursor.
// The cursor is written only after a page is merged and saved, so a failed pull resumes
// after its last complete page. A full listing (no success yet, or none for 25 days)
// also removes the records the server no longer lists, and a first pull discards the
// untouched starter content when the account already has cards.
//
// The cursor belongs to the store it was pulled into: it is stored with the store's
// identity, and a store that was replaced, or holds nothing the server knows, pulls
// everything again. A page that says there is more without moving the cursor ends the
// pull with an error rather than asking for the same page forever.
//
// Each page, the removal of what a full listing left out, the starter content's discard and
// the merges of a push's answers are written off the GUI thread, by a merger of its own over
// a connection of its own; the GUI learns of them through their saves. A pull keeps its
// connection from its first page to its end, on a thread of its own; a push's answers each
// open one. A store kept in memory only is written on the GUI thread.
//
// GUI thread only; the caller holds the "sync" lease for the whole pull.
class SyncPuller final : public QObject, public SyncMerging {
    Q_OBJECT
public:
    // Cards of folders the server deleted that this device kept, since the last take: the
    // ones the server never had. They went to `folderName`, the folder new cards go to, and
    // wait there for the next push.
    struct KeptCards {
        QSet<QUuid> cards;
        QString folderName;
    };

    static constexpr qint64 pageSize = 50;
    static constexpr qint64 fullPullAge = 2'160'000;
    // Identity of the store the cursor was pulled into.
    static inline const QString cursorStoreKey = QStringLiteral("sync.cursorStore");

    SyncPuller(ClipLocalStore& store, std::shared_ptr<const SyncTransport> transport,
               DefaultsSuite& progress, QObject* parent = nullptr);

    // The current time; tests set their own.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

    // The engine's hook for maintenance; the pass calls it when a pull meets it.
    std::function<void(const APIError&)> onMaintenance;

    QCoro::Task<BackendResult<void>> pull(CancellationToken cancel = {});

    QCoro::Task<Status> mergeFolder(FolderDTO server, CancellationToken cancel = {}) override;
    QCoro::Task<Status> mergeClip(ClipDTO server, CancellationToken cancel = {}) override;

    const PulledClipContent& remoteContent() const { return m_remoteContent; }

    const KeptCards& keptCards() const { return m_kept; }
    KeptCards takeKeptCards() { return std::exchange(m_kept, KeptCards{}); }

private:
    struct Decision {
        bool apply = false;
        bool hasLocalContent = false;
    };

    struct FetchedContent {
        bool hasLocalContent = false;
        QString text;
    };

    // The page's cards as the store holds them (null where it has none) and the folders
    // those cards name, read in one query each once the page's folders are merged. A card
    // leaves when its merge is done, so one listed twice is looked up again.
    struct PageLookups {
        QHash<QUuid, std::shared_ptr<ClipCard>> cards;
        QHash<QUuid, std::shared_ptr<Folder>> folders;
    };

    bool isFullPull(bool firstEver) const;
    QCoro::Task<BackendResult<void>> pullThrough(BackgroundStoreWork::HeldConnection& connection,
                                                 CancellationToken cancel);
    // Saves one record's merge at once, or leaves it to the page's save.
    Status saveRecord();
    Status saveRecordIfChanged();
    QCoro::Task<QHash<QUuid, FetchedContent>>
    fetchContents(BackgroundStoreWork::HeldConnection& connection, QList<ClipDTO> clips,
                  CancellationToken cancel);
    Status mergePage(const SyncResponseDTO& page, const QHash<QUuid, FetchedContent>& contents,
                     QSet<QUuid>& liveFolders, QSet<QUuid>& liveCards);
    // The same under the "write" lease, waited for without blocking, and off the GUI thread.
    QCoro::Task<Status> mergePageUnderLease(BackgroundStoreWork::HeldConnection& connection,
                                            const SyncResponseDTO& page,
                                            const QHash<QUuid, FetchedContent>& contents,
                                            QSet<QUuid>& liveFolders, QSet<QUuid>& liveCards,
                                            CancellationToken cancel);
    Status mergeFetchedClip(const ClipDTO& server, const QUuid& id,
                            const QHash<QUuid, FetchedContent>& contents);
    Status mergeLookedUpClip(const ClipDTO& server, const QUuid& id,
                             const QHash<QUuid, FetchedContent>& contents);
    QString storeIdentity() const;
    // Runs `work` under the "write" lease, off the GUI thread, on a puller of its own over
    // `connection`, or over a connection of its own when null (see BackgroundStoreWork).
    QCoro::Task<Status> writeThroughMerger(BackgroundStoreWork::HeldConnection* connection,
                                           CancellationToken cancel,
                                           std::function<Status(SyncPuller& merger)> work);
    Status mergeFolderLocked(const FolderDTO& server);
    // Moves the live cards of `folder` that the server never had to the folder new cards
    // go to, and copies there as new cards the ones it had that were changed here after
    // `server`, its deletion; the deletion then takes the rest.
    Status keepLocalCards(const std::shared_ptr<Folder>& folder, const FolderDTO& server);
    // A new card, unknown to the server, with the values and image files of `card`, in its
    // place; not inserted.
    Result<std::shared_ptr<ClipCard>> newCardFrom(const ClipCard& card);
    Result<std::shared_ptr<Folder>> keepingFolder(const QUuid& leaving);
    Status cleanUpSameName(const FolderDTO& server);
    Status lookUpPage(const SyncResponseDTO& page);
    // The local record as the merge must see it: from the page's look-up while it has it,
    // otherwise read and brought up to date with the store.
    Result<std::shared_ptr<ClipCard>> localClip(const QUuid& id);
    Result<std::shared_ptr<Folder>> localFolder(const QUuid& id);
    Result<Decision> decide(const ClipDTO& server, const QUuid& id, ClipType type);
    Status apply(const ClipDTO& server, const QUuid& id, ClipType type, QString content);
    // The cards the backend has confirmed that a full pull did not list.
    QCoro::Task<Result<QList<QUuid>>> unlistedCards(BackgroundStoreWork::HeldConnection& connection,
                                                    QSet<QUuid> listed);
    Status removeUnlisted(const QSet<QUuid>& folders, const QList<QUuid>& unlisted);
    Status discardStarterContent();

    ClipLocalStore& m_store;
    std::shared_ptr<const SyncTransport> m_transport;
    DefaultsSuite& m_progress;
    PulledClipContent m_remoteContent;
    bool m_pageOpen = false;
    std::optional<PageLookups> m_lookups;
    KeptCards m_kept;
};

} // namespace pinora
