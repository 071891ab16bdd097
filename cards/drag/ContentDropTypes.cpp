/*
 * Decides whether outside content may be dropped and copies it out while the drop is still being
 * delivered. Offered formats are turned into type identifiers and tested for conformance with the
 * accepted types. The snapshot is taken first, during the drop, within limits of size and time;
 * providers are then made from that copy, and those with nothing acceptable are left out. Each
 * remaining provider shares ownership of the copy, so it can be loaded after the drop has
 * returned.
 */
#include "ContentDropTypes.h"

#include "CapturedPasteboardItem.h"
#include "CardDragMimeData.h"
#include "MimeDataProviders.h"
#include "UniformType.h"
#include "X11Targets.h"

#include <QMimeData>

#include <algorithm>

namespace pinora::ContentDropTypes {
namespace {

// Tests conformance rather than equality, so a more specific kind of image or text passes without
// being listed. An identifier that resolves to no type is refused.
bool conformsToAccepted(const QString& typeIdentifier)
{
    const auto type = UniformType::fromIdentifier(typeIdentifier);
    if (!type)
        return false;
    for (const QString& accepted : acceptedTypes()) {
        if (type->conforms(accepted))
            return true;
    }
    return false;
}

bool offersAccepted(const DropItemProvider& provider)
{
    for (const QString& type : provider.inPlaceFileTypes() + provider.registeredTypes()) {
        if (conformsToAccepted(type))
            return true;
    }
    return false;
}

// A provider of the snapshot that keeps the snapshot for as long as it may be loaded.
class SnapshotProvider final : public DropItemProvider {
public:
    SnapshotProvider(std::shared_ptr<DropItemProvider> inner, std::shared_ptr<QMimeData> snapshot)
        : m_inner(std::move(inner)), m_snapshot(std::move(snapshot))
    {
    }

    QStringList inPlaceFileTypes() const override { return m_inner->inPlaceFileTypes(); }
    QCoro::Task<std::optional<File>> loadInPlaceFile(const QString& uti) override
    {
        return m_inner->loadInPlaceFile(uti);
    }
    QStringList registeredTypes() const override { return m_inner->registeredTypes(); }
    QCoro::Task<std::optional<QByteArray>> loadData(const QString& uti) override
    {
        return m_inner->loadData(uti);
    }

private:
    std::shared_ptr<DropItemProvider> m_inner;
    // Not read here. It keeps alive the data that the inner provider was built from, since
    // fromMimeData() receives only a bare pointer.
    std::shared_ptr<QMimeData> m_snapshot;
};

} // namespace

const QStringList& acceptedTypes()
{
    // Built on the first call and kept, so whether the colour type is in the list is settled once
    // for the life of the process.
    static const QStringList types = [] {
        QStringList list{TypeId::image, TypeId::fileUrl, TypeId::url, TypeId::text};
        if (UniformType::fromIdentifier(TypeId::cocoaColor))
            list.append(TypeId::cocoaColor);
        return list;
    }();
    return types;
}

bool accepts(const QStringList& formats)
{
    for (const QString& format : formats) {
        const auto type = X11Targets::typeForTarget(format);
        if (type && conformsToAccepted(*type))
            return true;
    }
    return false;
}

bool carriesCard(const QMimeData* mimeData)
{
    return CardDragMimeData::cardReference(mimeData).has_value();
}

std::shared_ptr<QMimeData> snapshot(const QMimeData& mimeData, const ReadLimits& limits)
{
    X11Targets::BestTargets best;
    for (const QString& format : mimeData.formats()) {
        if (const auto type = X11Targets::typeForTarget(format))
            best.offer(*type, format);
    }
    auto copy = std::make_shared<QMimeData>();
    qint64 left = limits.itemBudget;
    // Qt reads each target whole and waits for it on this thread, so the limits can only
    // leave out what comes after: a type over its limit is dropped, and once the budget is
    // spent or the deadline has passed the rest are not asked for.
    for (const QString& type : CapturedPasteboardItem::readingOrder(best.types)) {
        if (left <= 0 || limits.deadline.hasExpired())
            break;
        const QString format = best.targetByType.value(type);
        const QByteArray bytes = mimeData.data(format);
        // Were 10 MB left and the representation limit higher, a 6 MB type would be kept and leave
        // 4 MB; a 5 MB one after it is skipped without being charged, and a 3 MB one after that
        // still fits.
        if (bytes.size() > std::min(limits.representationLimit, left))
            continue;
        left -= bytes.size();
        // The bytes go in under the source's own format name, so the copy's formats map to types
        // just as the drop's did.
        copy->setData(format, bytes);
    }
    return copy;
}

DropItemProviders acceptedProviders(std::shared_ptr<QMimeData> snapshot)
{
    DropItemProviders accepted;
    for (auto& provider : MimeDataProviders::fromMimeData(snapshot.get())) {
        if (offersAccepted(*provider))
            accepted.append(std::make_shared<SnapshotProvider>(std::move(provider), snapshot));
    }
    return accepted;
}

} // namespace pinora::ContentDropTypes
