#include "MenuBarController.h"

#include "AutoPaste.h"
#include "AutoPastePlatform.h"
#include "CardAssets.h"
#include "CardCopyOut.h"
#include "CardDragMimeData.h"
#include "CardThumbnailProvider.h"
#include "ContentDropTypes.h"
#include "DefaultsSuite.h"
#include "KeyboardLayout.h"
#include "KeyboardPlatform.h"
#include "L10n.h"
#include "Log.h"
#include "UpdateChecker.h"
#include "MainWindowRoute.h"
#include "MenuBarPanel.h"
#include "MenuBarStatusMenu.h"
#include "PanelPlacement.h"
#include "Pasteboard.h"
#include "ShortcutStore.h"
#include "SymbolIcon.h"
#include "Theme.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace pinora {

using Close = MenuBarFocusReturn::Close;
using Trigger = MenuBarFocusReturn::Trigger;

namespace {

bool carriesOneOfOurCards(const QEvent* event)
{
    const QEvent::Type type = event->type();
    return (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) &&
           CardDragMimeData::cardReference(static_cast<const QDropEvent*>(event)->mimeData());
}

constexpr std::chrono::milliseconds holdPoll{30};
constexpr int dragOverPolls = 15;
// How long a panel shown again waits at most for Qt to hear that it lost the focus when it
// was hidden.
constexpr std::chrono::milliseconds stillActiveFor{1500};
// A tray click that arrives this soon after the panel lost the focus is the click that
// took it away.
constexpr qint64 trayClickWindowMs = 400;
// A focus move to another window of ours, or to no window, this soon after the panel showed,
// with no click of the user's on one of ours, is the window manager's late hand-back after
// the last hide, a menu of ours closing, or the focus passing through no window while the
// panel maps: not the user leaving the panel.
constexpr qint64 handBackWithinMs = 1500;
// What the X server answers a grab that another client holds.
constexpr int xBadAccess = 10;

// The names of the core X errors a key grab can come back with.
const char* xErrorName(int code)
{
    switch (code) {
    case 1:
        return "BadRequest";
    case 2:
        return "BadValue";
    case 3:
        return "BadWindow";
    case 8:
        return "BadMatch";
    case xBadAccess:
        return "BadAccess";
    case 11:
        return "BadAlloc";
    case 16:
        return "BadLength";
    case 17:
        return "BadImplementation";
    default:
        return "unknown X error";
    }
}

// A refused hot key is logged by its cause: only BadAccess means that another program
// holds the combination.
void logRefusal(std::optional<int> xError)
{
    if (!xError)
        qCCritical(log::menubar(),
                   "global shortcut registration failed: no X server or no such key to grab");
    else if (*xError == xBadAccess)
        qCCritical(log::menubar(),
                   "global shortcut registration failed (%d): another app may already own it",
                   *xError);
    else
        qCCritical(log::menubar(),
                   "global shortcut registration failed (%d): the X server refused the grab (%s)",
                   *xError, xErrorName(*xError));
}

bool isOwnWindow(const ActiveWindow& window)
{
    if (window.pid && *window.pid == QCoreApplication::applicationPid())
        return true;
    for (QWindow* own : QGuiApplication::allWindows()) {
        if (own->handle() && own->winId() == window.window)
            return true;
    }
    return false;
}

// Makes the objects of the panel's engine a slice at a time, one slice each turn of the event
// loop, so that input, painting and the rest of the start-up go on between them.
class SlicedIncubation : public QObject, public QQmlIncubationController {
public:
    static constexpr int sliceMs = 4;

    SlicedIncubation()
    {
        m_turn.setInterval(0);
        QObject::connect(&m_turn, &QTimer::timeout, this, [this] { incubateFor(sliceMs); });
    }

protected:
    void incubatingObjectCountChanged(int count) override
    {
        if (count > 0)
            m_turn.start();
        else
            m_turn.stop();
    }

private:
    QTimer m_turn;
};

class PanelIncubator : public QQmlIncubator {
public:
    explicit PanelIncubator(std::function<void(Status)> onStatus)
        : QQmlIncubator(Asynchronous), m_onStatus(std::move(onStatus))
    {
    }

protected:
    void statusChanged(Status status) override { m_onStatus(status); }

private:
    std::function<void(Status)> m_onStatus;
};

} // namespace

