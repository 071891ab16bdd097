#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace pinora {

// The in-app guides; the raw values are the case names.
enum class GuideTopic { widget, keyboard, share, menuBar };

namespace GuideTopics {

constexpr std::array<GuideTopic, 4> all()
{
    return {GuideTopic::widget, GuideTopic::keyboard, GuideTopic::share, GuideTopic::menuBar};
}

QString rawValue(GuideTopic topic);
// Exact match only: "menubar" is no topic.
std::optional<GuideTopic> fromRawValue(QStringView raw);

// "guide.<raw>.title" and "guide.<raw>.summary": keys into the string table.
QString titleKey(GuideTopic topic);
QString summaryKey(GuideTopic topic);

// What the settings window's guides pane lists, in order.
QList<GuideTopic> settingsTopics();

} // namespace GuideTopics
} // namespace pinora
