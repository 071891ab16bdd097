/*
 * Maps guide topics to their raw strings and back, and builds string-table keys from those
 * strings. The switch in rawValue holds the spellings, and both parsing and the keys go through
 * it.
 */
#include "GuideTopic.h"

namespace pinora {

QString GuideTopics::rawValue(GuideTopic topic)
{
    switch (topic) {
    case GuideTopic::widget:
        return QStringLiteral("widget");
    case GuideTopic::keyboard:
        return QStringLiteral("keyboard");
    case GuideTopic::share:
        return QStringLiteral("share");
    case GuideTopic::menuBar:
        return QStringLiteral("menuBar");
    }
    return {};
}

std::optional<GuideTopic> GuideTopics::fromRawValue(QStringView raw)
{
    // Parsing compares with rawValue for each entry of all(), so a topic absent from that array
    // would never be recognised.
    for (GuideTopic topic : all()) {
        if (raw == rawValue(topic))
            return topic;
    }
    return std::nullopt;
}

QString GuideTopics::titleKey(GuideTopic topic)
{
    return QStringLiteral("guide.%1.title").arg(rawValue(topic));
}

QString GuideTopics::summaryKey(GuideTopic topic)
{
    return QStringLiteral("guide.%1.summary").arg(rawValue(topic));
}

QList<GuideTopic> GuideTopics::settingsTopics()
{
    return {GuideTopic::menuBar};
}

} // namespace pinora
