/*
 * Checks how identity options are parsed from JSON, read from a file, and handed to a client by
 * the bootstrap. The parsing cases go straight through fromJson, while the file cases first put
 * bytes on disk with writeFile and then read them back by path. The bootstrap tests share a
 * fixture with an unconfigured client, and tell from hasDefaultApp and options whether configure
 * took effect.
 */
#include "IdentityOptions.h"
#include "IdentityServiceBootstrap.h"
#include "IdentityServiceClient.h"
#include "MemorySecretStore.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// A second call with the same directory replaces the first file, because the name is fixed and the
// file is truncated. Leaving the function closes and so flushes the file before the caller opens
// the returned path.
QString writeFile(const QString& dir, const QByteArray& bytes)
{
    const QString path = QDir(dir).filePath(IdentityOptions::fileName);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

const QByteArray goodOptions =
    R"({"endpoint":"https://id.example/api","apiKey":"k",)"
    R"("googleClientID":"g.apps","googleClientSecret":"s",)"
    R"("appleWebClientID":"a.web","appleWebRedirectURI":"https://r.example/cb"})";

} // namespace

TEST(IdentityOptions, ReadsOnlyCompleteOptionsWithASafeEndpoint)
{
    const struct {
        const char* json;
        bool valid;
    } cases[] = {
        {R"({"endpoint":"https://id.example","apiKey":"k"})", true},
        {R"({"endpoint":"http://127.0.0.1:8080","apiKey":"k","extra":1})", true},
        {R"({"endpoint":"http://[::1]:8080","apiKey":"k"})", true},
        {R"({"endpoint":"http://id.example","apiKey":"k"})", false},
        {R"({"endpoint":"ftp://id.example","apiKey":"k"})", false},
        {R"({"endpoint":"https://id.example?x=1","apiKey":"k"})", false},
        {R"({"endpoint":"https://me@id.example","apiKey":"k"})", false},
        {R"({"endpoint":"https://id.example","apiKey":""})", false},
        {R"({"endpoint":"https://id.example"})", false},
        {R"({"endpoint":"https://id.example","apiKey":"k","googleClientID":5})", false},
        {R"({"endpoint":"https://id.example","apiKey":"k","appleWebClientID":[]})", false},
        {R"(["https://id.example"])", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(IdentityOptions::fromJson(QByteArray(c.json)).ok(), c.valid);
    }
    const auto options = IdentityOptions::fromJson(goodOptions);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->endpoint, QUrl(QStringLiteral("https://id.example/api")));
    EXPECT_EQ(options->googleClientID, QStringLiteral("g.apps"));
    EXPECT_EQ(options->googleClientSecret, QStringLiteral("s"));
    EXPECT_EQ(options->appleWebClientID, QStringLiteral("a.web"));
    EXPECT_EQ(options->appleWebRedirectURI, QStringLiteral("https://r.example/cb"));
}

TEST(IdentityOptions, FileIsBoundedInSize)
{
    const QString dir = pinora::testing::makeTempDir();
    QByteArray padded = goodOptions;
    // Cutting the closing brace lets the pad field join the object, so the text stays valid JSON.
    // The padding alone is maxFileBytes long, which puts the file over the limit and leaves size
    // as the only reason to refuse it.
    padded.chop(1);
    padded += ",\"pad\":\"" + QByteArray(IdentityOptions::maxFileBytes, 'x') + "\"}";
    EXPECT_FALSE(IdentityOptions::fromFile(writeFile(dir, padded)));
    EXPECT_TRUE(IdentityOptions::fromFile(writeFile(dir, goodOptions)));
    EXPECT_FALSE(IdentityOptions::fromFile(QDir(dir).filePath(QStringLiteral("missing.json"))));
}

class Bootstrap : public ::testing::Test {
protected:
    IdentityServiceClient client{std::make_shared<MemorySecretStore>(),
                                 std::make_shared<http::Session>()};
    QString dir = pinora::testing::makeTempDir();
};

TEST_F(Bootstrap, WithoutTheOptionsFileEverythingStaysOff)
{
    EXPECT_FALSE(IdentityServiceBootstrap::configure(client, QDir(dir).filePath("none.json")));
    EXPECT_FALSE(client.hasDefaultApp());
    EXPECT_FALSE(client.options());
}

TEST_F(Bootstrap, AnOptionsFileThatIsNoOptionsLeavesItOff)
{
    // The file exists and is valid JSON, but apiKey is a number and endpoint is absent.
    EXPECT_FALSE(IdentityServiceBootstrap::configure(client, writeFile(dir, "{\"apiKey\":1}")));
    EXPECT_FALSE(client.hasDefaultApp());
}

TEST_F(Bootstrap, ConfiguresOnceAndDoesNotReadTheFileAgain)
{
    const QString path = writeFile(dir, goodOptions);
    EXPECT_TRUE(IdentityServiceBootstrap::configure(client, path));
    ASSERT_TRUE(client.options());
    EXPECT_EQ(client.options()->apiKey, QStringLiteral("k"));
    // With the file gone, a second read could not succeed, so the true result and the kept key
    // must come from the configuration the client already has.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(IdentityServiceBootstrap::configure(client, path));
    EXPECT_EQ(client.options()->apiKey, QStringLiteral("k"));
}

TEST_F(Bootstrap, DefaultFileSitsBesideTheProgram)
{
    EXPECT_EQ(IdentityOptions::defaultPath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/identity-options.json"));
}