QIcon MenuBarController::statusIcon(bool updateWaiting)
{
    const int size = 64;
    // The program's own tray picture; a build without it shows the clipboard symbol of our
    // set, never a theme's icon, which a bare window manager does not have.
    QIcon base = QIcon(QStringLiteral(":/icons/pinora.svg"));
    if (base.isNull())
        base = QIcon(QPixmap::fromImage(
            SymbolIcon::picture(QStringLiteral("doc.on.clipboard"), QSize(size, size),
                                QGuiApplication::palette().color(QPalette::WindowText))));
    if (!updateWaiting)
        return base;
    // The waiting update: a dot at the top right with a ring cut out of the icon around it.
    QPixmap pixmap = base.pixmap(size, size);
    if (pixmap.isNull())
        pixmap = QPixmap(size, size), pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal dot = size * 7.0 / 18.0;
    const QRectF dotRect(size - dot, 0, dot, dot);
    const qreal ring = size * 1.5 / 18.0;
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(dotRect.adjusted(-ring, -ring, ring, ring));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(QColor(0xE5, 0x48, 0x4D));
    painter.drawEllipse(dotRect);
    painter.end();
    return QIcon(pixmap);
}

MenuBarController::MenuBarController(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_focusReturn(&isOwnWindow),
      m_copyGate([board = QPointer<Pasteboard>(m_services.panel.pasteboard)] {
          return board ? ClipboardService::changeCount(*board) : qint64(0);
      })
{
    if (m_services.panel.updater) {
        QPointer<MenuBarController> self(this);
        m_services.panel.updater->onPendingUpdateChange = [self] {
            if (self)
                self->refreshStatusIcon();
        };
    }
}

MenuBarController::~MenuBarController()
{
    if (m_services.panel.updater)
        m_services.panel.updater->onPendingUpdateChange = nullptr;
    if (m_services.panel.shortcuts && m_installed) {
        m_services.panel.shortcuts->registerGlobalShortcut = nullptr;
        m_services.panel.shortcuts->unregisterGlobalShortcut = nullptr;
    }
    if (m_services.panel.autoPaste && m_installed)
        m_services.panel.autoPaste->aroundConsentPrompt = nullptr;
    unregisterHotKey();
    if (m_tray)
        m_tray->hide();
    // The window sends events while it is destroyed, by then no longer a QQuickWindow;
    // the filter must not look at them from a controller that is going too.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    if (m_window)
        delete m_window.data();
}

void MenuBarController::install()
{
    if (m_installed)
        return;
    m_installed = true;

    m_tray = std::make_unique<QSystemTrayIcon>();
    connect(m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Context)
                    trayMenuClicked();
                else if (reason == QSystemTrayIcon::Trigger)
                    trayClicked();
            });
    refreshStatusIcon();
    m_tray->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(log::menubar(), "no system tray; the hot key and the main menu open the panel");

    MenuBarPanel::Callbacks callbacks;
    QPointer<MenuBarController> self(this);
    callbacks.onCopied = [self](MenuBarCopyGate::Ticket ticket,
                                std::function<QCoro::Task<bool>()> stillHolds) {
        if (self)
            self->handleCopied(ticket, std::move(stillHolds));
    };
    callbacks.onOpenMainWindow = [self](std::optional<QUuid> folder) {
        if (self)
            self->openMainWindow(folder);
    };
    callbacks.onShowUpdate = [self] {
        if (self)
            self->showUpdate();
    };
    m_panel = std::make_unique<MenuBarPanel>(m_services.panel, m_copyGate, m_dropHold,
                                             m_panelActions, std::move(callbacks));

    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The panel's pictures come as the grid's do: decoded off the GUI thread, and for a card
    // pulled without its files, through the card contents. The services outlive the engine.
    if (const MenuBarPanel::Services& panel = m_services.panel; panel.images && panel.context)
        CardThumbnailProvider::installIn(
            m_engine.get(), panel.images->store(),
            [context = panel.context, images = panel.images](QUuid clipID) {
                return CardThumbnailProvider::fetchRemote(*context, *images, clipID);
            });
    auto incubation = std::make_unique<SlicedIncubation>();
    m_engine->setIncubationController(incubation.get());
    m_incubation = std::move(incubation);
    // The panel's types load on the engine's loader thread.
    m_component = std::make_unique<QQmlComponent>(
        m_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Pinora/MenuBar/MenuBarPanelWindow.qml")),
        QQmlComponent::Asynchronous);
    if (m_component->isLoading())
        connect(m_component.get(), &QQmlComponent::statusChanged, this,
                &MenuBarController::makePanelWindow);
    else
        makePanelWindow();

    if (m_services.panel.shortcuts) {
        m_services.panel.shortcuts->registerGlobalShortcut = [self](const ShortcutCombo& combo) {
            return self && self->registerHotKey(combo);
        };
        m_services.panel.shortcuts->unregisterGlobalShortcut = [self] {
            if (self)
                self->unregisterHotKey();
        };
        m_services.panel.shortcuts->registerCurrentGlobalShortcut();
    }
    if (m_services.panel.autoPaste)
        m_services.panel.autoPaste->aroundConsentPrompt = [self](const std::function<void()>& ask) {
            if (self)
                self->keepPanelAround(ask);
            else
                ask();
        };
    if (m_services.keyboard)
        connect(m_services.keyboard, &KeyboardPlatform::hotKeyPressed, this, [this] {
            qCInfo(log::menubar(), "hot key pressed");
            toggle();
        });
    qCInfo(log::menubar(), "menu bar ready");
}

