#pragma once

#include "CardSearch.h"
#include "SearchDebounce.h"

#include <QObject>

#include <memory>
#include <optional>

namespace pinora {

// What the search results stand on while the search field is not empty: the text as
// typed, the text searched (debounced), and the groups found for it. The groups follow
// the library: a save in this process or a change announced by another one searches the
// current query again. Until new groups arrive the previous ones stay. The first search
// starts once the event loop runs, so that its answer reaches those who connect to the new
// session; it is busy from the start.
//
// The groups of a new query come folder by folder: the first to arrive replace the
// previous query's, the later ones are appended (groupsAppended), and the session stays
// busy until the last folder has been looked at. The same query searched again after the
// library changed replaces its groups only once it is done, so that the list being read
// does not shrink and grow back under the reader.
class SearchSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
public:
    SearchSession(CardSearch& search, const QString& searchText,
                  std::unique_ptr<DebounceTimer> timer = std::make_unique<MonotonicDebounceTimer>(),
                  QObject* parent = nullptr);

    QString searchText() const { return m_debounce.searchText(); }
    void setSearchText(const QString& text) { m_debounce.setSearchText(text); }
    QString query() const { return m_debounce.query(); }
    bool isBusy() const { return m_busy; }
    const QList<SearchGroup>& groups() const { return m_groups; }

signals:
    void searchTextChanged();
    void queryChanged();
    void busyChanged();
    // The groups were replaced.
    void groupsChanged();
    // Groups were added after the first `first`, which stay as they were.
    void groupsAppended(int first);

private:
    void searchAgain();
    void takeArrived(const QString& query, const QList<SearchGroup>& groups);
    void setBusy(bool busy);

    CardSearch& m_search;
    SearchDebounce m_debounce;
    QList<SearchGroup> m_groups;
    // The query the groups were found for, once there are any.
    std::optional<QString> m_groupsQuery;
    // Groups of the running search have arrived.
    bool m_arriving = false;
    bool m_busy = false;
};

} // namespace pinora
