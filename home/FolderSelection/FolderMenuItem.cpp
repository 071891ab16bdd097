/*
 * Turns a stored folder name into menu text and runs the row's selection closure when one is set.
 */
#include "FolderMenuItem.h"

namespace pinora {

QString escapedMenuText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

QString FolderMenuItem::menuText() const
{
    return escapedMenuText(name);
}

void FolderMenuItem::choose() const
{
    if (select)
        select();
}

} // namespace pinora