void MenuBarController::makePanelWindow()
{
    if (!m_component || m_component->isLoading() || m_incubator)
        return;
    if (!m_component->isReady()) {
        qCCritical(log::menubar()) << "the tray panel could not be made:" << m_component->errors();
        return;
    }
    QPointer<MenuBarController> self(this);
    auto incubator = std::make_unique<PanelIncubator>([self](QQmlIncubator::Status status) {
        if (!self || !self->m_incubator)
            return;
        if (status == QQmlIncubator::Ready)
            self->panelWindowMade(self->m_incubator->object());
        else if (status == QQmlIncubator::Error)
            qCCritical(log::menubar())
                << "the tray panel could not be made:" << self->m_incubator->errors();
    });
    incubator->setInitialProperties({{QStringLiteral("panel"), QVariant::fromValue(m_panel.get())},
                                     {QStringLiteral("controller"), QVariant::fromValue(this)}});
    m_incubator = std::move(incubator);
    m_component->create(*m_incubator);
}

void MenuBarController::panelWindowMade(QObject* made)
{
    m_window = qobject_cast<QQuickWindow*>(made);
    if (!m_window) {
        qCCritical(log::menubar()) << "the tray panel is not a window:" << made;
        delete made;
        m_showWhenReady = false;
        return;
    }
    // Application-wide: the presses on our other windows tell a user's click on them from
    // the window manager handing them the focus.
    qApp->installEventFilter(this);
    // The panel grows with its cards and notices, also while it is being shown; it stays on
    // screen.
    QPointer<MenuBarController> self(this);
    auto keepOnScreen = [self] {
        if (self && self->m_panelAnchor.isValid())
            self->placePanel(self->m_panelAnchor);
    };
    connect(m_window, &QWindow::heightChanged, this, keepOnScreen);
    connect(m_window, &QWindow::widthChanged, this, keepOnScreen);
    qCInfo(log::menubar(), "panel ready");
    emit panelReady();
    if (std::exchange(m_showWhenReady, false))
        showPanel();
}

bool MenuBarController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWindowType() &&
        watched != m_window)
        pressedOnOwnWindow();
    if (watched != m_window || !m_panel)
        return QObject::eventFilter(watched, event);
    // Drops are taken by the whole window, so nothing in the panel can refuse them by
    // accident; the panel turns them into cards of the shown folder. A drag of one of our
    // own cards is a reorder: it goes on to the cells, which take it only when it began in
    // this panel.
    if (carriesOneOfOurCards(event))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (m_panel->isPasteDisabled()) {
            drag->ignore();
            m_panel->setDragOver(false);
        } else {
            drag->acceptProposedAction();
            m_panel->setDragOver(true);
        }
        return true;
    }
    case QEvent::DragLeave:
        // The cells hear of it too: a reorder that left them stops previewing.
        m_panel->setDragOver(false);
        return QObject::eventFilter(watched, event);
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        drop->acceptProposedAction();
        // The dropping program's data is only there while the drop event lasts.
        m_panel->acceptDrop(ContentDropTypes::snapshot(*drop->mimeData()));
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

