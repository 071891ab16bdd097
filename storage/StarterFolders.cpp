/*
 * Seeds a library that has no live folder with starter folders and cards, and later tells which of
 * them the user has left alone. createIfNeeded runs seed under StoreWrite::withLock;
 * createWhenNeeded does the same through a separate context and then looks the folder up in the
 * caller's. After a successful save, seed records the card ids and folder names in the
 * DefaultsSuite. starterCardIDs and starterFolders read that record back, and the untouched checks
 * compare cards and folders against it.
 */
#include "StarterFolders.h"

#include "AppGroup.h"
#include "ClipCard.h"
#include "ClipQueries.h"
#include "DefaultsSuite.h"
#include "Folder.h"
#include "L10n.h"
#include "LeaseWait.h"
#include "ModelContext.h"
#include "PersistenceError.h"
#include "SortKeys.h"
#include "StoreWrite.h"
#include "UuidText.h"

#include <QSet>

#include <algorithm>

namespace pinora::StarterFolders {

namespace {

const QString starterColor = QStringLiteral("#2ACCFF");

// A null folder in a successful result means there was nothing to seed; an error means the count
// or the save failed.
Result<std::shared_ptr<Folder>> seed(ModelContext& context, DefaultsSuite& suite)
{
    FetchDescriptor<Folder> live;
    live.predicate = FolderKey::deletedAt.isNull();
    // A folder the caller inserted but has not saved yet is a folder all the same.
    live.includePendingChanges = true;
    const auto liveCount = context.fetchCount(live);
    if (!liveCount)
        return liveCount.error();
    if (*liveCount > 0)
        return std::shared_ptr<Folder>{};

    QList<std::shared_ptr<Folder>> folders;
    const QList<QString> names = folderNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        folders.append(Folder::make(names[i], i));
        context.insert(folders.last());
    }

    QList<std::shared_ptr<ClipCard>> seeded;
    const QList<StarterCard> starters = cards();
    for (qsizetype i = 0; i < starters.size(); ++i) {
        // Every starter card is filed in the first folder; the second starts empty.
        auto card = ClipCard::make(starters[i].title, starters[i].content, starters[i].type,
                                   folders.first());
        card->setSortKey(sortKey(int(i)));
        // isUntouched reads equal dates as never edited, so both must start out the same.
        card->setUpdatedAt(card->createdAt());
        context.insert(card);
        seeded.append(std::move(card));
    }

    if (auto saved = context.save(); !saved) {
        // A failed save must not leave the starters in the caller's context, so the inserts are
        // taken back, cards before their folders.
        for (const auto& card : seeded)
            context.remove(card);
        for (const auto& folder : folders)
            context.remove(folder);
        return saved.error();
    }

    // Recorded only after the save, so the suite never names starters whose save failed.
    QVariantList cardIDs;
    for (const auto& card : seeded)
        cardIDs.append(uuidText(card->id()));
    QVariantMap folderNamesByID;
    for (const auto& folder : folders)
        folderNamesByID.insert(uuidText(folder->id()), folder->name());
    suite.setArray(cardIDsKey, cardIDs);
    suite.setDictionary(foldersKey, folderNamesByID);
    return folders.first();
}

bool isUntouched(const ClipCard& card, const QList<QUuid>& starterIDs)
{
    return starterIDs.contains(card.id()) && !card.lastUsedAt() &&
           card.updatedAt() == card.createdAt();
}

bool hasSeededName(const Folder& folder, const QHash<QUuid, QString>& seeded)
{
    const auto entry = seeded.constFind(folder.id());
    return entry != seeded.cend() && *entry == folder.name();
}

// Everything filed in the folder is an untouched starter card or a deletion that never
// left this device.
Result<bool> holdsOnlyUntouched(const Folder& folder, const QSet<QUuid>& untouchedCards,
                                ModelContext& context)
{
    FetchDescriptor<ClipCard> filed;
    // Deleted cards are fetched too, because the predicate does not test deletedAt. A live card
    // the user added makes the answer false, and an empty folder makes it true.
    filed.predicate = CardKey::folderID == folder.id();
    const auto cards = context.fetch(filed);
    if (!cards)
        return cards.error();
    return std::all_of(cards->cbegin(), cards->cend(), [&](const auto& card) {
        return untouchedCards.contains(card->id()) ||
               (card->deletedAt() && !card->mayBeOnBackend());
    });
}

} // namespace

