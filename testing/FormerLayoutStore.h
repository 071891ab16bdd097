#pragma once

#include <QString>

// A store as the program wrote it while a card's body was kept in the card's own record,
// before bodies had a table of their own: the tables and indexes, without rows.
namespace pinora::testing {

// The card table alone, for turning a store of today's layout back into the former one.
inline const char* const formerCardTable = R"sql(
CREATE TABLE ClipCard (
  pk INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL, title TEXT NOT NULL DEFAULT '',
  content TEXT NOT NULL DEFAULT '', previewText TEXT NOT NULL DEFAULT '',
  typeRawValue TEXT NOT NULL DEFAULT 'text', canonicalMime TEXT NOT NULL DEFAULT 'text/plain',
  canonicalUTI TEXT NOT NULL DEFAULT '', representationsData BLOB, folderID TEXT,
  sortKey TEXT NOT NULL DEFAULT '', blobID TEXT, byteSize INTEGER NOT NULL DEFAULT 0,
  createdAt INTEGER NOT NULL, updatedAt INTEGER NOT NULL, deletedAt INTEGER, lastUsedAt INTEGER,
  needsSync INTEGER NOT NULL DEFAULT 1, serverKnown INTEGER NOT NULL DEFAULT 1,
  extensionUploadPending INTEGER NOT NULL DEFAULT 0, pushAttempted INTEGER NOT NULL DEFAULT 0,
  folder INTEGER);
)sql";

// Its indexes and version.
inline const char* const formerCardIndexes = R"sql(
CREATE INDEX ClipCard_folderID_deletedAt_sortKey_id ON ClipCard (folderID, deletedAt, sortKey, id);
CREATE INDEX ClipCard_deletedAt_lastUsedAt_id ON ClipCard (deletedAt, lastUsedAt, id);
CREATE INDEX ClipCard_id ON ClipCard (id);
PRAGMA user_version = 10000;
)sql";

// The folder table as it was then.
inline const char* const formerFolderTable = R"sql(
CREATE TABLE Folder (
  pk INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL, name TEXT NOT NULL DEFAULT '',
  sortOrder INTEGER NOT NULL DEFAULT 0, createdAt INTEGER NOT NULL, updatedAt INTEGER NOT NULL,
  deletedAt INTEGER, needsSync INTEGER NOT NULL DEFAULT 1,
  serverKnown INTEGER NOT NULL DEFAULT 1, pushAttempted INTEGER NOT NULL DEFAULT 0);
CREATE INDEX Folder_id ON Folder (id);
)sql";

inline QString formerLayoutSchema()
{
    return QString::fromLatin1(formerFolderTable) + QString::fromLatin1(formerCardTable) +
           QString::fromLatin1(formerCardIndexes);
}

// Cards of the former layout, `count` of them with a text body of `bytes` random characters
// each (a library of large cards; random, so no file system can shrink it).
inline QString formerLayoutCards(int count, int bytes)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < %1) "
                          "INSERT INTO ClipCard (id, title, content, createdAt, updatedAt) "
                          "SELECT upper(hex(randomblob(16))), 'card ' || i, "
                          "hex(randomblob(%2)), i, i FROM n")
        .arg(count)
        .arg(bytes / 2);
}

} // namespace pinora::testing
