/*
 * Splits an incoming URL by hand into scheme and host, and uses them to route and log it. handle()
 * offers the raw URL to the sign-in handler first, then drops the auth callback, then tries the
 * deep-link handler. An unset handler counts as a refusal, so the URL moves on to the next step.
 */
#include "IncomingLinks.h"

#include "Log.h"

namespace pinora::IncomingLinks {

namespace {

bool isSchemeChar(QChar c, bool first)
{
    // Tested first because isLetter() also accepts letters outside ASCII, such as é.
    if (c.unicode() >= 0x80)
        return false;
    if (c.isLetter())
        return true;
    return !first && (c.isDigit() || c == u'+' || c == u'-' || c == u'.');
}

// The host is outside text: keep it printable ASCII in the log line.
QString printable(const QString& text)
{
    QString out;
    for (QChar c : text) {
        // The percent sign is escaped too, so a % in the output always begins an escape: é
        // (U+00E9) becomes %E9.
        if (c.unicode() > 0x20 && c.unicode() < 0x7f && c != u'%')
            out += c;
        else
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

} // namespace

Parts parts(const QString& url)
{
    Parts p;
    qsizetype rest = 0;
    const qsizetype colon = url.indexOf(u':');
    // A colon at index 0 or after an invalid character gives no scheme, and rest stays 0, so
    // "//host" still yields its host.
    if (colon > 0) {
        bool valid = true;
        for (qsizetype i = 0; i < colon && valid; ++i)
            valid = isSchemeChar(url.at(i), i == 0);
        if (valid) {
            p.scheme = url.left(colon);
            rest = colon + 1;
        }
    }
    if (url.mid(rest, 2) != QLatin1String("//"))
        return p;
    rest += 2;
    qsizetype end = rest;
    while (end < url.size() && url.at(end) != u'/' && url.at(end) != u'?' && url.at(end) != u'#')
        ++end;
    QString authority = url.mid(rest, end - rest);
    // user info and port are not part of the host
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
        authority = authority.mid(at + 1);
    // A bracketed IPv6 address has colons of its own, so it is cut after the bracket: "[::1]:80"
    // gives "[::1]", while "host:80" gives "host".
    if (!authority.startsWith(u'[')) {
        if (const qsizetype port = authority.lastIndexOf(u':'); port >= 0)
            authority = authority.left(port);
    } else if (const qsizetype close = authority.indexOf(u']'); close >= 0) {
        authority = authority.left(close + 1);
    }
    p.host = authority;
    return p;
}

QString summary(const QString& url)
{
    const Parts p = parts(url);
    return (p.scheme.isEmpty() ? QStringLiteral("-") : p.scheme) + QStringLiteral("://") +
           printable(p.host);
}

Outcome handle(const QString& url, const Handlers& handlers)
{
    if (handlers.signIn && handlers.signIn(url))
        return Outcome::signIn;
    const Parts p = parts(url);
    if (p.scheme == QLatin1String("pinora") && p.host == QLatin1String("auth"))
        return Outcome::ignoredAuthCallback;
    const bool queued = handlers.deepLinks && handlers.deepLinks(url);
    qCInfo(log::deeplink(), "incoming link %s (onOpenURL): %s",
           queued ? "queued" : "skipped: no matching action", qUtf8Printable(summary(url)));
    return queued ? Outcome::queued : Outcome::skipped;
}

} // namespace pinora::IncomingLinks
