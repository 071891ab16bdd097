#include "ScreenReader.h"

#include <QJSEngine>

namespace pinora {

ScreenReader* ScreenReader::instance()
{
    static ScreenReader* const announcer = new ScreenReader();
    return announcer;
}

ScreenReader* ScreenReader::create(QQmlEngine*, QJSEngine*)
{
    // The engine must not delete the one announcer the C++ side keeps posting to.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void ScreenReader::announce(const QString& text)
{
    instance()->post(text);
}

void ScreenReader::post(const QString& text)
{
    if (text.isEmpty())
        return;
    m_last = text;
    emit announcementRequested(text, highPriority);
}

} // namespace pinora
