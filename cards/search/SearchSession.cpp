#include "SearchSession.h"

#include "LibraryChanges.h"
#include "Log.h"
#include "ModelContext.h"
#include "SaveNotifications.h"

namespace pinora {

SearchSession::SearchSession(CardSearch& search, const QString& searchText,
                             std::unique_ptr<DebounceTimer> timer, QObject* parent)
    : QObject(parent), m_search(search), m_debounce(searchText, std::move(timer))
{
    connect(&m_debounce, &SearchDebounce::searchTextChanged, this,
            &SearchSession::searchTextChanged);
    connect(&m_debounce, &SearchDebounce::queryChanged, this, [this] {
        emit queryChanged();
        searchAgain();
    });
    connect(&SaveNotifications::instance(), &SaveNotifications::didSave, this,
            &SearchSession::searchAgain);
    connect(&LibraryChanges::instance(), &LibraryChanges::changed, this,
            &SearchSession::searchAgain);
    // The first search starts from the event loop, once whoever made this session listens:
    // a search whose worker is done before it is awaited answers at once, and an answer
    // given here, inside the constructor, would reach no one and leave the results blank.
    m_busy = true;
    QMetaObject::invokeMethod(this, &SearchSession::searchAgain, Qt::QueuedConnection);
}

void SearchSession::searchAgain()
{
    const QString query = m_debounce.query();
    setBusy(true);
    m_arriving = false;
    CardSearch::GroupsFound onGroups;
    if (query != m_groupsQuery)
        onGroups = [this, query](const QList<SearchGroup>& groups) { takeArrived(query, groups); };
    auto task = m_search.search(query, this, std::move(onGroups));
    // Called only while this session lives.
    QCoro::connect(std::move(task), this, [this, query](const SearchOutcome& outcome) {
        // A newer search is on its way and will bring its own groups.
        if (outcome.superseded)
            return;
        if (outcome.error) {
            qCWarning(log::store) << "search failed:" << outcome.error->message;
            setBusy(false);
            return;
        }
        m_groupsQuery = query;
        if (outcome.groups != m_groups) {
            m_groups = outcome.groups;
            emit groupsChanged();
        }
        setBusy(false);
    });
}

void SearchSession::takeArrived(const QString& query, const QList<SearchGroup>& groups)
{
    if (!m_arriving) {
        m_arriving = true;
        m_groupsQuery = query;
        m_groups = groups;
        emit groupsChanged();
        return;
    }
    const int first = int(m_groups.size());
    m_groups.append(groups);
    emit groupsAppended(first);
}

void SearchSession::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

} // namespace pinora
