#pragma once

#include "PinoraE2e.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace pinora::e2e {

// A first start shows the onboarding; Return on Next five times leads to the sign-in page,
// where Return on "Not now" leads to the home screen, which seeds the starter folders. The
// window's id, or empty when the home screen did not come.
inline QString startHome(Session& user, Session::Program& app)
{
    const QString window = user.waitForWindow();
    if (window.isEmpty())
        return {};
    user.typeKeys(window, {"Return", "Return", "Return", "Return", "Return", "Return"});
    if (!app.waitForLog("starter folders seeded"))
        return {};
    return window;
}

// Opens the folder menu (its button sits in the middle of the toolbar, below the window's
// menu bar) and, once it is open, picks the row `downs` steps down; separators are passed
// over. False when the menu did not open.
inline bool chooseInFolderMenu(Session& user, Session::Program& app, const QString& window,
                               int downs)
{
    const QString opened = QStringLiteral("folder menu opened");
    const int openedBefore = app.count(opened);
    const QSize size = user.windowSize(window);
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                  QString::number(size.width() / 2), QStringLiteral("46"), QStringLiteral("click"),
                  QStringLiteral("1")});
    if (!Session::waitUntil([&] { return app.count(opened) > openedBefore; }, 15000))
        return false;
    QStringList keys;
    for (int i = 0; i < downs; ++i)
        keys.append(QStringLiteral("Down"));
    keys.append(QStringLiteral("Return"));
    user.typeKeys(window, keys);
    return true;
}

// The home screen of a first start, showing the second, empty starter folder. The
// window's id, or empty when that folder did not come.
inline QString startInEmptyFolder(Session& user, Session::Program& app)
{
    const QString window = startHome(user, app);
    if (window.isEmpty())
        return {};
    if (!chooseInFolderMenu(user, app, window, 3) ||
        !app.waitForLog("home shows folder 2 of 2, 0 cards"))
        return {};
    return window;
}

// With PINORA_E2E_SHOTS naming a directory, what the screen shows is kept there.
inline void keepShot(Session& user, const char* name)
{
    const QString dir = qEnvironmentVariable("PINORA_E2E_SHOTS");
    if (!dir.isEmpty())
        user.screenshot().save(dir + QLatin1Char('/') + QLatin1String(name) +
                               QStringLiteral(".png"));
}

inline QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A picture of `text` in large black letters on white, as text recognition reads it.
inline QByteArray pngOfText(const QString& text)
{
    QImage image(900, 220, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(96);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    return pngOf(image);
}

// The clipboard's text, as another program reads it.
inline QString clipboardPlainText()
{
    return QString::fromUtf8(
        Session::run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                               QStringLiteral("clipboard")})
            .value_or(QByteArray()));
}

// Puts `text` on the clipboard, as another program would. xclip ends before the child it
// leaves behind has taken the clipboard, so a paste right after it would find the clipboard
// as it was: the copy is made once the clipboard serves the text.
inline void copyText(const QString& text)
{
    Session::run(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("printf %s \"$0\" | xclip -selection clipboard >/dev/null 2>&1"),
                  text});
    EXPECT_TRUE(Session::waitUntil([&] { return clipboardPlainText() == text; }, 15000))
        << "xclip never took the clipboard";
}

// What the clipboard holds as `target`, read as another program reads it.
inline QByteArray clipboardAs(const QString& target)
{
    return Session::run(QStringLiteral("xclip"),
                        {QStringLiteral("-o"), QStringLiteral("-selection"),
                         QStringLiteral("clipboard"), QStringLiteral("-t"), target},
                        3000)
        .value_or(QByteArray());
}

// Where the window's point `at` is on the screen.
inline QPoint screenPoint(Session&, const QString& window, QPoint at)
{
    const auto out = Session::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                              QStringLiteral("--shell"), window});
    QPoint origin;
    for (const QByteArray& line : out.value_or(QByteArray()).split('\n')) {
        if (line.startsWith("X="))
            origin.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            origin.setY(line.mid(2).toInt());
    }
    return origin + at;
}

// A point of the card at `index` of a folder's grid, in the window's coordinates: columns
// of 240 to 280 points 12 apart, centred; cards 158 tall in rows 170 apart, below the menu
// bar and toolbar (66 points) and the mascot's room above the first row (44 points). The
// point lies 100 points down the card, so that it stays on the card when the daily tip's
// bubble pushes the cards down.
inline QPoint cardPoint(Session& user, const QString& window, int index)
{
    const int width = user.windowSize(window).width();
    const int columns = std::max(1, (width - 32 + 12) / (240 + 12));
    const double column = std::min(280.0, (width - 32 - 12.0 * (columns - 1)) / columns);
    const int left = int((width - (columns * (column + 12) - 12)) / 2);
    const int gridTop = 66 + 44;
    return {left + int((index % columns) * (column + 12) + column / 2),
            gridTop + (index / columns) * 170 + 100};
}

inline void clickAt(Session&, const QString& window, QPoint at, int button = 1)
{
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                  QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                  QString::number(button)});
}

