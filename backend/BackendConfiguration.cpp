#include "BackendConfiguration.h"

#include "BlobURL.h"
#include "DefaultsSuite.h"
#include "DefaultsSuites.h"
#include "UuidText.h"

#include <QUuid>

#ifndef PINORA_BACKEND_BASE_URL
#define PINORA_BACKEND_BASE_URL "https://api.pinora.app"
#endif

namespace pinora::BackendConfiguration {

std::optional<QUrl> parseBaseURL(const QString& text)
{
    // https anywhere, http only on loopback: the base URL is the build's own setting or the
    // tester's environment, never something a server handed out.
    auto url = BlobURL::checked(text, true);
    if (!url || url->hasQuery() || url->hasFragment())
        return std::nullopt;
    QString path = url->path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url->setPath(path);
    return url;
}

QUrl baseURL()
{
    static const QUrl url = [] {
        const QByteArray override = qgetenv("PINORA_BACKEND_URL");
        const QString text = override.isEmpty() ? QStringLiteral(PINORA_BACKEND_BASE_URL)
                                                : QString::fromUtf8(override);
        auto parsed = parseBaseURL(text);
        if (!parsed)
            qFatal("The backend base URL is not a usable https URL");
        return *parsed;
    }();
    return url;
}

namespace {

// An empty stored identifier would send every request with an empty device header;
// it is treated like a missing one.
std::optional<QString> storedID(DefaultsSuite& suite)
{
    auto value = suite.string(deviceIDKey);
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

QString deviceID(DefaultsSuite& appGroup, DefaultsSuite& standard)
{
    if (auto shared = storedID(appGroup))
        return *shared;
    // The backend knows devices by this prefix, which it set for the phone app.
    const QString id =
        storedID(standard).value_or(QStringLiteral("ios-") + uuidText(QUuid::createUuid()));
    appGroup.setString(deviceIDKey, id);
    standard.setString(deviceIDKey, id);
    return id;
}

QString deviceID()
{
    return deviceID(DefaultsSuites::appGroup(), DefaultsSuites::standard());
}

} // namespace pinora::BackendConfiguration
