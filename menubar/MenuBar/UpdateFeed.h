#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace pinora {

// Our update feed: one small JSON object {"version": "1.4.0", "build": 212,
// "notes": "https://…"} that names the newest release and the page that describes it.
// Nothing is ever downloaded or run from it; the page is only opened in the browser.
struct UpdateFeed {
    // The most bytes a feed may have.
    static constexpr qint64 sizeLimit = 64 * 1024;

    QString version;
    qint64 build = 0;
    QUrl notes;

    // None for anything but an object with a dotted numeric version ("1", "1.4", "1.4.0"),
    // a non-negative integer build and an https release page.
    static std::optional<UpdateFeed> parse(const QByteArray& json);

    // The numeric parts of a dotted version; none when it is not one.
    static std::optional<QList<int>> versionParts(const QString& version);
    // Whether version/build `a` comes after `b`: versions part by part (missing parts count
    // as 0, so "1.4" equals "1.4.0"), then builds. A version that does not parse is
    // never newer.
    static bool isNewer(const QString& aVersion, qint64 aBuild, const QString& bVersion,
                        qint64 bBuild);
};

} // namespace pinora
