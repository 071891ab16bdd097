/*
 * Runs stored producers on request and shares ownership of providers through one mutex-guarded
 * set, which insertLive fills and removeLive, called directly or by finished(), empties.
 */
#include "PromisedData.h"

#include <mutex>

namespace pinora {
namespace {

struct LiveSet {
    std::mutex lock;
    QHash<const PromisedData*, std::shared_ptr<PromisedData>> providers;
};

LiveSet& live()
{
    static LiveSet set;
    return set;
}

} // namespace

std::shared_ptr<PromisedData> PromisedData::make(QHash<QString, Producer> bytes)
{
    return std::shared_ptr<PromisedData>(new PromisedData(std::move(bytes)));
}

QByteArray PromisedData::provideData(const QString& type)
{
    const auto producer = m_bytes.constFind(type);
    // An empty std::function would throw when called, so it is treated like an unknown type.
    if (producer == m_bytes.cend() || !*producer)
        return {};
    return (*producer)();
}

void PromisedData::finished()
{
    // The set may hold the last reference, so this object can be gone afterwards; touch no member
    // after the call.
    removeLive(this);
}

void PromisedData::insertLive(const std::shared_ptr<PromisedData>& provider)
{
    LiveSet& set = live();
    const std::lock_guard guard(set.lock);
    set.providers.insert(provider.get(), provider);
}

void PromisedData::removeLive(const PromisedData* provider)
{
    // The last reference may be the one in the set: let it go outside the lock.
    std::shared_ptr<PromisedData> released;
    LiveSet& set = live();
    const std::lock_guard guard(set.lock);
    // take() gives a null pointer for a provider that is not in the set, so a second removal does
    // nothing.
    released = set.providers.take(provider);
}

bool PromisedData::isLive(const PromisedData* provider)
{
    LiveSet& set = live();
    const std::lock_guard guard(set.lock);
    return set.providers.contains(provider);
}

qsizetype PromisedData::liveCount()
{
    LiveSet& set = live();
    const std::lock_guard guard(set.lock);
    return set.providers.size();
}

} // namespace pinora