void MenuBarController::refreshStatusIcon()
{
    if (!m_tray)
        return;
    const bool pending = m_services.panel.updater && m_services.panel.updater->hasPendingUpdate();
    QString description = l10n::text(QStringLiteral("menubar.label"));
    if (pending)
        description += QLatin1Char('\n') + l10n::text(QStringLiteral("menubar.update.available"));
    m_tray->setIcon(statusIcon(pending));
    m_tray->setToolTip(description);
}

bool MenuBarController::isPanelShown() const
{
    return m_window && m_window->isVisible();
}

bool MenuBarController::panelHasKeyboard() const
{
    return isPanelShown() && m_window->isActive();
}

void MenuBarController::toggle()
{
    if (isPanelShown() || m_awaitedShow != 0 || m_showWhenReady) {
        m_awaitedShow = 0;
        m_showWhenReady = false;
        closePanel(Close::dismiss);
        return;
    }
    showPanel();
}

void MenuBarController::trayClicked()
{
    trayActivated(Trigger::itemClick);
}

void MenuBarController::trayMenuClicked()
{
    trayActivated(Trigger::itemMenuClick);
}

void MenuBarController::trayActivated(Trigger trigger)
{
    // The click on the tray icon may already have taken the focus from the panel and closed
    // it. Only a click can have done that: a hot key pressed just after the panel closed
    // opens it. That close was the click's, and the click decides where the focus goes: a
    // left click gives it back to the window the panel opened over, a menu click keeps that
    // window for the status menu.
    const bool closedByThisClick =
        m_closeUnresolved && !isPanelShown() && m_lostFocusAt >= 0 &&
        QDateTime::currentMSecsSinceEpoch() - m_lostFocusAt < trayClickWindowMs;
    m_lostFocusAt = -1;
    settleClose(closedByThisClick ? trigger : Trigger::other, closedByThisClick);
    if (trigger == Trigger::itemMenuClick)
        showStatusMenu();
    else if (!closedByThisClick)
        toggle();
}

void MenuBarController::settleClose(Trigger trigger, bool clickedOnItem)
{
    if (!m_closeUnresolved)
        return;
    m_closeUnresolved = false;
    // A click on our own tray icon leaves Pinora in charge of the focus, whoever holds it now.
    activate(m_focusReturn.resolveClose(trigger, clickedOnItem || pinoraIsActive()));
}

void MenuBarController::showPanel()
{
    const bool beingMade = !m_window && ((m_component && m_component->isLoading()) ||
                                         (m_incubator && m_incubator->isLoading()));
    if (beingMade) {
        qCInfo(log::menubar(), "panel asked for while it is being made: shown once it is");
        m_showWhenReady = true;
        return;
    }
    if (!m_window || !m_panel)
        return;
    // Qt keeps a panel hidden a moment ago active until the X server's word that it lost
    // the focus has come through. Shown again before that, the late word would read as a
    // focus loss of the panel now shown and close it at once.
    if (!isPanelShown() && m_window->isActive()) {
        if (m_awaitedShow == 0)
            showOnceInactive();
        return;
    }
    showPanelNow();
}

void MenuBarController::showPanelNow()
{
    std::optional<ActiveWindow> frontmost;
    if (m_services.desktop) {
        const ActiveWindow active = m_services.desktop->activeWindow();
        if (active.isValid())
            frontmost = active;
    }
    settleClose(Trigger::other, false);
    m_focusReturn.recordOpening(frontmost);
    m_copyGate.beginSession();
    m_dropHold.reset();
    m_lostFocusAt = -1;
    m_shownFor.start();
    m_pressedSinceShow = false;
    m_tookFocusBack = false;
    m_panel->appeared();
    m_panelAnchor = panelAnchor();
    m_panelSide.reset();
    placePanel(m_panelAnchor);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
    qCInfo(log::menubar(), "panel shown");
    emit panelShownChanged();
    if (onPanelShown)
        onPanelShown();
}

