/*
 * Opens the client's event stream against a fake backend and reads it line by line. Opening yields
 * either a stream or an error, and each later read yields a line, an empty optional when the body
 * ended properly, or an error. Much of the code guards the difference between the last two: a
 * broken body must not look like a finished one. The remaining tests cover refused openings,
 * cancellation, and what happens when the stream object is destroyed.
 */
#include "EventStream.h"
#include "BackendFixture.h"
#include "HttpStream.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QThread>

using namespace pinora;
using namespace pinora::testing;

namespace {

class Events : public BackendFixture {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a
    // failure it returns null, so callers must check the pointer. On success the caller owns the
    // stream.
    std::unique_ptr<EventStream> open()
    {
        auto stream = run(client().events());
        EXPECT_TRUE(stream && *stream);
        if (!stream || !*stream)
            return nullptr;
        return std::move(*stream).value();
    }

    // Opens the stream expecting a refusal. An error that is not an API error passes the
    // expectation and comes back as a default APIError, so callers have to compare its fields.
    APIError refusal()
    {
        auto stream = run(client().events());
        EXPECT_TRUE(stream && !*stream);
        if (!stream || *stream || !stream->error().api())
            return APIError{};
        return *stream->error().api();
    }

    // Returns nullopt both for the end of the stream and for a failed read, but a failed read has
    // also been recorded as a test failure by then.
    std::optional<QString> next(EventStream& stream)
    {
        auto line = run(stream.next(), 10'000);
        EXPECT_TRUE(line && *line);
        return (line && *line) ? **line : std::nullopt;
    }
};

} // namespace

TEST_F(Events, LinesArriveInOrderAndTheStreamEndsWithTheBody)
{
    auto stream = open();
    ASSERT_TRUE(stream);
    const RecordedRequest& request = backend.requests().first();
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer token-1"));
    EXPECT_EQ(request.header("X-Device-Id"), deviceID.toUtf8());
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));

    // Mixes the line endings: "\r\n", then "\n", then an empty line that is not handed out. "data:
    // split" has no ending yet, so it must be held back until more bytes arrive.
    backend.sendEventBytes("event: change\r\ndata: {\"cursor\":5}\n\ndata: split");
    EXPECT_EQ(next(*stream), QStringLiteral("event: change"));
    EXPECT_EQ(next(*stream), QStringLiteral("data: {\"cursor\":5}"));
    // Completes the held line to "data: split line". A lone "\r" ends it, just as "\n" ends the
    // next one.
    backend.sendEventBytes(" line\rdata: é\n");
    EXPECT_EQ(next(*stream), QStringLiteral("data: split line"));
    EXPECT_EQ(next(*stream), QStringLiteral("data: é"));
    backend.closeEventStreams();
    EXPECT_EQ(next(*stream), std::nullopt);
}

TEST_F(Events, RefusalsMapToTheirCodesWithoutARetry)
{
    struct Case {
        int status;
        QByteArray body;
        QString code;
    };
    // A code in an error envelope wins whatever the status is. Without one, 503 becomes
    // maintenance_mode and the others become sse_http_ plus the status. Even 204 is a refusal,
    // since it brings no body to stream.
    const Case cases[] = {
        {503, "<html>down</html>", QStringLiteral("maintenance_mode")},
        {503, errorEnvelope(QStringLiteral("overloaded")), QStringLiteral("overloaded")},
        {401, "<html>who?</html>", QStringLiteral("sse_http_401")},
        {204, {}, QStringLiteral("sse_http_204")},
        {500, errorEnvelope(QStringLiteral("boom")), QStringLiteral("boom")},
    };
    for (const auto& c : cases) {
        backend.clearRequests();
        auth->calls.clear();
        backend.injectFault(
            Fault::answer("GET", QStringLiteral("/v1/sync/events"), c.status, c.body));
        const APIError error = refusal();
        EXPECT_EQ(error.code, c.code) << c.status;
        EXPECT_EQ(error.httpStatus, c.status);
        EXPECT_EQ(backend.requests().size(), 1);
        // A single entry, like the single request above, shows that nothing was tried again, not
        // even after the 401.
        EXPECT_EQ(auth->calls, QList<bool>{false});
    }
}

