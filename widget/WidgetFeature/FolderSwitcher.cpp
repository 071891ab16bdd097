/*
 * Works out the current folder's place in the tab list and derives neighbours, names and texts
 * from it. The place is searched afresh on each call, so changed fields take effect at once.
 */
#include "FolderSwitcher.h"

#include "FolderDisplay.h"
#include "L10n.h"

namespace pinora {

int FolderSwitcher::currentIndex() const
{
    if (!currentID)
        return 0;
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs[i].id == *currentID)
            return i;
    }
    return 0;
}

int FolderSwitcher::previousIndex() const
{
    const int n = int(tabs.size());
    // Adding n before subtracting keeps the sum from going negative: from index 0 of 3, (0 + 3 -
    // 1) % 3 gives 2. The test for zero avoids a modulo by zero.
    return n == 0 ? 0 : (currentIndex() + n - 1) % n;
}

int FolderSwitcher::nextIndex() const
{
    const int n = int(tabs.size());
    return n == 0 ? 0 : (currentIndex() + 1) % n;
}

bool FolderSwitcher::isSelected(int index) const
{
    // Unlike currentIndex(), this has no fallback to the first tab.
    return currentID && index >= 0 && index < tabs.size() && tabs[index].id == *currentID;
}

QString FolderSwitcher::name(int index) const
{
    if (index < 0 || index >= tabs.size())
        return {};
    return FolderDisplay::name(tabs[index]);
}

QString FolderSwitcher::positionText() const
{
    return QStringLiteral("%1/%2").arg(currentIndex() + 1).arg(tabs.size());
}

QString FolderSwitcher::previousLabel() const
{
    return l10n::tr(QStringLiteral("a11y.widget.previousFolder %@"), name(previousIndex()));
}

QString FolderSwitcher::nextLabel() const
{
    return l10n::tr(QStringLiteral("a11y.widget.nextFolder %@"), name(nextIndex()));
}

QString FolderSwitcher::positionLabel() const
{
    return l10n::tr(QStringLiteral("a11y.widget.folderPosition %lld %lld"),
                    qint64(currentIndex() + 1), qint64(tabs.size()));
}

} // namespace pinora
