#pragma once

#include "ClipCard.h"
#include "FetchDescriptor.h"
#include "SmartFolder.h"

#include <QList>
#include <QUuid>

#include <memory>

namespace pinora {

// What a card grid shows: the cards of one folder, or of a smart folder.
class CardScope {
public:
    enum class Kind { folder, smart };

    static CardScope folder(const QUuid& id) { return CardScope(Kind::folder, id, {}); }
    static CardScope smart(SmartFolder folder) { return CardScope(Kind::smart, {}, folder); }

    Kind kind() const { return m_kind; }
    // The folder's id; null for a smart scope.
    QUuid folderID() const { return m_folderID; }
    // The smart folder; meaningful for a smart scope only.
    SmartFolder smartFolder() const { return m_smart; }

    friend bool operator==(const CardScope& a, const CardScope& b)
    {
        return a.m_kind == b.m_kind &&
               (a.m_kind == Kind::folder ? a.m_folderID == b.m_folderID : a.m_smart == b.m_smart);
    }

    // The two store queries of a scope. Both leave soft-deleted cards out; one that has
    // nothing to find matches nothing and has no order.
    struct Queries {
        FetchDescriptor<ClipCard> primary;
        FetchDescriptor<ClipCard> recentlyUsed;
    };
    static Queries queries(const CardScope& scope);

    // The cards of a smart folder in display order, from the results of its two queries:
    // each card once (its first appearance wins), then ordered as the folder orders them.
    static QList<std::shared_ptr<ClipCard>>
    smartOrdered(SmartFolder folder, const QList<std::shared_ptr<ClipCard>>& primary,
                 const QList<std::shared_ptr<ClipCard>>& recentlyUsed);

private:
    CardScope(Kind kind, const QUuid& folderID, SmartFolder smart)
        : m_kind(kind), m_folderID(folderID), m_smart(smart)
    {
    }

    Kind m_kind;
    QUuid m_folderID;
    SmartFolder m_smart = SmartFolder::recents;
};

// The case number first, then the folder's id or the smart folder's raw value.
size_t qHash(const CardScope& scope, size_t seed = 0);

} // namespace pinora