QString productWebsiteURL()
{
    return QStringLiteral(PINORA_PRODUCT_WEBSITE_URL);
}

QList<QString> folderNames()
{
    return {l10n::text(QStringLiteral("folder.starter.favorites")),
            l10n::text(QStringLiteral("folder.starter.aiPrompts"))};
}

QList<StarterCard> cards()
{
    const auto text = [](const char* key) { return l10n::text(QString::fromLatin1(key)); };
    return {
        {text("card.starter.tap.title"), text("card.starter.tap.content"), ClipType::text},
        {text("card.starter.add.title"), text("card.starter.add.content"), ClipType::text},
        {text("card.starter.link.title"), productWebsiteURL(), ClipType::link},
        {text("card.starter.format.title"), text("card.starter.format.content"),
         ClipType::richText},
        {text("card.starter.color.title"), starterColor, ClipType::color},
        {text("card.starter.menuBar.title"), text("card.starter.menuBar.content"), ClipType::text},
    };
}

QString sortKey(int position)
{
    // The same formula as in SortKeys::renumber, so renumbering a freshly seeded folder in its
    // order changes no card. Position 2 gives pad(base + 2 * step).
    return SortKeys::pad(SortKeys::base + qint64(position) * SortKeys::step);
}

Result<std::shared_ptr<Folder>> createIfNeeded(ModelContext& context, DefaultsSuite& suite)
{
    // The count of live folders runs inside the lock, together with the inserts, so that two
    // writers do not both find the library empty and seed it twice.
    return StoreWrite::withLock(context, [&] { return seed(context, suite); });
}

Result<std::shared_ptr<Folder>> createIfNeeded(ModelContext& context)
{
    return createIfNeeded(context, AppGroup::defaults());
}

QCoro::Task<Result<std::shared_ptr<Folder>>> createWhenNeeded(ModelContext& context)
{
    // Most libraries have folders; learning that needs no lease.
    if (!Folder::live(context).isEmpty())
        co_return std::shared_ptr<Folder>();
    // Seeded apart from the window; the window's context reads the first folder back once
    // the seed is saved. A null id: another writer gave the library a folder meanwhile.
    auto seeding = userWriteApart<QUuid>(nullptr, context, [](ModelContext& own) -> Result<QUuid> {
        // Checks for live folders again, because the answer above may be outdated by now. Only the
        // id leaves the lambda, as the folder object was made in `own`.
        auto seeded = createIfNeeded(own);
        if (!seeded)
            return seeded.error();
        return *seeded ? (*seeded)->id() : QUuid();
    });
    const Result<QUuid> seeded = co_await seeding;
    if (!seeded)
        co_return seeded.error();
    if (seeded->isNull())
        co_return std::shared_ptr<Folder>();
    // The folder may have been deleted between the seeding and this lookup. That gives recordGone
    // rather than a null folder, since null tells the caller that nothing was seeded.
    if (auto folder = ClipQueries::liveFolder(context, *seeded))
        co_return folder;
    co_return PersistenceError::make(PersistenceError::recordGone,
                                     QStringLiteral("the starter folder is no longer stored"));
}

QList<QUuid> starterCardIDs(DefaultsSuite& suite)
{
    const std::optional<QVariantList> stored = suite.array(cardIDsKey);
    if (!stored)
        return {};
    QList<QUuid> ids;
    for (const QVariant& value : *stored) {
        // One value of another type discards the whole record, whereas a string that is no UUID is
        // only passed over: a UUID followed by "abc" gives one id, a UUID followed by a number
        // gives none.
        if (value.typeId() != QMetaType::QString)
            return {};
        if (const std::optional<QUuid> id = parseUuid(value.toString()))
            ids.append(*id);
    }
    return ids;
}

QList<QUuid> starterCardIDs()
{
    return starterCardIDs(AppGroup::defaults());
}

