/*
 * Decides which server-given addresses, methods and header fields may be used for a blob transfer.
 * The checks refuse a bad value instead of repairing it. Their only shared state is the loopback
 * switch, which the one-argument checked() reads at each call.
 */
#include "BlobURL.h"

#include <QHostAddress>

#include <algorithm>
#include <atomic>

namespace pinora::BlobURL {

namespace {

// Atomic, so the switch can be read on one thread while another sets it.
std::atomic<bool> loopbackHTTPAllowed{false};

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isTokenCharacter(QChar c)
{
    static const QLatin1String separators("()<>@,;:\\\"/[]?={}");
    return c.unicode() > 0x20 && c.unicode() < 0x7f && !separators.contains(c);
}

bool isFieldValueCharacter(QChar c)
{
    // Carriage return (0x0D) and line feed (0x0A) fall below 0x20 and are refused; characters
    // beyond ASCII pass and go out as UTF-8.
    return c == QLatin1Char('\t') || (c.unicode() >= 0x20 && c.unicode() != 0x7f);
}

bool isRequestsOwnField(const QString& name)
{
    for (const char* own : {"Host", "Content-Length", "Authorization"}) {
        if (name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

void setLoopbackHTTPAllowed(bool allowed)
{
    loopbackHTTPAllowed.store(allowed);
}

bool isLoopbackHTTPAllowed()
{
    return loopbackHTTPAllowed.load();
}

std::optional<QUrl> checked(const QString& text)
{
    return checked(text, isLoopbackHTTPAllowed());
}

std::optional<QUrl> checked(const QString& text, bool allowLoopbackHTTP)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (allowLoopbackHTTP && scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return url;
    return std::nullopt;
}

bool isAllowedMethod(const QString& method)
{
    // The comparison is case-sensitive, so "put" is refused.
    return method == QLatin1String("PUT") || method == QLatin1String("POST") ||
           method == QLatin1String("GET");
}

std::optional<http::HeaderList> uploadHeaders(const QMap<QString, QString>& fields)
{
    http::HeaderList out;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const QString& name = it.key();
        const QString& value = it.value();
        // One bad field rejects the whole ticket. This runs before the reserved names are dropped,
        // so a malformed "Host" value fails too.
        if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isTokenCharacter) ||
            !std::all_of(value.begin(), value.end(), isFieldValueCharacter))
            return std::nullopt;
        if (!isRequestsOwnField(name))
            out.append({name.toUtf8(), value.toUtf8()});
    }
    return out;
}

} // namespace pinora::BlobURL
