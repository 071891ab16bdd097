/*
 * Runs the display time of a ToastCenter's banner. Each new presentation stops the current wait,
 * passes the text to the announcer and starts a wait whose length depends on tone and text; when
 * it ends, the banner is hidden if its identifier is still the current one. Changing the center or
 * destroying the display stops the wait too.
 */
#include "ToastDisplay.h"

#include "Graphemes.h"
#include "ScreenReader.h"

#include <QTimer>

namespace pinora {
namespace {

class QtDisplayTimer final : public DisplayTimer {
public:
    QtDisplayTimer()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Emptying m_done before the call lets the callback start a new wait without losing
            // that wait's callback, and runs each callback at most once.
            if (auto done = std::exchange(m_done, nullptr))
                done();
        });
    }

    void start(std::chrono::milliseconds wait, std::function<void()> done) override
    {
        m_done = std::move(done);
        m_timer.start(wait);
    }

    void stop() override
    {
        m_timer.stop();
        m_done = nullptr;
    }

private:
    QTimer m_timer;
    std::function<void()> m_done;
};

// A short message is read at a glance; a longer one needs the longer wait.
constexpr qsizetype shortMessageLimit = 25;

bool isShort(const QString& message)
{
    Graphemes clusters(message);
    qsizetype count = 0;
    // Counting stops at the limit, so a long text is not walked to its end: 24 clusters leave
    // count at 24 and are short, 25 or more are not.
    for (qsizetype at = 0; at < message.size() && count < shortMessageLimit; ++count)
        at = clusters.nextBoundary(at);
    return count < shortMessageLimit;
}

} // namespace

std::chrono::milliseconds toastDisplayTime(const QString& message, ToastCenter::Tone tone)
{
    using namespace std::chrono_literals;
    if (tone == ToastCenter::Tone::Problem)
        return 6000ms;
    return isShort(message) ? 1500ms : 3000ms;
}

ToastDisplay::ToastDisplay(QObject* parent)
    : ToastDisplay(std::make_unique<QtDisplayTimer>(), &ScreenReader::announce, parent)
{
}

ToastDisplay::ToastDisplay(std::unique_ptr<DisplayTimer> timer, Announce announce, QObject* parent)
    : QObject(parent), m_timer(std::move(timer)), m_announce(std::move(announce))
{
}

ToastDisplay::~ToastDisplay()
{
    m_timer->stop();
}

void ToastDisplay::setCenter(ToastCenter* center)
{
    if (m_center == center)
        return;
    if (m_center)
        disconnect(m_center, nullptr, this, nullptr);
    // The wait belongs to the former center's banner. A banner the new center already shows gets
    // no wait until its next show().
    m_timer->stop();
    m_center = center;
    if (m_center) {
        connect(m_center, &ToastCenter::presentationIDChanged, this,
                &ToastDisplay::presentationChanged);
    }
    emit centerChanged();
}

void ToastDisplay::presentationChanged()
{
    m_timer->stop();
    if (!m_center || !m_center->message())
        return;
    const QString message = *m_center->message();
    const QUuid presentation = m_center->presentationID();
    if (m_announce)
        m_announce(message);
    m_timer->start(toastDisplayTime(message, m_center->tone()), [this, presentation] {
        // The identifier check, not the stop above, is what keeps a wait that fires late
        // from taking down a newer banner.
        if (m_center && m_center->presentationID() == presentation)
            m_center->hide();
    });
}

} // namespace pinora