// Presses at `from` on the screen, moves the pointer to `to` in small steps a hand's pace
// apart (a drag follows the pointer from event to event) and lets go there. `halfway`, when
// given, is done with the button held half-way there (a look at the drag under way).
inline void dragOnScreen(QPoint from, QPoint to, const std::function<void()>& halfway = {})
{
    QStringList steps{QStringLiteral("mousemove"), QString::number(from.x()),
                      QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1")};
    const int count = 30;
    for (int i = 1; i <= count; ++i) {
        const QPoint at = from + (to - from) * i / count;
        steps << QStringLiteral("sleep") << QStringLiteral("0.03") << QStringLiteral("mousemove")
              << QString::number(at.x()) << QString::number(at.y());
        if (halfway && i == count / 2) {
            Session::run(QStringLiteral("xdotool"), steps, 30000);
            halfway();
            steps.clear();
        }
    }
    // A last nudge over the target, so that it has answered a position before the release.
    steps << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mousemove")
          << QString::number(to.x() + 2) << QString::number(to.y() + 2) << QStringLiteral("sleep")
          << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
    Session::run(QStringLiteral("xdotool"), steps, 30000);
}

inline void dragBetween(Session& user, const QString& window, QPoint from, QPoint to)
{
    dragOnScreen(screenPoint(user, window, from), screenPoint(user, window, to));
}

// What clicking each of the first `count` cards puts on the clipboard, in grid order. A
// clipboard read while its owner changes hands reads as nothing and is read again.
inline QStringList copiedByClicks(Session& user, const QString& window, int count)
{
    QStringList order;
    for (int index = 0; index < count; ++index) {
        copyText(QStringLiteral("-"));
        QString copied;
        clickAt(user, window, cardPoint(user, window, index));
        Session::waitUntil(
            [&] {
                copied = clipboardPlainText();
                return !copied.isEmpty() && copied != QStringLiteral("-");
            },
            15000);
        order.append(copied);
    }
    return order;
}

// Waits until the clipboard's `target` holds what `holds` accepts.
inline bool waitForClipboard(const QString& target,
                             const std::function<bool(const QByteArray&)>& holds)
{
    return Session::waitUntil([&] { return holds(clipboardAs(target)); }, 15000);
}

// Puts `bytes` on the clipboard as `mimeType` through xclip, as another program would, and
// waits until the clipboard serves them.
inline void offer(const QByteArray& bytes, const QString& mimeType)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("offered"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    Session::run(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("xclip -selection clipboard -t \"$0\" -i \"$1\" >/dev/null 2>&1"),
                  mimeType, path});
    EXPECT_TRUE(waitForClipboard(mimeType, [&](const QByteArray& held) { return held == bytes; }))
        << "xclip never took the clipboard";
}

inline bool pasteAndWait(Session& user, Session::Program& app, const QString& window, int captures)
{
    user.typeKeys(window, {"ctrl+v"});
    return Session::waitUntil(
        [&] { return app.count(QStringLiteral("clipboard captured: 1 added")) >= captures; },
        15000);
}

// The first card of the grid: three columns of 280 points from 16 points in, below the
// toolbar and the room the peeking mascot takes over the first row.
inline constexpr QPoint firstCard(156, 210);

// Does `act` and waits until the window's place `watched`, which nothing else changes
// meanwhile, shows something else: a menu or a question that opened over it.
inline bool changesAt(Session& user, const QString& window, QPoint watched,
                      const std::function<void()>& act)
{
    const QRect place(screenPoint(user, window, watched), QSize(16, 16));
    const QImage before = user.screenshot().copy(place);
    act();
    return Session::waitUntil([&] { return user.screenshot().copy(place) != before; }, 10000);
}

// Clicks at `at` with `button` and waits until the menu that opens covers `watched`.
inline bool openMenu(Session& user, const QString& window, QPoint at, int button, QPoint watched)
{
    return changesAt(user, window, watched, [&] { clickAt(user, window, at, button); });
}

// The first card's menu, opened with a secondary click, as the program tells it: once the
// last card menu has closed, until this one has opened. The screen is no witness here: the
// menu opens where the last one was, and a window drawn late under load still shows the
// last menu after it closed, so a picture taken before the click may already hold a menu.
inline bool openFirstCardMenu(Session& user, Session::Program& app, const QString& window)
{
    const QString opened = QStringLiteral("card menu opened");
    const QString closed = QStringLiteral("card menu closed");
    if (!Session::waitUntil([&] { return app.count(closed) == app.count(opened); }, 10000))
        return false;
    const int before = app.count(opened);
    clickAt(user, window, firstCard, 3);
    return Session::waitUntil([&] { return app.count(opened) > before; }, 10000);
}

// The first row `sql` selects from the user's store, read as another program reads it;
// empty when it selects nothing. A store that cannot be read fails the scenario.
inline QString storeValue(const Session& user, const QString& sql)
{
    return user.queryStore(sql).value_or(QString()).section(QLatin1Char('\n'), 0, 0);
}

// The number of live cards in the store; -1 when it cannot be read.
inline int liveCards(const Session& user)
{
    const QString count = storeValue(
        user, QStringLiteral("SELECT count(*) FROM ClipCard WHERE deletedAt IS NULL;"));
    return count.isEmpty() ? -1 : count.toInt();
}

// Ends the program that shows `window` as the desktop does at log-out, and waits for it.
inline bool stopProgram(const QString& window, Session::Program& app)
{
    const auto pid =
        Session::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), window});
    if (!pid || pid->trimmed().isEmpty())
        return false;
    Session::run(QStringLiteral("kill"), {QString::fromLatin1(pid->trimmed())});
    return app.waitForExit().has_value();
}

} // namespace pinora::e2e
