#include "BlobURL.h"

#include <QHostAddress>

namespace pinora::BlobURL {

namespace {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

std::optional<QUrl> checked(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return url;
    return std::nullopt;
}

bool isAllowedMethod(const QString& method)
{
    return method == QLatin1String("PUT") || method == QLatin1String("POST") ||
           method == QLatin1String("GET");
}

} // namespace pinora::BlobURL
