/*
 * Validates an update feed and orders releases by version, then build. parse() returns a feed only
 * when every field passes, and uses versionParts() to vet the version, so isNewer() can split that
 * same text again without failing on the feed's side.
 */
#include "UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace pinora {

std::optional<QList<int>> UpdateFeed::versionParts(const QString& version)
{
    // One to four parts of at most six digits each, so every part fits an int; 999999 is the
    // largest.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,6}){0,3}$"));
    if (!pattern.match(version).hasMatch())
        return std::nullopt;
    QList<int> parts;
    for (const QString& piece : version.split(QLatin1Char('.')))
        parts << piece.toInt();
    return parts;
}

bool UpdateFeed::isNewer(const QString& aVersion, qint64 aBuild, const QString& bVersion,
                         qint64 bBuild)
{
    const auto a = versionParts(aVersion);
    const auto b = versionParts(bVersion);
    // An unreadable version on either side gives false, so a malformed current version never
    // reports an update.
    if (!a || !b)
        return false;
    // Parts compare as numbers, so "1.10" comes after "1.9". Against "1.4.1", "1.4" is padded to
    // 1, 4, 0 and loses at the third part. Builds matter only when all parts are equal.
    for (qsizetype i = 0; i < std::max(a->size(), b->size()); ++i) {
        const int x = a->value(i, 0);
        const int y = b->value(i, 0);
        if (x != y)
            return x > y;
    }
    return aBuild > bBuild;
}

std::optional<UpdateFeed> UpdateFeed::parse(const QByteArray& json)
{
    if (json.size() > sizeLimit)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    const QJsonValue build = object.value(QStringLiteral("build"));
    const QJsonValue notes = object.value(QStringLiteral("notes"));
    if (!version.isString() || !versionParts(version.toString()))
        return std::nullopt;
    // JSON numbers are doubles: a build must be a whole number a 64-bit integer holds
    // exactly.
    if (!build.isDouble())
        return std::nullopt;
    const double number = build.toDouble();
    // Accepts whole numbers from 0 to 2147483647; 212 passes, while 212.5 fails the floor test.
    // The range check comes before the conversion to an integer.
    if (number < 0 || number > double(std::numeric_limits<qint32>::max()) ||
        std::floor(number) != number)
        return std::nullopt;
    if (!notes.isString())
        return std::nullopt;
    // Strict mode refuses malformed addresses instead of repairing them.
    const QUrl page(notes.toString(), QUrl::StrictMode);
    if (!page.isValid() || page.scheme() != QLatin1String("https") || page.host().isEmpty())
        return std::nullopt;
    return UpdateFeed{version.toString(), qint64(number), page};
}

} // namespace pinora
