#include "FirstPageSignal.h"

#include "Log.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <ctime>
#include <unistd.h>

namespace pinora {

namespace {

// Milliseconds since the kernel started this process: the clock a user's wait starts on,
// before any library is loaded. -1 when it cannot be read.
qint64 msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces; the fields after it do not.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // The start time is the 22nd field of the line, the 20th after the name.
    constexpr int startTimeField = 19;
    if (fields.size() <= startTimeField)
        return -1;
    bool ok = false;
    const qint64 startTicks = fields[startTimeField].toLongLong(&ok);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!ok || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    return nowMs - startTicks * 1000 / ticksPerSecond;
}

// The card grid among the items on the screen, found by its name.
const QQuickItem* findGrid(const QQuickItem* item)
{
    if (item->objectName() == QLatin1String("cards.grid"))
        return item;
    for (const QQuickItem* child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (const QQuickItem* grid = findGrid(child))
            return grid;
    }
    return nullptr;
}

// The grid's cells are children of its content item once the view has laid out a page.
bool showsCards(const QQuickItem* root)
{
    const QQuickItem* grid = findGrid(root);
    if (!grid || grid->property("count").toInt() <= 0)
        return false;
    const auto* content = grid->property("contentItem").value<QQuickItem*>();
    return content && !content->childItems().isEmpty();
}

} // namespace

FirstPageSignal::FirstPageSignal(QQuickWindow& window, QObject* parent)
    : QObject(parent), m_window(&window)
{
    // Both run where the scene graph renders; the GUI thread is blocked during the first.
    connect(&window, &QQuickWindow::beforeSynchronizing, this, &FirstPageSignal::noteScene,
            Qt::DirectConnection);
    connect(&window, &QQuickWindow::frameSwapped, this, &FirstPageSignal::noteSwap,
            Qt::DirectConnection);
}

void FirstPageSignal::noteScene()
{
    if (m_sceneHasCards || !m_window)
        return;
    if (showsCards(m_window->contentItem()))
        m_sceneHasCards = true;
}

void FirstPageSignal::noteSwap()
{
    if (!m_sceneHasCards || m_swapSeen.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &FirstPageSignal::fire, Qt::QueuedConnection);
}

void FirstPageSignal::fire()
{
    if (m_fired)
        return;
    m_fired = true;
    if (m_window) {
        disconnect(m_window, nullptr, this, nullptr);
    }
    qCInfo(log::app(), "first page drawn, %lld ms after the program started",
           msSinceProcessStart());
    emit firstPageDrawn();
}

} // namespace pinora
