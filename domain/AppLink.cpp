#include "AppLink.h"

#include "UuidText.h"

#include <QUrlQuery>

namespace pinora {

namespace {

const QString copyHost = QStringLiteral("copy");
const QString idItem = QStringLiteral("id");

// The host exactly as written in "scheme://userinfo@host:port/…", or nothing when the
// text has no authority.
std::optional<QStringView> writtenHost(QStringView text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0 || !text.sliced(colon + 1).startsWith(u"//")) {
        return std::nullopt;
    }
    QStringView authority = text.sliced(colon + 3);
    for (qsizetype i = 0; i < authority.size(); ++i) {
        const QChar c = authority[i];
        if (c == u'/' || c == u'?' || c == u'#') {
            authority.truncate(i);
            break;
        }
    }
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        authority = authority.sliced(at + 1);
    }
    // An IPv6 literal is no "copy" host anyway, so the first colon ends the host.
    const qsizetype portColon = authority.indexOf(u':');
    if (portColon >= 0) {
        authority.truncate(portColon);
    }
    return authority;
}

} // namespace

QUrl AppLink::url() const
{
    QUrl link;
    link.setScheme(scheme);
    link.setHost(copyHost);
    QUrlQuery query;
    query.addQueryItem(idItem, uuidText(id));
    link.setQuery(query);
    return link;
}

QString AppLink::urlText() const
{
    return url().toString(QUrl::FullyEncoded);
}

std::optional<AppLink> AppLink::fromUrl(QStringView urlText)
{
    const QUrl url(urlText.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != scheme || url.host() != copyHost) {
        return std::nullopt;
    }
    // QUrl has lower-cased both by now; the link only counts in the case it was built in.
    if (!urlText.startsWith(scheme + u':') || writtenHost(urlText) != QStringView(copyHost)) {
        return std::nullopt;
    }
    if (!url.hasQuery()) {
        return std::nullopt;
    }
    const QUrlQuery query(url);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name == idItem) {
            const std::optional<QUuid> id = parseUuid(value);
            if (!id) {
                return std::nullopt;
            }
            return AppLink{*id};
        }
    }
    return std::nullopt;
}

} // namespace pinora
