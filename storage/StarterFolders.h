#pragma once

#include "ClipType.h"
#include "Result.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>

namespace pinora {
class ClipCard;
class DefaultsSuite;
class Folder;
class ModelContext;
} // namespace pinora

// The content a library without any live folder starts with: a folder of six cards that
// show what Pinora does, and an empty second folder. The ids of what was seeded are kept
// in the app-group suite, so the card grid's hints and the sync engine can later tell
// whether the user ever touched it.
//
// Every operation that reads or writes those ids takes the suite to use; without one it is
// the app-group suite.
namespace pinora::StarterFolders {

// One seeded card.
struct StarterCard {
    QString title;
    QString content;
    ClipType type = ClipType::text;

    friend bool operator==(const StarterCard&, const StarterCard&) = default;
};

// Array of upper-case card id texts, in seeding order.
inline const QString cardIDsKey = QStringLiteral("starterCardIDs");
// Dictionary from upper-case folder id text to the folder's name as seeded.
inline const QString foldersKey = QStringLiteral("starterFolders");

// The address of the product's web site, fixed when the program is built.
QString productWebsiteURL();

// The starter folders' names in the current language, in seeding order.
QList<QString> folderNames();
// The starter cards in the current language, in seeding order; all go to the first folder.
QList<StarterCard> cards();
// The key of the starter card at `position`, counted from 0.
QString sortKey(int position);

// Seeds the starter folders and cards when the context's store (unsaved changes included)
// has no live folder, under the store's "write" lease; the ids are written to the suite
// once the seed is saved. Gives the first starter folder, or nullptr when the library
// already had a live folder. On a failed save nothing of the seed stays in the context and
// nothing is written to the suite; lease, fetch and save errors come back unchanged.
Result<std::shared_ptr<Folder>> createIfNeeded(ModelContext& context, DefaultsSuite& suite);
Result<std::shared_ptr<Folder>> createIfNeeded(ModelContext& context);

// The same for a write the user's action needs (a paste with no folder to go to): a library
// with a live folder is answered with nullptr at once; otherwise the seed is written apart
// from the window (see userWriteApart), the "write" lease waited for without blocking the
// thread as long as a write the user started waits (userWritePatience), and the first
// folder is read back into `context`. A lease that stays busy gives EBUSY.
QCoro::Task<Result<std::shared_ptr<Folder>>> createWhenNeeded(ModelContext& context);

// What was seeded last, read back leniently: values of the wrong kind read as empty, ids
// that do not parse are skipped. Card ids keep their seeding order.
QList<QUuid> starterCardIDs(DefaultsSuite& suite);
QList<QUuid> starterCardIDs();
QHash<QUuid, QString> starterFolders(DefaultsSuite& suite);
QHash<QUuid, QString> starterFolders();

// A seeded card the user has neither copied nor edited.
bool isUntouchedCard(const ClipCard& card, DefaultsSuite& suite);
bool isUntouchedCard(const ClipCard& card);

// Whether `folders` are exactly the seeded folders under their seeded names; when no seed
// was recorded, whether their names are exactly the starter names. Never for no folders.
bool areUntouched(const QList<std::shared_ptr<Folder>>& folders, DefaultsSuite& suite);
bool areUntouched(const QList<std::shared_ptr<Folder>>& folders);

struct UntouchedContent {
    QList<std::shared_ptr<ClipCard>> cards;
    QList<std::shared_ptr<Folder>> folders;
};

// The live starter cards and folders that are still as seeded and were never on the
// backend: what may be dropped when the signed-in account brings a library of its own.
// A folder counts only when everything in it is such a card, or a soft-deleted card that
// never left this device.
Result<UntouchedContent> untouchedContent(ModelContext& context, DefaultsSuite& suite);
Result<UntouchedContent> untouchedContent(ModelContext& context);

} // namespace pinora::StarterFolders
