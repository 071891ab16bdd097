/*
 * Finds, reads and checks the settings the account features depend on. The path comes from the
 * environment or from the program's own directory; fromFile reads a bounded number of bytes there
 * and hands them to fromJson, which insists on a usable endpoint and a non-empty API key. fromJson
 * keeps the decoding error for its caller, while fromFile reduces a failure to nothing.
 */
#include "IdentityOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>

namespace pinora {

namespace {

bool isUsableEndpoint(const QUrl& url)
{
    // The client appends its request paths to this URL, so a query or fragment has no place in it.
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // An IPv4 or IPv6 loopback literal passes, but the name localhost does not: QHostAddress
    // parses literals and looks nothing up.
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

} // namespace

QString IdentityOptions::defaultPath()
{
    const QString override = qEnvironmentVariable("PINORA_IDENTITY_OPTIONS");
    if (!override.isEmpty())
        return override;
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
}

json::Decoded<IdentityOptions> IdentityOptions::fromJson(const QByteArray& bytes)
{
    return json::decode([&] {
        const json::Object object(json::parse(bytes), QString());
        IdentityOptions options;
        // StrictMode makes a malformed address invalid instead of letting QUrl repair it.
        options.endpoint = QUrl(object.string(QStringLiteral("endpoint")), QUrl::StrictMode);
        if (!isUsableEndpoint(options.endpoint))
            json::fail(json::DecodeError::Kind::dataCorrupted,
                       object.path(QStringLiteral("endpoint")),
                       QStringLiteral("not an https address"));
        options.apiKey = object.string(QStringLiteral("apiKey"));
        if (options.apiKey.isEmpty())
            json::fail(json::DecodeError::Kind::dataCorrupted,
                       object.path(QStringLiteral("apiKey")), QStringLiteral("empty"));
        options.googleClientID = object.optionalString(QStringLiteral("googleClientID"));
        options.googleClientSecret = object.optionalString(QStringLiteral("googleClientSecret"));
        options.appleWebClientID = object.optionalString(QStringLiteral("appleWebClientID"));
        options.appleWebRedirectURI = object.optionalString(QStringLiteral("appleWebRedirectURI"));
        return options;
    });
}

std::optional<IdentityOptions> IdentityOptions::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the limit is requested to tell an oversized file from one that just fits:
    // 65,536 bytes pass, 65,537 are refused.
    const QByteArray bytes = file.read(maxFileBytes + 1);
    if (bytes.size() > maxFileBytes)
        return std::nullopt;
    auto options = fromJson(bytes);
    if (!options)
        return std::nullopt;
    return *options;
}

} // namespace pinora
