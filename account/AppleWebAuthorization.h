#pragma once

#include "AccountTypes.h"
#include "Result.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace pinora {

// A person's name as Apple hands it over on the first sign-in only.
struct PersonName {
    std::optional<QString> givenName;
    std::optional<QString> familyName;

    friend bool operator==(const PersonName&, const PersonName&) = default;
};

// The JSON of the callback's "user" parameter; only its "name" matters.
namespace AppleUser {
inline constexpr qsizetype maxJSONBytes = 4096;

// Absent when the object has no "name". Anything that is not such an object, or is
// longer than 4,096 bytes, is an invalid response.
Result<std::optional<PersonName>, AuthError> fullName(const QString& json);
} // namespace AppleUser

// One Sign in with Apple attempt in the browser: a fresh raw nonce and state, and the
// authorize URL carrying the state and the nonce's hash. The answer comes back as
// "pinora://auth/apple#state=…&id_token=…[&user=…]" (or "#state=…&error=…"), which
// `result` checks strictly against this attempt.
class AppleWebAuthorization {
public:
    struct Result {
        QString idToken;
        std::optional<PersonName> fullName;

        friend bool operator==(const Result&, const Result&) = default;
    };
    using Parameters = QMap<QString, QString>;

    static inline constexpr qsizetype maxCallbackBytes = 24'576;
    static inline constexpr qsizetype maxIDTokenBytes = 8'192;

    // The built-in authorize endpoint of Apple's authorization server.
    static QUrl defaultAuthorizeEndpoint();

    AppleWebAuthorization(const QString& clientID, const QUrl& redirectURI,
                          const QUrl& authorizeEndpoint = defaultAuthorizeEndpoint());

    const QString& rawNonce() const { return m_rawNonce; }
    const QString& state() const { return m_state; }
    const QUrl& url() const { return m_url; }

    // 32 bytes of the system's secure random generator as 64 lower-case hex digits.
    static QString randomToken();
    // SHA-256 of the UTF-8 bytes, as 64 lower-case hex digits.
    static QString sha256Hex(const QString& text);

    // The fragment's name/value pairs of a well-formed callback URL (raw text, as it
    // reached the program), or an invalid response.
    static pinora::Result<Parameters, AuthError> callbackParameters(const QString& callbackURL);

    // The ID token and name of a callback for this attempt. Apple's two cancellation
    // answers end in the standard cancellation; everything else wrong is an invalid
    // response.
    pinora::Result<Result, SignInError> result(const QString& callbackURL) const;

private:
    QString m_rawNonce;
    QString m_state;
    QUrl m_url;
};

} // namespace pinora
