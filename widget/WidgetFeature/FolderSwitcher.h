#pragma once

#include "ClipQueries.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pinora {

// What the header's folder switchers show and where their buttons lead, for the folders
// an entry offers (at least two). The tab row shows up to four folders side by side;
// from five on a stepper (previous, current with its position, next) takes its place.
// Every step wraps around the ends.
struct FolderSwitcher {
    QList<FolderSummary> tabs;
    std::optional<QUuid> currentID;

    static constexpr int mostTabsInRow = 4;

    // The current folder's place; the first when `currentID` names no tab.
    int currentIndex() const;
    int previousIndex() const;
    int nextIndex() const;
    // Whether a tab row marks this tab as the current one (an unknown current marks none).
    bool isSelected(int index) const;

    // A row of tabs up to four folders; a stepper from five.
    bool usesStepper() const { return tabs.size() > mostTabsInRow; }
    // The pill of the small widget tells the position only from five folders on.
    bool pillShowsPosition() const { return usesStepper(); }

    QString name(int index) const;
    // "3/7": the current folder's place among all, not localised.
    QString positionText() const;

    // Accessibility texts of the stepper and the pill.
    QString previousLabel() const;
    QString nextLabel() const;
    QString positionLabel() const;
};

} // namespace pinora
