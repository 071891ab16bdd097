#pragma once

#include "HomeSteps.h"
#include "PinoraE2e.h"

#include "TextRecognition.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>


namespace pinora::e2e {

// Steps of the walks through the main window's menus, its folder manager and the tray
// panel, under a window manager.

inline QString logOf(Session::Program& app)
{
    return app.log().join(QLatin1Char('\n'));
}

// The titles of the window's menu bar, at the top left of its content: File, Folders,
// Help, in the desktop's font.
inline constexpr QPoint fileMenu(16, 12);
inline constexpr QPoint foldersMenu(59, 12);
inline constexpr QPoint helpMenu(106, 12);

// The Folders menu's row of the scope at `index` (Recents first), and of Manage Folders
// below `scopes` of them, in points below the window's top.
constexpr int scopeRow(int index)
{
    return 94 + 26 * index;
}
constexpr int manageRow(int scopes)
{
    return scopeRow(scopes) + 3;
}

// Where the window's content begins on the screen, as the X server has it (xdotool counts
// a reparenting window manager's frame in twice).
inline QPoint contentOrigin(const QString& window)
{
    const auto out =
        Session::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    QPoint origin;
    for (const QByteArray& line : out.value_or(QByteArray()).split('\n')) {
        const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
        if (line.contains("Absolute upper-left X:"))
            origin.setX(value.toInt());
        else if (line.contains("Absolute upper-left Y:"))
            origin.setY(value.toInt());
    }
    return origin;
}

// What the window's place `place` shows now.
inline QImage placeAt(Session& user, const QString& window, QRect place)
{
    return user.screenshot().copy(place.translated(contentOrigin(window)));
}

// What the window's place `at` shows now (16 points square).
inline QImage placeAt(Session& user, const QString& window, QPoint at)
{
    return placeAt(user, window, QRect(at, QSize(16, 16)));
}

// Moves the pointer to the window's place `at` without a click.
inline void pointAt(const QString& window, QPoint at)
{
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                  QString::number(at.x()), QString::number(at.y())});
}

// Waits until the window's place `place` (a rectangle, or the 16 points square at a point)
// looks the same in a few grabs in a row.
template <typename Place>
inline bool settlesAt(Session& user, const QString& window, Place place)
{
    QImage last = placeAt(user, window, place);
    int same = 0;
    return Session::waitUntil(
        [&] {
            const QImage now = placeAt(user, window, place);
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 3;
        },
        15000);
}

// Does `act` and waits until the window's place `at` shows something else: a menu or a
// question that opened over it, or one that closed.
inline bool showsOtherAt(Session& user, const QString& window, QPoint at,
                         const std::function<void()>& act)
{
    const QImage before = placeAt(user, window, at);
    act();
    return Session::waitUntil([&] { return placeAt(user, window, at) != before; }, 10000);
}

// Opens the menu under `title` with a click and waits until it is open; the pointer stays
// on the title. False when it did not open.
inline bool openMainMenu(Session& user, const QString& window, QPoint title)
{
    // The first entry of the menu covers the toolbar below the title; a menu that still
    // fades out there takes the click as its own.
    const QPoint entry = title + QPoint(30, 28);
    if (!settlesAt(user, window, entry))
        return false;
    const bool opened = showsOtherAt(user, window, entry, [&] { clickAt(user, window, title); });
    return opened && settlesAt(user, window, entry);
}

// Opens the menu under `title` and clicks its entry `row` points below the window's top.
// False when the menu did not open.
inline bool chooseInMainMenu(Session& user, const QString& window, QPoint title, int row)
{
    if (!openMainMenu(user, window, title))
        return false;
    clickAt(user, window, QPoint(title.x() + 30, row));
    return true;
}

// Waits until `app` has logged `line` more often than `before` times.
inline bool logsAgain(Session::Program& app, const QString& line, int before)
{
    return Session::waitUntil([&] { return app.count(line) > before; }, 15000);
}

// Does `act` and waits until `app` logs `line` once more.
inline bool logsAfter(Session::Program& app, const QString& line, const std::function<void()>& act)
{
    const int before = app.count(line);
    act();
    return logsAgain(app, line, before);
}

// Puts `text` on the clipboard as another program would, and waits until it is there.
inline bool copyAndWait(const QString& text)
{
    copyText(text);
    return Session::waitUntil([&] { return clipboardPlainText() == text; }, 5000);
}

// The ids of the visible windows whose name matches `pattern`, now.
inline QStringList windowsNamed(const QString& pattern)
{
    const auto out = Session::run(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), pattern});
    return out ? QString::fromLatin1(*out).split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

// Waits until the window `id` has the keyboard.
inline bool waitForFocus(const QString& id)
{
    return Session::waitUntil(
        [&] {
            const auto focused =
                Session::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
            return focused && QString::fromLatin1(focused->trimmed()) == id;
        },
        15000);
}

// Waits until no visible window's name matches `pattern`.
inline bool waitForNoWindowNamed(const QString& pattern)
{
    return Session::waitUntil([&] { return windowsNamed(pattern).isEmpty(); }, 15000);
}

// The text a person reads in the window's place `place` now, as text recognition reads
// it from a screenshot enlarged three times (menu and toolbar letters are small for it).
inline QString readAt(Session& user, const QString& window, QRect place)
{
    const QImage shot = placeAt(user, window, place);
    const auto read = TextRecognition::recognize(
        shot.scaled(shot.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return read ? *read : QString();
}

// Waits until the window's place `place` reads as holding `text` (or, with `holds` false,
// as no longer holding it).
inline bool readsAt(Session& user, const QString& window, QRect place, const QString& text,
                    bool holds = true)
{
    QString seen;
    const bool done = Session::waitUntil(
        [&] {
            seen = readAt(user, window, place);
            return seen.contains(text, Qt::CaseInsensitive) == holds;
        },
        15000);
    if (!done) {
        ADD_FAILURE() << "read \"" << seen.toStdString() << "\" where "
                      << (holds ? "" : "no ") << "\"" << text.toStdString() << "\" was expected";
        const QString shots = qEnvironmentVariable("PINORA_E2E_SHOTS");
        if (!shots.isEmpty())
            user.screenshot().save(shots + QStringLiteral("/misread-%1.png").arg(text));
    }
    return done;
}

// One column of the rows `sql` selects from the user's store, joined with "|".
inline QString storeColumn(const Session& user, const QString& sql)
{
    return user.queryStore(sql).value_or(QString()).split(u'\n').join(u'|');
}

// The names of the user's live folders in their order, joined with "|".
inline QString folderNames(const Session& user)
{
    return storeColumn(user, QStringLiteral("SELECT name FROM Folder WHERE deletedAt IS NULL "
                                            "ORDER BY sortOrder, id;"));
}

} // namespace pinora::e2e