QCoro::Task<> MenuBarController::showOnceInactive()
{
    QPointer<MenuBarController> self(this);
    const quint64 show = ++m_shows;
    m_awaitedShow = show;
    QPointer<QQuickWindow> window = m_window;
    QDeadlineTimer deadline(stillActiveFor);
    // Qt tells when the focus leaves the hidden panel; the wait ends there, or at the bound.
    while (window && window->isActive() && !deadline.hasExpired()) {
        auto change = qCoro(window.data(), &QWindow::activeChanged,
                            std::chrono::milliseconds(deadline.remainingTime()));
        co_await change;
        if (!self || m_awaitedShow != show)
            co_return;
    }
    if (!self || m_awaitedShow != show || !window)
        co_return;
    m_awaitedShow = 0;
    if (window->isActive())
        qCWarning(log::menubar(), "the panel still counts as focused since it was hidden");
    showPanelNow();
}

QRect MenuBarController::panelAnchor() const
{
    const QRect tray = m_tray ? m_tray->geometry() : QRect();
    if (tray.isValid() && !tray.isEmpty() && QGuiApplication::screenAt(tray.center()))
        return tray;
    return QRect(QCursor::pos(), QSize(1, 1));
}

void MenuBarController::placePanel(const QRect& anchor)
{
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (!m_panelSide)
        m_panelSide = PanelPlacement::openingSide(m_window->size(), anchor, area);
    const QRect frame = PanelPlacement::frame(m_window->size(), anchor, area, *m_panelSide);
    if (m_window->screen() != screen)
        m_window->setScreen(screen);
    if (m_window->geometry() != frame)
        m_window->setGeometry(frame);
}

void MenuBarController::closePanel(Close mode)
{
    if (!isPanelShown())
        return;
    m_focusReturn.setRequestedClose(mode);
    m_closingDeliberately = true;
    hidePanel(Trigger::other);
    m_closingDeliberately = false;
}

void MenuBarController::escapePressed()
{
    if (isPanelShown())
        hidePanel(Trigger::escapeKey);
}

void MenuBarController::panelFocusLost()
{
    if (!isPanelShown() || m_closingDeliberately || m_promptsOpen > 0)
        return;
    if (!shouldClose())
        return;
    if (isHandBack(QGuiApplication::focusWindow())) {
        m_tookFocusBack = true;
        if (QGuiApplication::focusWindow())
            qCInfo(log::menubar(), "panel kept: the focus was handed to another window of Pinora");
        else
            qCInfo(log::menubar(), "panel kept: no other program took the focus");
        m_window->raise();
        m_window->requestActivate();
        return;
    }
    closeOnFocusLoss();
}

bool MenuBarController::isHandBack(const QWindow* focus) const
{
    if (m_pressedSinceShow || m_tookFocusBack || !m_shownFor.isValid() ||
        m_shownFor.hasExpired(handBackWithinMs))
        return false;
    if (focus && focus != m_window)
        return true;
    // Qt gives up on the focus when no window of ours hears of it for a moment after one lost
    // it: also when the focus went to no window at all, or when the word that it came to the
    // panel is still on its way on a busy machine. Only another program holding it now is
    // the user leaving.
    if (!m_services.desktop)
        return false;
    const ActiveWindow active = m_services.desktop->activeWindow();
    return !active.isValid() || isOwnWindow(active);
}

void MenuBarController::pressedOnOwnWindow()
{
    if (!isPanelShown() || m_promptsOpen > 0)
        return;
    m_pressedSinceShow = true;
    // The window manager gives a clicked window the focus before the click reaches it: the
    // panel that took the focus back from that window was left by the user after all.
    if (m_tookFocusBack && !m_closingDeliberately)
        closeOnFocusLoss();
}

void MenuBarController::keepPanelAround(const std::function<void()>& ask)
{
    if (!isPanelShown()) {
        ask();
        return;
    }
    QPointer<MenuBarController> self(this);
    ++m_promptsOpen;
    ask();
    if (!self)
        return;
    if (--m_promptsOpen > 0 || !isPanelShown())
        return;
    qCInfo(log::menubar(), "panel kept through the consent prompt");
    m_window->raise();
    m_window->requestActivate();
}

void MenuBarController::closeOnFocusLoss()
{
    m_lostFocusAt = QDateTime::currentMSecsSinceEpoch();
    // Whether the focus went to another program or to a window of ours tells a click
    // elsewhere from the window manager handing the focus to our own window meanwhile.
    if (QGuiApplication::focusWindow())
        qCInfo(log::menubar(), "panel closed: the focus went to another window of Pinora");
    else
        qCInfo(log::menubar(), "panel closed: the focus left Pinora");
    // Whether this was a click on the tray icon is known only when that click arrives.
    hidePanel(std::nullopt);
    QTimer::singleShot(trayClickWindowMs, this, [this, close = ++m_unresolvedCloses] {
        if (close == m_unresolvedCloses)
            settleClose(Trigger::other, false);
    });
}

