#pragma once

#include "CardSearchData.h"
#include "Error.h"
#include "ModelConfiguration.h"
#include "SearchResults.h"

#include <QLocale>
#include <QObject>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

namespace pinora {

class ModelContext;

// What one search came to.
struct SearchOutcome {
    QList<SearchGroup> groups;
    // A newer search started before this one finished; `groups` means nothing then.
    bool superseded = false;
    std::optional<Error> error;
};

// Searches the library off the GUI thread. It reads through a connection of its own on
// one background thread, so searches never wait for the GUI's store work nor hold it up,
// and a newer search stops the one still running.
class CardSearch : public QObject {
    Q_OBJECT
public:
    explicit CardSearch(ModelConfiguration configuration, QLocale locale = QLocale::system(),
                        QObject* parent = nullptr);
    ~CardSearch() override;

    // Hands on groups of a search that is still running, the next ones in display order.
    using GroupsFound = std::function<void(const QList<SearchGroup>& groups)>;

    // The groups of every live folder with cards whose title or search text contains
    // `query` (taken as typed; an empty query finds nothing).
    //
    // With `onGroups`, the groups also come as they are found, folder after folder in
    // display order, on this object's thread, while `receiver` lives and as long as no
    // newer search has started. None comes once the search has ended; those that came
    // are the first of the groups it ends with.
    QCoro::Task<SearchOutcome> search(QString query, QObject* receiver = nullptr,
                                      GroupsFound onGroups = {});

    // The same search on the calling thread, through `reader` (a reading context the
    // caller owns on this thread, prepared with CardSearchData::prepareConnection) and
    // the live cards the caller keeps for it. `onGroups` is called on this thread.
    static SearchOutcome searchNow(ModelContext& reader, CardSearchData::LiveCards& live,
                                   const QString& query, const QLocale& locale,
                                   const std::function<bool()>& cancelled = {},
                                   const GroupsFound& onGroups = {});

private:
    struct Worker;

    ModelConfiguration m_configuration;
    QLocale m_locale;
    QThreadPool m_pool;
    std::shared_ptr<Worker> m_worker;
    std::shared_ptr<std::atomic<quint64>> m_generation;
};

} // namespace pinora
