#pragma once

#include "HttpTypes.h"

#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

// Pre-signed blob addresses come from the server and are fetched without our token;
// they are still kept to what a storage service hands out, so a bad answer cannot
// point the client at local files or other schemes.
namespace pinora::BlobURL {

// Whether plain http to a loopback host passes as well. Off in every normal run, so a
// lying server cannot send blob bytes unencrypted to whatever listens on this machine;
// only a program talking to the fake backend of the tests turns it on.
void setLoopbackHTTPAllowed(bool allowed);
bool isLoopbackHTTPAllowed();

// The URL of an https address, or of an http address on a loopback host while that is
// allowed; nothing for any other text.
std::optional<QUrl> checked(const QString& text);

// The same check with the loopback allowance given rather than taken from the switch.
std::optional<QUrl> checked(const QString& text, bool allowLoopbackHTTP);

// PUT, POST or GET.
bool isAllowedMethod(const QString& method);

// The upload ticket's header fields as they may be sent. Nothing when a name is not a
// plain token or a value holds a control character, either of which could split the
// request. "Host", "Content-Length" and "Authorization" are never the ticket's to set:
// they are left out, and the request's own are sent.
std::optional<http::HeaderList> uploadHeaders(const QMap<QString, QString>& fields);

} // namespace pinora::BlobURL
