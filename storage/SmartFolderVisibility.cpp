/*
 * Converts between a set of smart folders and its comma-separated text, and reads that text from a
 * DefaultsSuite. The overloads without a suite pass AppGroup::defaults() to those that take one.
 * visible and isHidden both go through resolved and then hidden, so they agree on the same input,
 * and a call reads the setting anew unless the caller gives the text.
 */
#include "SmartFolderVisibility.h"

#include "AppGroup.h"
#include "DefaultsSuite.h"

#include <QStringList>

namespace pinora::SmartFolderVisibility {

namespace {
QString resolved(const std::optional<QString>& hiddenRaw, DefaultsSuite& suite)
{
    return hiddenRaw ? *hiddenRaw : storedRaw(suite);
}
} // namespace

QString defaultRaw()
{
    QSet<SmartFolder> hiding;
    for (SmartFolder folder : allSmartFolders()) {
        if (isHiddenByDefault(folder))
            hiding.insert(folder);
    }
    return raw(hiding);
}

QString storedRaw(DefaultsSuite& suite)
{
    return suite.string(storageKey).value_or(defaultRaw());
}

QString storedRaw()
{
    return storedRaw(AppGroup::defaults());
}

QString raw(const QSet<SmartFolder>& hiding)
{
    QStringList names;
    // Walks the fixed folder list rather than the set, whose order is unspecified, so equal sets
    // give the same text.
    for (SmartFolder folder : allSmartFolders()) {
        if (hiding.contains(folder))
            names.append(rawValue(folder));
    }
    return names.join(QLatin1Char(','));
}

QSet<SmartFolder> hidden(const QString& raw)
{
    QSet<SmartFolder> folders;
    for (const QString& piece : raw.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // "images,,Images" yields just the images folder: the empty piece is skipped and "Images"
        // matches no raw value. Repeated names merge in the set.
        if (const std::optional<SmartFolder> folder = smartFolderFromRawValue(piece))
            folders.insert(*folder);
    }
    return folders;
}

void applyDefaults(DefaultsSuite& suite)
{
    if (!suite.string(storageKey))
        suite.setString(storageKey, defaultRaw());
}

void applyDefaults()
{
    applyDefaults(AppGroup::defaults());
}

QList<SmartFolder> visible(const std::optional<QString>& hiddenRaw, DefaultsSuite& suite)
{
    const QSet<SmartFolder> hiddenFolders = hidden(resolved(hiddenRaw, suite));
    QList<SmartFolder> shown;
    for (SmartFolder folder : allSmartFolders()) {
        if (!hiddenFolders.contains(folder))
            shown.append(folder);
    }
    return shown;
}

QList<SmartFolder> visible(const std::optional<QString>& hiddenRaw)
{
    return visible(hiddenRaw, AppGroup::defaults());
}

bool isHidden(SmartFolder folder, const std::optional<QString>& hiddenRaw, DefaultsSuite& suite)
{
    return hidden(resolved(hiddenRaw, suite)).contains(folder);
}

bool isHidden(SmartFolder folder, const std::optional<QString>& hiddenRaw)
{
    return isHidden(folder, hiddenRaw, AppGroup::defaults());
}

} // namespace pinora::SmartFolderVisibility