TEST_F(Events, OnlyTheFirst16KiBOfARefusalAreReadForAnEnvelope)
{
    // An envelope that only completes past the cap must not be seen.
    const QByteArray late = QByteArray(20'000, ' ') + errorEnvelope(QStringLiteral("late"));
    // The first 16,384 bytes are all spaces, so the envelope after 20,000 of them goes unseen and
    // the code falls back to the status.
    backend.injectFault(Fault::answer("GET", QStringLiteral("/v1/sync/events"), 500, late));
    EXPECT_EQ(refusal().code, QStringLiteral("sse_http_500"));

    // The whole body is longer than the cap, but the part within it is the envelope followed by
    // spaces, which JSON allows after a value.
    const QByteArray early = errorEnvelope(QStringLiteral("early")) + QByteArray(16'384, ' ');
    backend.injectFault(Fault::answer("GET", QStringLiteral("/v1/sync/events"), 500, early));
    EXPECT_EQ(refusal().code, QStringLiteral("early"));

    backend.injectFault(Fault::answer("GET", QStringLiteral("/v1/sync/events"), 500,
                                      QByteArray(1024 * 1024, 'x'), "text/plain"));
    EXPECT_EQ(refusal().code, QStringLiteral("sse_http_500"));
}

TEST_F(Events, AnEndlessLineFailsTheStreamInsteadOfGrowingWithoutBound)
{
    auto stream = open();
    ASSERT_TRUE(stream);
    // There is no line ending in these bytes, so the reader would have to keep buffering. Passing
    // the limit is an error, and the partial line is not handed out.
    backend.sendEventBytes(QByteArray(http::Stream::maxLineBytes + 100, 'x'));
    auto line = run(stream->next(), 10'000);
    ASSERT_TRUE(line);
    ASSERT_FALSE(*line);
    ASSERT_TRUE(line->error().other());
    EXPECT_EQ(line->error().other()->code, http::errors::lineTooLong);
}

TEST_F(Events, AStreamWhoseBodyFailedInTransportEndsInAnError)
{
    const QString path = QStringLiteral("/v1/sync/events");
    const QByteArray lines = "data: one\ndata: two\n";
    struct Case {
        const char* name;
        Fault fault;
    };
    // "data: one" and its newline take 10 bytes, so a cut at 13 falls inside the second line. The
    // bomb is made of newlines: it holds no long line, so the line limit cannot be what stops it.
    const Case cases[] = {
        {"cut short", Fault::cutBody("GET", path, lines, 13)},
        {"cut short after the head", Fault::cutBody("GET", path, lines, 13, 100)},
        {"corrupt gzip", Fault::encodedBody("GET", path, "gzip", "not a gzip stream")},
        {"deflate bomb",
         Fault::encodedBody("GET", path, "deflate", deflated(QByteArray(64 * 1024 * 1024, '\n')))},
    };
    for (const auto& c : cases) {
        backend.injectFault(c.fault);
        auto opened = run(client().events());
        ASSERT_TRUE(opened) << c.name;
        // A failure may already show when the head is read; it must never pass as an end.
        if (!*opened)
            continue;
        std::unique_ptr<EventStream> stream = std::move(*opened).value();
        // Whole lines that came before the damage may still be delivered, so the loop reads on
        // until an error. An empty optional would mean a proper end and fails the test.
        for (;;) {
            auto line = run(stream->next(), 20'000);
            ASSERT_TRUE(line) << c.name;
            if (!*line)
                break;
            ASSERT_TRUE(**line) << c.name << ": the stream ended as if whole";
        }
    }
}

TEST_F(Events, CancellingTheCallerEndsAWaitingRead)
{
    CancellationSource source;
    auto opened = run(client().events(source.token()));
    ASSERT_TRUE(opened && *opened);
    std::unique_ptr<EventStream> stream = std::move(*opened).value();
    // No event bytes are sent, so the read is still waiting when the timer fires. The token given
    // to events() must therefore also reach reads made after the opening.
    QTimer::singleShot(50, [&] { source.cancel(); });
    auto line = run(stream->next(), 10'000);
    ASSERT_TRUE(line);
    ASSERT_FALSE(*line);
    EXPECT_TRUE(line->error().isCancellation());
}

TEST_F(Events, DroppingTheStreamDuringAReadEndsTheReadAsCancelled)
{
    auto stream = open();
    ASSERT_TRUE(stream);
    auto reading = stream->next();
    stream.reset();
    // The read wakes after the stream is gone; it must end without touching it.
    auto line = run(std::move(reading), 10'000);
    ASSERT_TRUE(line) << "the read was never resumed";
    ASSERT_FALSE(*line);
    EXPECT_TRUE(line->error().isCancellation());
}

TEST_F(Events, DroppingTheStreamClosesTheConnection)
{
    {
        auto stream = open();
        ASSERT_TRUE(stream);
        EXPECT_EQ(backend.openEventStreams(), 1);
    }
    // The server learns of the close only when the socket's end reaches it.
    QDeadlineTimer deadline(5000);
    // Sockets need the event loop to make progress, so events are processed between checks. The
    // loop leaves as soon as the count is zero, and the deadline keeps a leaked connection from
    // hanging the test.
    while (backend.openEventStreams() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    EXPECT_EQ(backend.openEventStreams(), 0);
}
