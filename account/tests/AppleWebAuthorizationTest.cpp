/*
 * Checks one Apple web sign-in attempt as plain text going out and coming back, with no browser or
 * server involved. An AppleWebAuthorization draws its own state and raw nonce; the first tests
 * look at the authorize URL that carries the state and the hash of the nonce. The next ones feed
 * links to callbackParameters, which splits and decodes the fragment. The fixture tests then go
 * through result, which also needs the state of the same attempt, so a callback must be built from
 * the object that judges it. The last tests read the user JSON for a name.
 */
#include "AppleWebAuthorization.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Goes out as redirect_uri only; the callbacks in these tests arrive on the pinora scheme instead.
const QUrl redirect(QStringLiteral("https://pinora.app/auth/apple/callback"));
const QUrl endpoint(QStringLiteral("https://appleid.example/auth/authorize"));

// Two calls give two different attempts, each with its own state and raw nonce, so a test must
// keep the object whose values it compares.
AppleWebAuthorization makeAuthorization()
{
    return AppleWebAuthorization(QStringLiteral("app.pinora.web"), redirect, endpoint);
}

bool isLowerHex64(const QString& text)
{
    // 64 hex digits stand for 32 bytes. Uppercase digits do not match, and the static keeps the
    // pattern from being compiled on each call.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

// The fragment is appended as it stands, so the caller must percent-encode any value that holds a
// delimiter.
QString callback(const QString& fragment)
{
    return QStringLiteral("pinora://auth/apple#") + fragment;
}

} // namespace

TEST(AppleWebAuthorization, AuthorizeURLCarriesItsItemsInOrderWithBlanksAsPercent20)
{
    const AppleWebAuthorization authorization = makeAuthorization();
    // FullyEncoded keeps %20 visible; the default format of toString would turn it back into a
    // blank and hide how the URL was escaped.
    const QString url = authorization.url().toString(QUrl::FullyEncoded);
    // Comparing the whole text pins the order and the escaping of the items at once. State and
    // nonce differ on each run, so they are taken from the object under test.
    const QString expected =
        QStringLiteral("https://appleid.example/auth/authorize?client_id=app.pinora.web"
                       "&redirect_uri=https://pinora.app/auth/apple/callback"
                       "&response_type=code%20id_token&response_mode=form_post"
                       "&scope=name%20email&state=") +
        authorization.state() + QStringLiteral("&nonce=") +
        AppleWebAuthorization::sha256Hex(authorization.rawNonce());
    EXPECT_EQ(url, expected);
}

TEST(AppleWebAuthorization, ValuesThatLookLikeDelimitersStayInsideTheirItem)
{
    // Unescaped, the "&" would end client_id at "a" and the "#" would push the rest of the URL
    // into the fragment.
    const AppleWebAuthorization authorization(QStringLiteral("a&b=c+d#e f"), redirect, endpoint);
    const QUrlQuery query(authorization.url());
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).first(),
              std::make_pair(QStringLiteral("client_id"), QStringLiteral("a&b=c+d#e f")));
    // The seven are client_id, redirect_uri, response_type, response_mode, scope, state and nonce;
    // another count would mean that a value had split or swallowed its neighbours.
    EXPECT_EQ(query.queryItems().size(), 7);
}

TEST(AppleWebAuthorization, NonceIsTheHashOfAFreshRawNonceAndStateIsFreshToo)
{
    const AppleWebAuthorization first = makeAuthorization();
    const AppleWebAuthorization second = makeAuthorization();
    EXPECT_TRUE(isLowerHex64(first.rawNonce()));
    EXPECT_TRUE(isLowerHex64(first.state()));
    EXPECT_NE(first.rawNonce(), second.rawNonce());
    EXPECT_NE(first.state(), second.state());
    // The state travels in the URL in plain sight, so a raw nonce equal to it would be given away
    // there.
    EXPECT_NE(first.rawNonce(), first.state());

    const QString nonce = QUrlQuery(first.url()).queryItemValue(QStringLiteral("nonce"));
    EXPECT_NE(nonce, first.rawNonce());
    // The hash is worked out here with Qt directly rather than with sha256Hex, so a mistake in
    // that helper cannot hide itself. It covers the 64 hex characters as text, not the 32 bytes
    // they stand for.
    EXPECT_EQ(nonce, QString::fromLatin1(QCryptographicHash::hash(first.rawNonce().toUtf8(),
                                                                  QCryptographicHash::Sha256)
                                             .toHex()));
}