bool MenuBarController::shouldClose()
{
    const bool leftDown = QGuiApplication::mouseButtons() & Qt::LeftButton;
    switch (m_dropHold.shouldHold(leftDown)) {
    case MenuBarDropHold::Decision::close:
        return true;
    case MenuBarDropHold::Decision::holding:
        return false;
    case MenuBarDropHold::Decision::startHold:
        watchHold();
        return false;
    }
    return true;
}

QCoro::Task<> MenuBarController::watchHold()
{
    QPointer<MenuBarController> self(this);
    while (self && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        auto pause = QCoro::sleepFor(holdPoll);
        co_await pause;
    }
    for (int i = 0; self && self->m_dropHold.isDragOver() && i < dragOverPolls; ++i) {
        auto pause = QCoro::sleepFor(holdPoll);
        co_await pause;
    }
    if (!self)
        co_return;
    if (m_dropHold.endHold()) {
        if (isPanelShown()) {
            m_window->raise();
            m_window->requestActivate();
        }
        co_return;
    }
    closePanel(Close::keepFocus);
}

bool MenuBarController::pinoraIsActive() const
{
    return QGuiApplication::focusWindow() != nullptr ||
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void MenuBarController::hidePanel(std::optional<Trigger> trigger)
{
    const bool active = pinoraIsActive();
    m_panelAnchor = QRect();
    m_window->hide();
    settleClose(Trigger::other, false);
    std::optional<ActiveWindow> target;
    if (trigger)
        target = m_focusReturn.resolveClose(*trigger, active);
    else
        m_closeUnresolved = true;
    m_copyGate.setPanelShown(false);
    m_dropHold.reset();
    emit panelShownChanged();
    activate(target);
}

void MenuBarController::activate(const std::optional<ActiveWindow>& window)
{
    if (window && m_services.desktop)
        m_services.desktop->activate(*window);
}

MenuBarSyncLine MenuBarController::syncLine() const
{
    return MenuBarSyncLine::derive(m_services.syncState ? m_services.syncState()
                                                        : MenuBarSyncLine::Inputs{});
}

void MenuBarController::showStatusMenu()
{
    if (!m_tray)
        return;
    closePanel(Close::statusMenu);
    QPointer<MenuBarController> self(this);
    MenuBarStatusMenu target([self] {
        if (self)
            self->openMainWindow(std::nullopt);
    });
    std::unique_ptr<QMenu> menu = target.makeMenu(syncLine(), m_services.panel.shortcuts);
    applyTheme(*menu);
    emit statusMenuAboutToShow(menu.get());
    const QPoint at = QCursor::pos();
    auto run = [&menu, at] { menu->exec(at); };
    if (m_services.panel.shortcuts)
        m_services.panel.shortcuts->withGlobalShortcutPaused(run);
    else
        run();
    if (!self)
        return;
    if (target.choice() == MenuBarFocusReturn::StatusMenuChoice::panel) {
        showPanel();
        return;
    }
    activate(m_focusReturn.finishStatusMenu(target.choice(), pinoraIsActive()));
}

void MenuBarController::applyTheme(QMenu& menu) const
{
    // The desktop's widget palette may stay light while the user chose dark (the portal
    // tells the theme so); the menu takes the panel's colours.
    auto* theme =
        m_engine
            ? m_engine->singletonInstance<Theme*>(qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"))
            : nullptr;
    if (!theme)
        return;
    QPalette palette = menu.palette();
    palette.setColor(QPalette::Window, theme->windowBackground());
    palette.setColor(QPalette::Base, theme->textBackground());
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, theme->foreground());
    palette.setColor(QPalette::Disabled, QPalette::Text, theme->secondaryForeground());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, theme->secondaryForeground());
    menu.setPalette(palette);
}

