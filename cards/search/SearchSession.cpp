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
    searchAgain();
}

void SearchSession::searchAgain()
{
    setBusy(true);
    auto task = m_search.search(m_debounce.query());
    // Called only while this session lives.
    QCoro::connect(std::move(task), this, [this](const SearchOutcome& outcome) {
        // A newer search is on its way and will bring its own groups.
        if (outcome.superseded)
            return;
        setBusy(false);
        if (outcome.error) {
            qCWarning(log::store) << "search failed:" << outcome.error->message;
            return;
        }
        if (outcome.groups != m_groups) {
            m_groups = outcome.groups;
            emit groupsChanged();
        }
    });
}

void SearchSession::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

} // namespace pinora
