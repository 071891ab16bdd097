#pragma once

#include <QString>

#include <functional>

namespace pinora {

// Where a URL opened in the program goes: to the Google-account sign-in flow when it is
// that flow's redirect, nowhere when it is the web sign-in callback ("pinora://auth…"),
// else to the deep-link router, with one "deeplink" log line that names only the outcome,
// the scheme and the host, never the path or query (a card link's id stays out of logs).
namespace IncomingLinks {

struct Handlers {
    // True when the sign-in flow took the URL. Sign-in plugs in here; none: never.
    std::function<bool(const QString& url)> signIn;
    // True when the router queued the URL for the home screen. The deep-link router plugs
    // in here; none: nothing is queued.
    std::function<bool(const QString& url)> deepLinks;
};

enum class Outcome { signIn, ignoredAuthCallback, queued, skipped };

// The scheme and host as received, compared case-sensitively ("" when absent).
struct Parts {
    QString scheme;
    QString host;
};
Parts parts(const QString& url);

// "<scheme or ->://<host>", with anything unprintable in the host escaped.
QString summary(const QString& url);

// Routes one URL as it was received (not normalised). GUI thread.
Outcome handle(const QString& url, const Handlers& handlers);

} // namespace IncomingLinks
} // namespace pinora
