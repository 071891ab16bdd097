#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QStringList>

namespace pinora::testing {

// Collects the messages of the sync category while it lives; other messages go on to the
// handler that was installed before. One at a time.
class SyncLogCapture {
public:
    SyncLogCapture()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&SyncLogCapture::handle);
        previous() = m_previous;
    }
    ~SyncLogCapture() { qInstallMessageHandler(m_previous); }
    SyncLogCapture(const SyncLogCapture&) = delete;
    SyncLogCapture& operator=(const SyncLogCapture&) = delete;

    const QStringList& messages() const { return lines(); }
    // The messages that contain `text`.
    QStringList containing(const QString& text) const { return lines().filter(text); }
    void clear() { lines().clear(); }

private:
    static QStringList& lines()
    {
        static QStringList collected;
        return collected;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (QByteArray(context.category).endsWith(".sync")) {
            lines().append(message);
            return;
        }
        if (previous())
            previous()(type, context, message);
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace pinora::testing
