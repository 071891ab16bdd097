/*
 * Builds the list of folders offered for a widget's configuration and turns stored identifiers
 * back into named options. Both functions take the folder reader as an argument and call it at
 * most once. A failed read still gives a usable list, because the automatic choice needs no store.
 */
#include "WidgetFolderOptions.h"

#include "FolderDisplay.h"
#include "L10n.h"

#include <QSet>

namespace pinora {

WidgetFolderOption WidgetFolderOption::automatic()
{
    return {automaticID(), l10n::text(QStringLiteral("intent.folder.auto"))};
}

namespace WidgetFolderOptions {

namespace {

WidgetFolderOption option(const FolderSummary& folder)
{
    return {folder.id, FolderDisplay::name(folder)};
}

} // namespace

QList<WidgetFolderOption> suggested(const FolderReader& readFolders)
{
    QList<WidgetFolderOption> options{WidgetFolderOption::automatic()};
    const Result<QList<FolderSummary>> folders = readFolders();
    if (!folders)
        return options;
    for (const FolderSummary& folder : *folders)
        options.append(option(folder));
    return options;
}

QList<WidgetFolderOption> resolve(const QList<QUuid>& ids, const FolderReader& readFolders)
{
    QList<WidgetFolderOption> options;
    if (ids.contains(WidgetFolderOption::automaticID()))
        options.append(WidgetFolderOption::automatic());
    // The automatic identifier is no folder, so it is taken out before the lookup and cannot come
    // back under the generic name.
    QList<QUuid> remaining;
    for (const QUuid& id : ids) {
        if (id != WidgetFolderOption::automaticID())
            remaining.append(id);
    }
    if (remaining.isEmpty())
        return options;

    const Result<QList<FolderSummary>> folders = readFolders();
    if (!folders) {
        const QString genericName = l10n::text(QStringLiteral("intent.folder.type"));
        for (const QUuid& id : remaining)
            options.append({id, genericName});
        return options;
    }
    // The loop runs over the reader's folders, which sets the order: ids B, A, A with folders
    // listed as A, B give A, B. The second set keeps a folder listed twice from appearing twice.
    const QSet<QUuid> wanted(remaining.cbegin(), remaining.cend());
    QSet<QUuid> taken;
    for (const FolderSummary& folder : *folders) {
        if (wanted.contains(folder.id) && !taken.contains(folder.id)) {
            taken.insert(folder.id);
            options.append(option(folder));
        }
    }
    return options;
}

} // namespace WidgetFolderOptions
} // namespace pinora