TEST(AppleWebAuthorization, Sha256HexOfKnownTexts)
{
    // A null QString is hashed as zero bytes of input; it is not an error.
    EXPECT_EQ(AppleWebAuthorization::sha256Hex(QString()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(AppleWebAuthorization::sha256Hex(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(AppleWebAuthorization, CallbackParametersOfWellFormedURLs)
{
    using Parameters = AppleWebAuthorization::Parameters;
    // A bare "#" is a valid callback with no parameters, whereas a link without "#" is refused in
    // the next test. An empty value, as in "state=", is also accepted at this level; it is result
    // that turns it down later. In the fourth row %7B%22a%22%3A1%7D decodes to {"a":1}, and the
    // token a+b=c keeps its second "=".
    const struct {
        const char* url;
        Parameters parameters;
    } cases[] = {
        {"pinora://auth/apple#", {}},
        {"pinora://auth/apple#state=s&id_token=t",
         {{QStringLiteral("state"), QStringLiteral("s")},
          {QStringLiteral("id_token"), QStringLiteral("t")}}},
        {"pinora://auth/apple#error=access_denied&state=",
         {{QStringLiteral("error"), QStringLiteral("access_denied")},
          {QStringLiteral("state"), QString()}}},
        // Decoded once; a plus sign stays a plus sign; only the first "=" splits.
        {"pinora://auth/apple#user=%7B%22a%22%3A1%7D&id_token=a+b=c",
         {{QStringLiteral("user"), QStringLiteral("{\"a\":1}")},
          {QStringLiteral("id_token"), QStringLiteral("a+b=c")}}},
        {"pinora://auth/apple#user=J%C3%BCrgen",
         {{QStringLiteral("user"), QStringLiteral("Jürgen")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto parsed = AppleWebAuthorization::callbackParameters(QString::fromUtf8(c.url));
        // ASSERT rather than EXPECT, because the next line dereferences the result and needs a
        // value there.
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, c.parameters);
    }
}

TEST(AppleWebAuthorization, MalformedCallbacksAreInvalid)
{
    // QUrl lowercases scheme and host while parsing, so the "Pinora" and "Auth" rows can fail only
    // if the original text is looked at too. In the "%C3" row a two-byte UTF-8 sequence lacks its
    // second byte. "%61" is "a", so "st%61te" is a second "state": names have to be compared after
    // decoding. The four accepted names, seen in the tests around this one, are state, id_token,
    // user and error.
    const char* cases[] = {
        "pinora://auth/apple?state=s&id_token=t",     // query instead of fragment
        "pinora://auth/apple?x=1#state=s&id_token=t", // a query beside the fragment
        "pinora://auth/apple",                        // no fragment at all
        "Pinora://auth/apple#state=s",                // scheme
        "pinora://Auth/apple#state=s",                // host
        "pinora://auth/apple/#state=s",               // path
        "pinora://auth/google#state=s",               // path
        "pinora://auth:443/apple#state=s",            // port
        "pinora://me@auth/apple#state=s",             // user
        "pinora://me:pw@auth/apple#state=s",          // user and password
        "pinora:/auth/apple#state=s",                 // no host
        "pinora://auth/apple#state=s&state=s",        // repeated name
        "pinora://auth/apple#state=s&code=c",         // a name outside the four
        "pinora://auth/apple#state",                  // a name without value
        "pinora://auth/apple#state=s&",               // an empty item
        "pinora://auth/apple#state=%zz",              // a broken escape
        "pinora://auth/apple#state=%C3",              // not UTF-8 once decoded
        "pinora://auth/apple#st%61te=s&state=s",      // repeated once decoded
        "pinora://auth/apple#state=a#b",              // a second "#"
    };
    for (const char* url : cases) {
        SCOPED_TRACE(url);
        const auto parsed = AppleWebAuthorization::callbackParameters(QString::fromUtf8(url));
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), AuthError::invalidResponse());
    }
}

TEST(AppleWebAuthorization, CallbackLengthIsBoundedInUTF8Bytes)
{
    // The head is plain ASCII, so its size in characters is also its size in bytes and can be
    // subtracted from the byte limit.
    const QString head = callback(QStringLiteral("state=s&id_token="));
    const QString atLimit =
        head + QString(AppleWebAuthorization::maxCallbackBytes - head.size(), QLatin1Char('a'));
    EXPECT_TRUE(AppleWebAuthorization::callbackParameters(atLimit));
    EXPECT_FALSE(AppleWebAuthorization::callbackParameters(atLimit + QLatin1Char('a')));
    // Two bytes a character: the byte count decides, not the character count.
    const QString wide =
        head +
        QString((AppleWebAuthorization::maxCallbackBytes - head.size()) / 2 + 1, QChar(0x00FC));
    // Half the remaining bytes plus one, at two bytes each, goes past the limit by one or two
    // bytes, while the character count stays far below it.
    EXPECT_FALSE(AppleWebAuthorization::callbackParameters(wide));
}

// Holds one attempt for each test and builds callbacks that carry its state, so that a test can
// vary the rest of the link alone.
class AppleCallbackResult : public ::testing::Test {
protected:
    AppleWebAuthorization authorization = makeAuthorization();

    // The rest must be empty or begin with "&", since it follows the state value directly.
    QString withState(const QString& rest) const
    {
        return callback(QStringLiteral("state=") + authorization.state() + rest);
    }
    Result<AppleWebAuthorization::Result, SignInError> resultOf(const QString& url) const
    {
        return authorization.result(url);
    }
    // The error is read only once the result is known to have failed. A cancellation also fails
    // but carries another error, so it does not count as invalid here.
    static bool isInvalid(const Result<AppleWebAuthorization::Result, SignInError>& result)
    {
        return !result && result.error() == SignInError(AuthError::invalidResponse());
    }
};

TEST_F(AppleCallbackResult, TokenAndNameOfAGoodCallback)
{
    // The JSON is full of quotes, colons and commas, so it is escaped as a browser link would
    // need. The escaped form is pure ASCII, which makes fromLatin1 lossless.
    const QString user = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral(
        "{\"name\":{\"firstName\":\"Ada\",\"lastName\":\"Lovelace\"},\"email\":\"a@b.c\"}")));
    const auto result = resultOf(withState(QStringLiteral("&id_token=eyJ.x.y&user=") + user));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->idToken, QStringLiteral("eyJ.x.y"));
    EXPECT_EQ(result->fullName, PersonName({QStringLiteral("Ada"), QStringLiteral("Lovelace")}));

    // The user item is optional: without it the sign-in still succeeds and merely has no name.
    const auto withoutUser = resultOf(withState(QStringLiteral("&id_token=eyJ.x.y")));
    ASSERT_TRUE(withoutUser);
    EXPECT_FALSE(withoutUser->fullName);
}

TEST_F(AppleCallbackResult, TokenOfExactly8192BytesPassesAndOneMoreFails)
{
    const QString token(AppleWebAuthorization::maxIDTokenBytes, QLatin1Char('t'));
    const auto atLimit = resultOf(withState(QStringLiteral("&id_token=") + token));
    ASSERT_TRUE(atLimit);
    // The number is written out, so changing maxIDTokenBytes makes this test fail instead of
    // silently moving the limit.
    EXPECT_EQ(atLimit->idToken.size(), 8192);
    EXPECT_TRUE(isInvalid(resultOf(withState(QStringLiteral("&id_token=") + token + 't'))));
    // 4,097 two-byte characters are 8,194 bytes.
    const QString wide = QString::fromLatin1(QUrl::toPercentEncoding(QString(4097, QChar(0x00E9))));
    EXPECT_TRUE(isInvalid(resultOf(withState(QStringLiteral("&id_token=") + wide))));
}

TEST_F(AppleCallbackResult, StateMustBePresentAndMatchThisAttempt)
{
    // A genuine state of another attempt has the right form, so only a comparison with this
    // attempt's own value can refuse it.
    const AppleWebAuthorization other = makeAuthorization();
    EXPECT_TRUE(isInvalid(resultOf(callback(QStringLiteral("id_token=t")))));
    EXPECT_TRUE(isInvalid(resultOf(
        callback(QStringLiteral("state=") + other.state() + QStringLiteral("&id_token=t")))));
    EXPECT_TRUE(isInvalid(resultOf(callback(QStringLiteral("state=&id_token=t")))));
    EXPECT_TRUE(isInvalid(resultOf(callback(QString()))));
    // Both copies are right, yet the link fails because callbackParameters refuses a repeated name
    // before any state is compared.
    EXPECT_TRUE(isInvalid(resultOf(callback(QStringLiteral("state=") + authorization.state() +
                                            QStringLiteral("&state=") + authorization.state() +
                                            QStringLiteral("&id_token=t")))));
}

TEST_F(AppleCallbackResult, ErrorAnswers)
{
    // An error counts as a cancellation only with one of two values and with nothing but the state
    // beside it. The last row's %7B%7D is "{}", a valid user on its own, so it is the combination
    // that makes the answer invalid.
    const struct {
        const char* rest;
        bool cancellation;
    } cases[] = {
        {"&error=access_denied", true},
        {"&error=user_cancelled_authorize", true},
        {"&error=invalid_request", false},
        {"&error=", false},
        {"&error=access_denied&id_token=t", false},
        {"&error=user_cancelled_authorize&user=%7B%7D", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        // The state is right in every row, so the outcome depends on the rest alone.
        const auto result = resultOf(withState(QString::fromLatin1(c.rest)));
        ASSERT_FALSE(result);
        if (c.cancellation)
            EXPECT_TRUE(result.error().isCancellation());
        else
            EXPECT_TRUE(isInvalid(result));
    }
    // A cancellation with a foreign state is no cancellation of this attempt.
    EXPECT_TRUE(isInvalid(resultOf(callback(QStringLiteral("state=x&error=access_denied")))));
}

TEST_F(AppleCallbackResult, MissingOrEmptyTokenAndBadUserAreInvalid)
{
    EXPECT_TRUE(isInvalid(resultOf(withState(QString()))));
    EXPECT_TRUE(isInvalid(resultOf(withState(QStringLiteral("&id_token=")))));
    // A user item that cannot be read spoils the whole answer, even though the token beside it is
    // fine.
    EXPECT_TRUE(isInvalid(resultOf(withState(QStringLiteral("&id_token=t&user=not-json")))));
    // %5B%5D is "[]": well-formed JSON, but not an object.
    EXPECT_TRUE(isInvalid(resultOf(withState(QStringLiteral("&id_token=t&user=%5B%5D")))));
}

TEST(AppleUser, FullNameFromTheUserJSON)
{
    // There are three outcomes to keep apart: an error, a success without a name, and a success
    // with a PersonName whose parts may be absent. So {"name":{}} gives an empty PersonName, while
    // {} gives none at all.
    const struct {
        const char* json;
        bool valid;
        std::optional<PersonName> name;
    } cases[] = {
        {R"({"name":{"firstName":"Ada","lastName":"Lovelace"}})", true,
         PersonName{QStringLiteral("Ada"), QStringLiteral("Lovelace")}},
        {R"({"name":{"firstName":"Ada"}})", true, PersonName{QStringLiteral("Ada"), std::nullopt}},
        {R"({"name":{}})", true, PersonName{}},
        {R"({"email":"a@b.c"})", true, std::nullopt},
        {R"({})", true, std::nullopt},
        {R"({"name":{"firstName":1}})", false, std::nullopt},
        {R"({"name":"Ada"})", false, std::nullopt},
        {R"([])", false, std::nullopt},
        {R"({"name":{})", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto name = AppleUser::fullName(QString::fromUtf8(c.json));
        // ok() asks whether the parsing succeeded; the value inside is itself an optional and may
        // be empty on success.
        ASSERT_EQ(name.ok(), c.valid);
        if (c.valid)
            EXPECT_EQ(*name, c.name);
        else
            EXPECT_EQ(name.error(), AuthError::invalidResponse());
    }
}

TEST(AppleUser, JSONIsBoundedAt4096Bytes)
{
    const QString head = QStringLiteral("{\"name\":{\"firstName\":\"");
    const QString tail = QStringLiteral("\"}}");
    // The head is 22 bytes and the tail 3, so 4,071 letters make exactly 4,096 bytes.
    const QString fits = head + QString(4096 - head.size() - tail.size(), 'a') + tail;
    EXPECT_TRUE(AppleUser::fullName(fits));
    // One letter more, 4,072, is still well-formed JSON, so only the size can be the reason for
    // refusal.
    EXPECT_FALSE(AppleUser::fullName(head + QString(4097 - head.size() - tail.size(), 'a') + tail));
}
