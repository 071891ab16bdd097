/*
 * Builds the browser request for one Sign in with Apple attempt and checks the callback that
 * answers it. The constructor draws the nonce and state and puts them into the authorize URL, the
 * nonce only as its hash. Later, result has callbackParameters split and decode the raw callback
 * text, compares the state with this attempt's, and then reads either the error or the ID token
 * and optional name. The same object must therefore be kept from opening the URL until its
 * callback arrives.
 */
#include "AppleWebAuthorization.h"

#include "StrictJson.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cctype>

namespace pinora {

namespace {

const QString callbackPrefix = QStringLiteral("pinora://auth/apple#");
const QStringList acceptedNames{QStringLiteral("state"), QStringLiteral("id_token"),
                                QStringLiteral("user"), QStringLiteral("error")};
const QStringList cancellationErrors{QStringLiteral("user_cancelled_authorize"),
                                     QStringLiteral("access_denied")};

// A query value as URL components encode one: everything outside the unreserved set and
// the few delimiters a query may carry as they are; "&", "=", "+" and "#" always encoded,
// so no value can be taken for another item.
QByteArray encodedQueryValue(const QString& value)
{
    // For example, "a&b=c d" becomes "a%26b%3Dc%20d", while "/" and ":" stay readable.
    return QUrl::toPercentEncoding(value, "/:?@");
}

// Only the characters RFC 3986 allows in a fragment: a second "#", a blank or any raw
// non-ASCII character makes the URL unsplittable.
bool isFragmentText(const QString& fragment)
{
    static const QByteArray allowed = "-._~!$&'()*+,;=:@/?%";
    return std::all_of(fragment.cbegin(), fragment.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        // The ASCII test comes first because the casts to one byte would turn a wider character
        // into an unrelated one. A "%" passes here; whether a proper escape follows is checked by
        // percentDecoded.
        return u < 0x80 && (std::isalnum(static_cast<unsigned char>(u)) ||
                            allowed.contains(static_cast<char>(u)));
    });
}

// Percent-decoding that refuses broken escapes and bytes that are no UTF-8, where Qt's
// own decoder would pass them on. A "+" stays a plus sign.
std::optional<QString> percentDecoded(const QString& encoded)
{
    const QByteArray bytes = encoded.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != '%') {
            out.append(bytes.at(i));
            continue;
        }
        // Two digits must follow the percent sign. For "%4" the size is 2 and 0 + 2 >= 2 refuses
        // it; for "%41" the size is 3 and the escape gives "A".
        if (i + 2 >= bytes.size())
            return std::nullopt;
        bool ok = false;
        const int byte = bytes.mid(i + 1, 2).toInt(&ok, 16);
        // toInt alone is too lenient: it skips leading blanks and takes a sign, so "%+5" would
        // pass as 5. Both characters are therefore tested as hex digits too.
        if (!ok || !std::isxdigit(static_cast<unsigned char>(bytes.at(i + 1))) ||
            !std::isxdigit(static_cast<unsigned char>(bytes.at(i + 2))))
            return std::nullopt;
        out.append(static_cast<char>(byte));
        // Skips the two digits; the loop's own step moves past the percent sign.
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error instead of input to be continued
    // later, so a lone "%C3" is refused.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(out);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

Result<std::optional<PersonName>, AuthError> AppleUser::fullName(const QString& json)
{
    const QByteArray bytes = json.toUtf8();
    // The limit counts UTF-8 bytes, not characters, and is applied before the parser sees the
    // text.
    if (bytes.size() > maxJSONBytes)
        return AuthError::invalidResponse();
    auto decoded = json::decode([&] {
        const json::Object user(json::parse(bytes), QString());
        const std::optional<QJsonValue> name = user.optional(QStringLiteral("name"));
        // A missing name is a success without a value, which result treats differently from a
        // failure.
        if (!name)
            return std::optional<PersonName>();
        const json::Object fields(*name, user.path(QStringLiteral("name")));
        return std::optional<PersonName>(PersonName{
            fields.optionalString(QStringLiteral("firstName")),
            fields.optionalString(QStringLiteral("lastName")),
        });
    });
    // The reason for the decoding failure is dropped; callers learn only that the response was
    // invalid.
    if (!decoded)
        return AuthError::invalidResponse();
    return *decoded;
}

QUrl AppleWebAuthorization::defaultAuthorizeEndpoint()
{
    return QUrl(QStringLiteral(PINORA_APPLE_AUTHORIZE_URL));
}

AppleWebAuthorization::AppleWebAuthorization(const QString& clientID, const QUrl& redirectURI,
                                             const QUrl& authorizeEndpoint)
    : m_rawNonce(randomToken()), m_state(randomToken())
{
    // The raw nonce stays in m_rawNonce and only its hash leaves with the URL, whereas the state
    // is sent as it is, to be compared when it comes back.
    const std::array<std::pair<const char*, QString>, 7> items{{
        {"client_id", clientID},
        {"redirect_uri", redirectURI.toString(QUrl::FullyEncoded)},
        {"response_type", QStringLiteral("code id_token")},
        {"response_mode", QStringLiteral("form_post")},
        {"scope", QStringLiteral("name email")},
        {"state", m_state},
        {"nonce", sha256Hex(m_rawNonce)},
    }};
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += QByteArray(name) + '=' + encodedQueryValue(value);
    }
    m_url = authorizeEndpoint;
    // After encoding, the query is pure ASCII, so Latin-1 loses nothing. StrictMode makes QUrl
    // take the escapes as written. A query already on the endpoint is replaced.
    m_url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
}