QHash<QUuid, QString> starterFolders(DefaultsSuite& suite)
{
    const std::optional<QVariantMap> stored = suite.dictionary(foldersKey);
    if (!stored)
        return {};
    QHash<QUuid, QString> folders;
    for (auto entry = stored->cbegin(); entry != stored->cend(); ++entry) {
        if (entry.value().typeId() != QMetaType::QString)
            return {};
        if (const std::optional<QUuid> id = parseUuid(entry.key()))
            folders.insert(*id, entry.value().toString());
    }
    return folders;
}

QHash<QUuid, QString> starterFolders()
{
    return starterFolders(AppGroup::defaults());
}

bool isUntouchedCard(const ClipCard& card, DefaultsSuite& suite)
{
    return isUntouched(card, starterCardIDs(suite));
}

bool isUntouchedCard(const ClipCard& card)
{
    return isUntouchedCard(card, AppGroup::defaults());
}

bool areUntouched(const QList<std::shared_ptr<Folder>>& folders, DefaultsSuite& suite)
{
    const QHash<QUuid, QString> seeded = starterFolders(suite);
    if (!seeded.isEmpty()) {
        // Equal sizes catch an added or removed folder; together with the name check, distinct
        // folders must match the record one for one.
        return folders.size() == seeded.size() &&
               std::all_of(folders.cbegin(), folders.cend(),
                           [&](const auto& folder) { return hasSeededName(*folder, seeded); });
    }
    // Without a record the names decide. Both lists are sorted because order does not matter, and
    // the starter names are looked up now, so folders seeded in another language no longer match.
    QList<QString> names;
    for (const auto& folder : folders)
        names.append(folder->name());
    QList<QString> starterNames = folderNames();
    std::sort(names.begin(), names.end());
    std::sort(starterNames.begin(), starterNames.end());
    return names == starterNames;
}

bool areUntouched(const QList<std::shared_ptr<Folder>>& folders)
{
    return areUntouched(folders, AppGroup::defaults());
}

Result<UntouchedContent> untouchedContent(ModelContext& context, DefaultsSuite& suite)
{
    const QList<QUuid> starterIDs = starterCardIDs(suite);
    const QHash<QUuid, QString> seeded = starterFolders(suite);
    // With nothing recorded, no card or folder can be recognised as a starter, so no fetch is
    // made.
    if (starterIDs.isEmpty() && seeded.isEmpty())
        return UntouchedContent{};

    UntouchedContent untouched;
    FetchDescriptor<ClipCard> starterCards;
    starterCards.predicate = CardKey::id.in(starterIDs) && CardKey::deletedAt.isNull();
    const auto cards = context.fetch(starterCards);
    if (!cards)
        return cards.error();
    // The folders are judged against these ids, so the cards must be gone through first.
    QSet<QUuid> untouchedIDs;
    for (const auto& card : *cards) {
        if (!card->mayBeOnBackend() && isUntouched(*card, starterIDs)) {
            untouched.cards.append(card);
            untouchedIDs.insert(card->id());
        }
    }

    FetchDescriptor<Folder> liveFolders;
    liveFolders.predicate = FolderKey::deletedAt.isNull();
    liveFolders.sortBy = Folder::displayOrder();
    const auto folders = context.fetch(liveFolders);
    if (!folders)
        return folders.error();
    for (const auto& folder : *folders) {
        // A folder that may be on the backend or was renamed is passed over before its cards are
        // fetched.
        if (folder->mayBeOnBackend() || !hasSeededName(*folder, seeded))
            continue;
        const auto clean = holdsOnlyUntouched(*folder, untouchedIDs, context);
        if (!clean)
            return clean.error();
        // With nothing on the backend and one of the six starter cards used, the other five are
        // still listed, the first folder drops out, and the second, if still empty, stays.
        if (*clean)
            untouched.folders.append(folder);
    }
    return untouched;
}

Result<UntouchedContent> untouchedContent(ModelContext& context)
{
    return untouchedContent(context, AppGroup::defaults());
}

} // namespace pinora::StarterFolders
