/*
 * Converts one placed widget's settings to and from its JSON record, and loads, saves and removes
 * those records through WidgetInstallation. Reading is lenient: a bad member falls back by itself
 * and does not reject the record. Members not recognised are carried in otherMembers from reading
 * to writing, so a load followed by a save keeps them.
 */
#include "WidgetInstanceSettings.h"

#include "UuidText.h"
#include "WidgetInstallation.h"
#include "WidgetRefresh.h"

#include <QJsonValue>

#include <algorithm>

namespace pinora {

namespace {

const QString familyKey = QStringLiteral("family");
const QString folderKey = QStringLiteral("folderID");
const QString xKey = QStringLiteral("x");
const QString yKey = QStringLiteral("y");
const QString widthKey = QStringLiteral("width");
const QString heightKey = QStringLiteral("height");
const QString kindKey = QStringLiteral("kind");

// Coordinates past any screen are a damaged record, not a place.
constexpr int coordinateLimit = 100'000;

// Takes numbers only, so a coordinate stored as text counts as missing. The range is checked
// before the cast, and fractions are cut off: 40.7 becomes 40.
std::optional<int> coordinate(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < -coordinateLimit || number > coordinateLimit)
        return std::nullopt;
    return int(number);
}

} // namespace

WidgetInstanceSettings WidgetInstanceSettings::make(WidgetFamily family)
{
    WidgetInstanceSettings settings;
    settings.id = QUuid::createUuid();
    settings.family = family;
    return settings;
}

QJsonObject WidgetInstanceSettings::toJson() const
{
    const QSize size = WidgetLayout::windowSize(family);
    // Starts from the unrecognised members, so that the known ones inserted next win over any of
    // the same name. The kind is not set here; save() passes it along with the id.
    QJsonObject object = otherMembers;
    object.insert(familyKey, WidgetLayout::rawValue(family));
    object.insert(widthKey, size.width());
    object.insert(heightKey, size.height());
    if (pinnedFolderID)
        object.insert(folderKey, uuidText(*pinnedFolderID));
    if (position) {
        object.insert(xKey, position->x());
        object.insert(yKey, position->y());
    }
    return object;
}

WidgetInstanceSettings WidgetInstanceSettings::fromJson(const QUuid& id, const QJsonObject& record)
{
    WidgetInstanceSettings settings;
    settings.id = id;
    settings.family =
        WidgetLayout::familyFromRawValue(record.value(familyKey).toString()).value_or(WidgetFamily::small);
    const std::optional<QUuid> folder = parseUuid(record.value(folderKey).toString());
    // A null identifier is how the automatic choice is expressed elsewhere, so it is read as no
    // pin.
    if (folder && !folder->isNull())
        settings.pinnedFolderID = folder;
    const std::optional<int> x = coordinate(record.value(xKey));
    const std::optional<int> y = coordinate(record.value(yKey));
    // Half a position is no position: a record with a good x and a bad y leaves it unset.
    if (x && y)
        settings.position = QPoint(*x, *y);
    // Known members must be removed here. A folderID left behind would be written again by
    // toJson() after the user had cleared the pin. Width and height are dropped without being
    // read, since the family determines them.
    settings.otherMembers = record;
    for (const QString& known : {kindKey, familyKey, folderKey, xKey, yKey, widthKey, heightKey})
        settings.otherMembers.remove(known);
    return settings;
}

Result<QList<WidgetInstanceSettings>> WidgetInstanceSettings::loadAll()
{
    const Result<QList<WidgetInstallation::Instance>> instances = WidgetInstallation::instances();
    if (!instances)
        return instances.error();
    QList<WidgetInstanceSettings> all;
    for (const WidgetInstallation::Instance& instance : *instances) {
        if (instance.kind != WidgetRefresh::kind)
            continue;
        // An instance without a readable record is left out; only a failed listing makes the whole
        // load fail.
        if (const std::optional<QJsonObject> record = WidgetInstallation::record(instance.id))
            all.append(fromJson(instance.id, *record));
    }
    // The directory lists in no set order; placing the widgets in a stable one keeps their
    // stacking the same from one start to the next.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return uuidText(a.id) < uuidText(b.id);
    });
    return all;
}

Status WidgetInstanceSettings::save() const
{
    return WidgetInstallation::recordInstance({id, WidgetRefresh::kind}, toJson());
}

Status WidgetInstanceSettings::remove() const
{
    return WidgetInstallation::removeInstance(id);
}

} // namespace pinora