QString AppleWebAuthorization::randomToken()
{
    // The system generator reads the kernel's random source and has no failure to report.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()),
                           static_cast<qsizetype>(sizeof(words)));
    return QString::fromLatin1(bytes.toHex());
}

QString AppleWebAuthorization::sha256Hex(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

Result<AppleWebAuthorization::Parameters, AuthError>
AppleWebAuthorization::callbackParameters(const QString& callbackURL)
{
    if (callbackURL.toUtf8().size() > maxCallbackBytes)
        return AuthError::invalidResponse();
    // Scheme, host and path exactly, then the fragment: anything between them (a user,
    // a password, a port, another path, a query) breaks the prefix.
    if (!callbackURL.startsWith(callbackPrefix) || !QUrl(callbackURL, QUrl::StrictMode).isValid())
        return AuthError::invalidResponse();
    const QString fragment = callbackURL.mid(callbackPrefix.size());
    if (!isFragmentText(fragment))
        return AuthError::invalidResponse();
    Parameters parameters;
    // An empty fragment is well formed here and gives an empty map; result is what turns it down.
    if (fragment.isEmpty())
        return parameters;
    // Splitting comes before decoding, so a "%26" inside a value stays part of that value. A
    // doubled or trailing "&" leaves an empty item, which has no "=" and fails the callback.
    for (const QString& item : fragment.split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals < 0)
            return AuthError::invalidResponse();
        // Only the first "=" separates: "user=a=b" gives the name "user" and the value "a=b".
        const std::optional<QString> name = percentDecoded(item.left(equals));
        const std::optional<QString> value = percentDecoded(item.mid(equals + 1));
        // Names are compared after decoding, so "%73tate" is "state" too. A repeated name fails
        // the callback, so neither value silently wins over the other.
        if (!name || !value || !acceptedNames.contains(*name) || parameters.contains(*name))
            return AuthError::invalidResponse();
        parameters.insert(*name, *value);
    }
    return parameters;
}

Result<AppleWebAuthorization::Result, SignInError>
AppleWebAuthorization::result(const QString& callbackURL) const
{
    const auto parsed = callbackParameters(callbackURL);
    if (!parsed)
        return SignInError(parsed.error());
    const Parameters& parameters = *parsed;
    const auto invalid = [] { return SignInError(AuthError::invalidResponse()); };
    // The state is checked before anything else is read, so an error or cancellation also counts
    // only when it belongs to this attempt.
    if (parameters.isEmpty() || parameters.value(QStringLiteral("state")) != m_state ||
        !parameters.contains(QStringLiteral("state")))
        return invalid();
    if (parameters.contains(QStringLiteral("error"))) {
        // An answer is either an error or a token. A mixture is refused even when the error is one
        // of the cancellations.
        if (parameters.contains(QStringLiteral("id_token")) ||
            parameters.contains(QStringLiteral("user")))
            return invalid();
        if (cancellationErrors.contains(parameters.value(QStringLiteral("error"))))
            return SignInError::cancelled();
        return invalid();
    }
    const QString idToken = parameters.value(QStringLiteral("id_token"));
    const qsizetype tokenBytes = idToken.toUtf8().size();
    // A missing token reads as an empty string, so the zero test covers both cases.
    if (tokenBytes == 0 || tokenBytes > maxIDTokenBytes)
        return invalid();
    // Inside this member function Result means the class's own struct, while in the return type
    // above the bare name is the template from the namespace.
    Result out{idToken, std::nullopt};
    if (parameters.contains(QStringLiteral("user"))) {
        // A malformed name fails the whole attempt although the token was accepted. An object
        // without "name" succeeds and leaves fullName absent.
        const auto name = AppleUser::fullName(parameters.value(QStringLiteral("user")));
        if (!name)
            return SignInError(name.error());
        out.fullName = *name;
    }
    return out;
}

} // namespace pinora
