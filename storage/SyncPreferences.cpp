/*
 * Keeps a few pieces of sync state: one Boolean in the app-group defaults suite and two optional
 * strings, each in a file of its own. Both files go through readMarker and writeMarker, which keep
 * three outcomes apart: an error, no marker, and a marker's text. The owner alone has an
 * in-process cache above its file. ownerMutex guards that cache but is not held during file work,
 * so readers and writers use the generation counter to notice each other.
 */
#include "SyncPreferences.h"

#include "AppGroup.h"
#include "DefaultsSuite.h"
#include "DefaultsSuites.h"
#include "LocalFiles.h"

#include <QDir>
#include <QStringDecoder>

#include <cerrno>
#include <mutex>

namespace pinora::SyncPreferences {
namespace {

// A marker holds one user id.
constexpr qint64 maxMarkerBytes = 64 * 1024;

Result<QString> markerPath(const QString& name)
{
    const std::optional<QString> container = AppGroup::containerPath();
    if (!container)
        return posixError(ENOENT, QStringLiteral("app-group container unavailable"));
    return QDir(*container).filePath(name);
}

Result<std::optional<QString>> readMarker(const QString& name)
{
    const Result<QString> path = markerPath(name);
    if (!path)
        return path.error();
    const Result<std::optional<QByteArray>> content =
        LocalFiles::readWhole(path.value(), maxMarkerBytes);
    if (!content)
        return content.error();
    if (!content.value())
        return std::optional<QString>();
    // The whole file is decoded in one call, so the decoder need not carry an unfinished sequence
    // over to a next one.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a proxy that converts when it becomes a QString. Naming the type here
    // forces that, so hasError() below has a result to report.
    const QString text = utf8.decode(*content.value());
    if (utf8.hasError())
        return posixError(EILSEQ, QStringLiteral("marker is not UTF-8 text"));
    return std::optional<QString>(text);
}

Status writeMarker(const QString& name, const std::optional<QString>& userID)
{
    const Result<QString> path = markerPath(name);
    if (!path)
        return path.error();
    if (userID)
        return LocalFiles::writeAtomically(path.value(), userID->toUtf8());
    if (!LocalFiles::removeTree(path.value()))
        return posixError(errno);
    return {};
}

// The owner as this process last wrote or read it. `generation` moves on with every
// write, so a read that raced a write never caches the older owner.
struct OwnerCache {
    bool isEnabled = false;
    // The outer optional tells whether anything is cached, the inner one whether there is an
    // owner: a cached "no owner" is a hit and spares the file read.
    std::optional<std::optional<QString>> value;
    quint64 generation = 0;
};

std::mutex ownerMutex;
OwnerCache& ownerCache()
{
    static OwnerCache cache;
    return cache;
}

} // namespace

bool isAutoSyncEnabled()
{
    return DefaultsSuites::appGroup().boolValue(autoSyncKey).value_or(true);
}

void setAutoSyncEnabled(bool enabled)
{
    DefaultsSuites::appGroup().setBool(autoSyncKey, enabled);
}

Result<std::optional<QString>> readPendingSignOut()
{
    return readMarker(pendingSignOutFileName);
}

Status setPendingSignOut(const std::optional<QString>& userID)
{
    return writeMarker(pendingSignOutFileName, userID);
}

bool isSigningOut(const std::optional<QString>& userID)
{
    const Result<std::optional<QString>> marker = readPendingSignOut();
    // A missing container lands here too, since markerPath reports it as an error and not as an
    // absent marker.
    if (!marker)
        return true;
    if (!marker.value())
        return false;
    // With a marker "u1", no user and "u1" give true, "u2" gives false. The test for no user comes
    // first because it guards the dereference.
    return !userID || *userID == *marker.value();
}

Result<std::optional<QString>> readLocalDataOwner()
{
    quint64 generation = 0;
    {
        const std::lock_guard lock(ownerMutex);
        const OwnerCache& cache = ownerCache();
        if (cache.isEnabled && cache.value)
            return *cache.value;
        // Remembered before the unlocked file read. If a write moves the counter from 4 to 5
        // meanwhile, the comparison below fails and the text is returned but not cached.
        generation = cache.generation;
    }
    Result<std::optional<QString>> owner = readMarker(localDataOwnerFileName);
    if (!owner)
        return owner;
    const std::lock_guard lock(ownerMutex);
    OwnerCache& cache = ownerCache();
    if (cache.isEnabled && cache.generation == generation)
        cache.value = owner.value();
    return owner;
}

Status setLocalDataOwner(const std::optional<QString>& userID)
{
    {
        const std::lock_guard lock(ownerMutex);
        OwnerCache& cache = ownerCache();
        // Emptying the cache before the file changes sends readers to the file during the write.
        // If the write fails, the cache stays empty and the next read finds out what the file
        // holds.
        ++cache.generation;
        cache.value.reset();
    }
    const Status written = writeMarker(localDataOwnerFileName, userID);
    if (!written)
        return written;
    const std::lock_guard lock(ownerMutex);
    OwnerCache& cache = ownerCache();
    // The second step rejects a read that began after the first one but still saw the old file.
    ++cache.generation;
    if (cache.isEnabled)
        cache.value = userID;
    return {};
}

void cacheLocalDataOwnerInThisProcess()
{
    const std::lock_guard lock(ownerMutex);
    // This loads nothing: the next successful read or write of the owner fills the cache.
    ownerCache().isEnabled = true;
}

} // namespace pinora::SyncPreferences