void MenuBarController::openMainWindow(const std::optional<QUuid>& folder)
{
    closePanel(Close::keepFocus);
    const bool updateRequired = m_services.isUpdateRequired && m_services.isUpdateRequired();
    const MainWindowRoute route =
        m_services.panel.standardDefaults
            ? MainWindowRoute::make(m_services.actions, updateRequired,
                                    *m_services.panel.standardDefaults,
                                    m_services.presentMainWindow)
            : MainWindowRoute{m_services.actions, false, m_services.presentMainWindow};
    std::optional<AppAction> action;
    if (folder && !folder->isNull())
        action = AppAction::showFolder(*folder);
    route.deliver(action);
}

void MenuBarController::showUpdate()
{
    closePanel(Close::keepFocus);
    if (m_services.panel.updater)
        m_services.panel.updater->checkForUpdates();
}

void MenuBarController::handleCopied(MenuBarCopyGate::Ticket ticket,
                                     std::function<QCoro::Task<bool>()> stillHoldsCopy)
{
    if (m_copyGate.check(ticket, MenuBarCopyGate::Stage::panelClose))
        return;
    const std::optional<ActiveWindow> origin = m_focusReturn.origin();
    closePanel(Close::dismiss);
    if (!origin || m_focusReturn.isOwn(*origin) || !m_services.panel.autoPaste ||
        !m_services.panel.autoPaste->isEnabled())
        return;
    pasteWhenFocused(ticket, *origin, std::move(stillHoldsCopy));
}

QCoro::Task<> MenuBarController::pasteWhenFocused(MenuBarCopyGate::Ticket ticket,
                                                  ActiveWindow origin,
                                                  std::function<QCoro::Task<bool>()> stillHoldsCopy)
{
    QPointer<MenuBarController> self(this);
    for (int poll = 0;; ++poll) {
        if (!self || !m_services.desktop)
            co_return;
        if (m_services.desktop->activeWindow().window == origin.window)
            break;
        if (poll == focusPolls) {
            qCInfo(log::menubar(), "auto-paste: focus never returned to the target app; skipped "
                                   "(content is still on the clipboard)");
            co_return;
        }
        auto pause = QCoro::sleepFor(focusPollInterval);
        co_await pause;
    }
    auto settle = QCoro::sleepFor(settleBeforePaste);
    co_await settle;
    if (!self)
        co_return;
    // Another clipboard manager may take the clipboard over right after our write, offering
    // the same content: the paste still types what the user chose, so it goes on.
    const QSet<MenuBarCopyGate::DropReason> tolerated{
        MenuBarCopyGate::DropReason::clipboardChanged};
    if (m_copyGate.check(ticket, MenuBarCopyGate::Stage::autoPaste, tolerated))
        co_return;
    if (ticket.clipboardVersion != m_copyGate.clipboardVersion()) {
        bool holds = false;
        if (stillHoldsCopy) {
            auto reading = stillHoldsCopy();
            holds = co_await reading;
        }
        if (!self)
            co_return;
        if (!holds) {
            (void)m_copyGate.check(ticket, MenuBarCopyGate::Stage::autoPaste);
            co_return;
        }
        // A newer choice or a reopened panel during the read still wins.
        if (m_copyGate.check(ticket, MenuBarCopyGate::Stage::autoPaste, tolerated))
            co_return;
    }
    AutoPaste* autoPaste = m_services.panel.autoPaste;
    auto typing = autoPaste->perform();
    co_await typing;
}

bool MenuBarController::registerHotKey(const ShortcutCombo& combo)
{
    const std::optional<HotKey> hotKey = hotKeyFor(combo);
    if (!hotKey || !ShortcutModifierSet::hasShortcutModifier(combo.modifiers) ||
        !m_services.keyboard)
        return false;
    const std::pair<quint32, int> wanted{hotKey->keyCode, int(hotKey->modifiers)};
    if (m_registeredHotKey == wanted)
        return true;
    if (!m_services.keyboard->registerHotKey(*hotKey)) {
        logRefusal(m_services.keyboard->lastRefusalError());
        return false;
    }
    m_registeredHotKey = wanted;
    qCInfo(log::menubar(), "global shortcut registered (keyCode %u, modifiers %u)", wanted.first,
           unsigned(wanted.second));
    return true;
}

void MenuBarController::unregisterHotKey()
{
    if (!m_registeredHotKey)
        return;
    if (m_services.keyboard)
        m_services.keyboard->unregisterHotKey();
    m_registeredHotKey.reset();
    qCInfo(log::menubar(), "global shortcut unregistered");
}

} // namespace pinora
