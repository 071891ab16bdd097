/*
 * Runs the placed desktop widgets: each record becomes a timeline and a frameless window, and one
 * event filter serves all these windows. A signal from another process, a change in the store and
 * a window coming back into view all lead to a timeline's reload(). Choices made in the menu, the
 * gallery or the folder window change the state in memory on the GUI thread, then queue a copy of
 * the settings for writing on a single background thread. Code that runs later, from a menu, a
 * timer or after a wait, looks its widget up again instead of trusting an earlier reference, since
 * the widget may have been removed.
 */
#include "WidgetHost.h"

#include "AppGroup.h"
#include "ClipStore.h"
#include "CrossProcessSignals.h"
#include "DBusAppInstance.h"
#include "DesktopWindowHints.h"
#include "ExtensionLibrary.h"
#include "ExtensionPreferences.h"
#include "L10n.h"
#include "LinkHandOff.h"
#include "Log.h"
#include "LogFormat.h"
#include "SelectWidgetFolderIntent.h"
#include "UuidText.h"
#include "WidgetFolderOptions.h"
#include "WidgetRefresh.h"
#include "WidgetThumbnailProvider.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQuickItem>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <chrono>

namespace pinora {

namespace {

using namespace std::chrono_literals;

// A paste shows in the widget well within a second, and a burst of saves reads once.
constexpr auto storeWatchInterval = 250ms;
// Where a dragged window's new place is written, once it has come to rest.
constexpr int positionSaveDelayMs = 400;

const QUrl widgetContent(QStringLiteral("qrc:/qt/qml/Pinora/WidgetFeature/WidgetWindowContent.qml"));
const QUrl galleryContent(QStringLiteral("qrc:/qt/qml/Pinora/WidgetFeature/WidgetGalleryView.qml"));
const QUrl choiceContent(QStringLiteral("qrc:/qt/qml/Pinora/WidgetFeature/FolderChoiceView.qml"));

// A new widget goes to the top right of the screen, each further one a little lower.
QPoint defaultPosition(WidgetFamily family, int index)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize size = WidgetLayout::windowSize(family);
    // On a 1920 by 1080 area at 0,0, right() is 1919, so a window 300 wide starts at x = 1919 -
    // 300 - 24 = 1595. Index 0 gives y = 24 and index 3 gives 144; index 8 starts over at 24, so
    // the steps do not run off the bottom.
    return {area.right() - size.width() - 24, area.top() + 24 + (index % 8) * 40};
}

// The usable areas of the screens there are now.
QList<QRect> screenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

QVariantList optionList(const QList<WidgetFolderOption>& options)
{
    // Plain maps let QML read the fields without the option type being registered with it. The id
    // travels as text and comes back as text in folderChosen().
    QVariantList list;
    for (const WidgetFolderOption& option : options)
        list.append(QVariantMap{{QStringLiteral("id"), uuidText(option.id)},
                                {QStringLiteral("name"), option.name}});
    return list;
}

void logFailure(const char* what, const Status& status)
{
    // Also called on the record-writing thread, where nobody waits for a result: the log is the
    // one trace of a failed write.
    if (!status)
        qCWarning(log::widget(), "%s failed [%s]", what,
                  qUtf8Printable(LogFormat::errorCode(status.error())));
}

} // namespace

WidgetHost::WidgetHost(QString pinoraProgram, QObject* parent)
    : QObject(parent), m_pinoraProgram(std::move(pinoraProgram))
{
    // One writer, so that the records land in the order they were made.
    m_recordWrites.setMaxThreadCount(1);
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of the provider, so it is not deleted here.
    m_engine.addImageProvider(WidgetThumbnailProvider::providerID,
                              new WidgetThumbnailProvider(ImageStore::shared()));
    CrossProcessSignals::observe(WidgetRefresh::reloadSignalName(), this, [this] { reloadAll(); });
    m_storeWatch = std::make_unique<StoreChangeWatch>(
        ClipStore::configuration(AppGroup::identifier).url, storeWatchInterval);
    connect(m_storeWatch.get(), &StoreChangeWatch::changed, this, &WidgetHost::reloadAll);
    // A monitor unplugged while the widgets run takes none of them out of reach.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] {
        // Queued, so that screens and window positions are read after Qt has finished its own
        // handling of the removal.
        QMetaObject::invokeMethod(this, &WidgetHost::bringIntoReach, Qt::QueuedConnection);
    });
}

WidgetHost::~WidgetHost()
{
    // A place the user has just dragged a widget to is kept, even at log-out.
    m_recordWrites.waitForDone();
}

QuickCopyTimeline::Services WidgetHost::services()
{
    QuickCopyTimeline::Services services;
    services.load = QuickCopyEntry::libraryLoader(WidgetLayout::cardLimit);
    services.pictureVersion = QuickCopyEntry::thumbnailVersion(ImageStore::shared());
    services.selectedFolderID = [] { return ExtensionPreferences::selectedFolderID(); };
    services.switchFolder = [](const QString& folderID) {
        SelectWidgetFolderIntent intent;
        intent.folderID = folderID;
        intent.perform();
    };
    // The lambda keeps `this`; the timelines that receive it belong to m_placed and so go with the
    // host.
    services.openLink = [this](const QString& link) {
        auto opening = LinkHandOff::open(link, m_pinoraProgram, DBusAppInstance::defaultServiceName);
        // With `this` as context, the outcome is dropped if the host is gone before the link has
        // been handed over.
        QCoro::connect(std::move(opening), this, [](LinkHandOff::Outcome outcome) {
            if (outcome == LinkHandOff::Outcome::failed)
                qCWarning(log::widget(), "a card link could not be opened");
        });
    };
    services.retry = WidgetReloadScheduler::timerDelay();
    return services;
}

void WidgetHost::start()
{
    const Result<QList<WidgetInstanceSettings>> recorded = WidgetInstanceSettings::loadAll();
    if (!recorded) {
        qCWarning(log::widget(), "cannot read the placed widgets [%s]",
                  qUtf8Printable(LogFormat::errorCode(recorded.error())));
    } else {
        for (const WidgetInstanceSettings& settings : *recorded)
            place(settings);
    }
    // Also reached when the records could not be read, so the user gets a window in that case too.
    if (m_placed.empty())
        showGallery();
}

void WidgetHost::place(const WidgetInstanceSettings& settings)
{
    // Held by pointer so that its address stays the same while m_placed grows; the timer inside
    // could not be moved anyway.
    auto placed = std::make_unique<Placed>();
    placed->settings = settings;
    placed->timeline = std::make_unique<QuickCopyTimeline>(settings.family, services());
    // Set before the first reload() below, so that the first read is already for the right folder.
    placed->timeline->setPinnedFolderID(settings.pinnedFolderID);

    auto view = std::make_unique<QQuickView>(&m_engine, nullptr);
    view->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    view->setTitle(l10n::text(QStringLiteral("widget.displayName")));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    // Must come before setSource(), which creates the root object. QML gets a bare pointer to the
    // timeline: Placed declares `view` after `timeline`, so the window is destroyed first.
    view->setInitialProperties({{QStringLiteral("timeline"),
                                 QVariant::fromValue(placed->timeline.get())}});
    view->setSource(widgetContent);
    const QSize size = WidgetLayout::windowSize(settings.family);
    view->resize(size);
    // Equal minimum and maximum sizes keep the window from being resized.
    view->setMinimumSize(size);
    view->setMaximumSize(size);
    // A place kept from a monitor that is no longer there would leave the widget out of
    // reach, its menu with it.
    view->setPosition(WidgetLayout::reachablePosition(
        QRect(settings.position.value_or(defaultPosition(settings.family, int(m_placed.size()))),
              size),
        screenAreas()));
    view->installEventFilter(this);

    placed->positionSave.setSingleShot(true);
    placed->positionSave.setInterval(positionSaveDelayMs);
    // The timer is part of the Placed entry and stops with it. find() confirms that the window is
    // still placed before its position is read.
    connect(&placed->positionSave, &QTimer::timeout, this, [this, window = view.get()] {
        if (Placed* found = find(window)) {
            found->settings.position = window->position();
            save(found->settings);
        }
    });

    placed->view = std::move(view);
    placed->view->show();
    // Needs to follow show(), when the native window exists; eventFilter() applies the hints again
    // each time the window comes back into view.
    DesktopWindowHints::apply(placed->view.get());
    placed->timeline->reload();
    // From here on find() knows the window. Events that arrive earlier, for example during show(),
    // pass through the filter unhandled, so the first reload above does not depend on them.
    m_placed.push_back(std::move(placed));
}

void WidgetHost::bringIntoReach()
{
    const QList<QRect> areas = screenAreas();
    for (const auto& placed : m_placed) {
        const QPoint reachable = WidgetLayout::reachablePosition(placed->view->geometry(), areas);
        // Windows already within reach are left alone. A moved one gets a Move event, through
        // which eventFilter() also records its new place.
        if (reachable != placed->view->position())
            placed->view->setPosition(reachable);
    }
}

void WidgetHost::reloadAll()
{
    for (const auto& placed : m_placed)
        placed->timeline->reload();
}

// Null for a window that is not a placed widget. The result holds only until remove() erases the
// entry, so it is not kept across events.
WidgetHost::Placed* WidgetHost::find(QObject* window)
{
    for (const auto& placed : m_placed) {
        if (placed->view.get() == window)
            return placed.get();
    }
    return nullptr;
}

bool WidgetHost::eventFilter(QObject* watched, QEvent* event)
{
    Placed* placed = find(watched);
    if (!placed)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Expose: {
        // Shown again after being away (another desktop, a minimised session): read anew,
        // in case a change went by while nobody looked.
        const bool exposed = placed->view->isExposed();
        // Expose events also arrive while a window stays visible, so only the change from hidden
        // to visible reloads; otherwise such events would each cause a read.
        if (exposed && !placed->exposed) {
            DesktopWindowHints::apply(placed->view.get());
            placed->timeline->reload();
        }
        placed->exposed = exposed;
        break;
    }
    case QEvent::Move:
        // Starting a running timer begins its wait anew: moves at 0, 100 and 200 ms lead to one
        // write at about 600 ms.
        placed->positionSave.start();
        break;
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton) {
            showMenu(*placed, press->globalPosition().toPoint());
            // The right press ends here and does not reach the QML content; other buttons go on to
            // it.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WidgetHost::showMenu(Placed& placed, const QPoint& at)
{
    // popup() returns at once, so the menu has to outlive this function and delete itself on
    // closing.
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions run later, so they hold the id by value and not the Placed reference, which may
    // no longer be valid by then.
    const QUuid id = placed.settings.id;
    menu->addAction(l10n::text(QStringLiteral("widget.menu.configure")), this,
                    [this, id] { configure(id); });
    menu->addAction(l10n::text(QStringLiteral("widget.menu.add")), this, [this] { showGallery(); });
    menu->addSeparator();
    // The window goes after the menu has closed, not while its action still runs.
    menu->addAction(l10n::text(QStringLiteral("widget.menu.remove")), this, [this, id] {
        QMetaObject::invokeMethod(this, [this, id] { remove(id); }, Qt::QueuedConnection);
    });
    // Forces the native window into being; before that windowHandle() is null. The parent has to
    // be set before the menu pops up.
    menu->winId();
    menu->windowHandle()->setTransientParent(placed.view.get());
    menu->popup(at);
}

void WidgetHost::configure(const QUuid& id)
{
    // One window per widget: an open one is brought forward. The QPointer is null once that window
    // has deleted itself, so a leftover entry counts as none.
    if (QPointer<QQuickView> open = m_configurations.value(id)) {
        open->raise();
        open->requestActivate();
        return;
    }
    auto opening = openConfiguration(id);
    QCoro::connect(std::move(opening), this, [] {});
}

// The id is taken by value because the coroutine goes on after its caller has returned, when a
// reference could point to nothing.
QCoro::Task<void> WidgetHost::openConfiguration(QUuid id)
{
    QPointer<WidgetHost> self(this);
    // Folders are read on a pool thread, which keeps the GUI responsive. The lambda captures
    // nothing, so it can finish even after the host is gone.
    auto reading = QtConcurrent::run([] {
        return WidgetFolderOptions::suggested([] { return ExtensionLibrary::folders(true); });
    });
    // The event loop runs during this wait, so the host, the widget and the open windows are all
    // checked again afterwards.
    const QList<WidgetFolderOption> options = co_await reading;
    if (!self)
        co_return;
    auto found = std::find_if(m_placed.begin(), m_placed.end(),
                              [&](const auto& placed) { return placed->settings.id == id; });
    // Two quick requests can both get past the check in configure(), since the window is entered
    // only at the end; the later one finds the first one's window here and stops.
    if (found == m_placed.end() || m_configurations.value(id))
        co_return;
    Placed& placed = **found;
    // A window of its own that stays with the widget, not one embedded in it.
    auto* view = new QQuickView(&m_engine, nullptr);
    view->setTransientParent(placed.view.get());
    view->setTitle(l10n::text(QStringLiteral("intent.selectFolder.title")));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    // A widget without a pin shows the automatic entry as chosen; folderChosen() turns a null id
    // back into no pin.
    const QUuid pinned = placed.settings.pinnedFolderID.value_or(WidgetFolderOption::automaticID());
    view->setInitialProperties({{QStringLiteral("options"), optionList(options)},
                                {QStringLiteral("chosenID"), uuidText(pinned)}});
    view->setSource(choiceContent);
    view->resize(320, 380);
    QObject* root = view->rootObject();
    // These signals are declared in QML and unknown to the C++ compiler, so they are connected by
    // name.
    connect(root, SIGNAL(done()), view, SLOT(close()));
    connect(root, SIGNAL(chosen(QString)), this, SLOT(folderChosen(QString)));
    // The view has no owner, and m_configurations only watches it, so it deletes itself once
    // hidden. deleteLater() is needed because the view is still emitting this signal.
    connect(view, &QWindow::visibleChanged, view, [view](bool visible) {
        if (!visible)
            view->deleteLater();
    });
    m_configurations.insert(id, view);
    view->show();
}

void WidgetHost::folderChosen(const QString& folderID)
{
    // The signal carries only the folder. Which widget it is for follows from the sender, the root
    // object of one of the open configuration windows.
    const QObject* root = sender();
    for (auto open = m_configurations.cbegin(); open != m_configurations.cend(); ++open) {
        if (!open.value() || static_cast<QObject*>(open.value()->rootObject()) != root)
            continue;
        const QUuid id = open.key();
        auto found = std::find_if(m_placed.begin(), m_placed.end(),
                                  [&](const auto& placed) { return placed->settings.id == id; });
        const std::optional<QUuid> chosen = parseUuid(folderID);
        // A widget removed in the meantime, or text that is not a UUID, changes nothing.
        if (found == m_placed.end() || !chosen)
            return;
        Placed& placed = **found;
        // The automatic choice is no pin at all: the widget selection decides.
        placed.settings.pinnedFolderID =
            chosen->isNull() ? std::nullopt : std::optional<QUuid>(*chosen);
        save(placed.settings);
        // The timeline holds a pin of its own, so changing the settings alone would not switch the
        // cards.
        placed.timeline->setPinnedFolderID(placed.settings.pinnedFolderID);
        return;
    }
}

void WidgetHost::addWidget(const QString& family)
{
    const std::optional<WidgetFamily> chosen = WidgetLayout::familyFromRawValue(family);
    if (!chosen)
        return;
    WidgetInstanceSettings settings = WidgetInstanceSettings::make(*chosen);
    // Set before saving, so that the record and the window agree on the place. The count is taken
    // before the widget is added: with two already placed, the third gets index 2 and sits 104
    // below the top of the area.
    settings.position = defaultPosition(*chosen, int(m_placed.size()));
    save(settings);
    place(settings);
    // The new widget sits below every window: the gallery goes, so that it is in view.
    if (m_gallery)
        m_gallery->close();
}

void WidgetHost::remove(const QUuid& id)
{
    auto found = std::find_if(m_placed.begin(), m_placed.end(),
                              [&](const auto& placed) { return placed->settings.id == id; });
    if (found == m_placed.end())
        return;
    // The settings are copied because the entry is erased before the task need have run. Using the
    // same single thread as save() matters: a save queued earlier finishes first and cannot bring
    // the record back.
    m_recordWrites.start([settings = (*found)->settings] {
        logFailure("widget removal", settings.remove());
    });
    // Closing hides the window, which then deletes itself as arranged in openConfiguration().
    if (QPointer<QQuickView> open = m_configurations.take(id))
        open->close();
    (*found)->view->close();
    // Destroys the entry with its timer, so a position save still waiting cannot write the removed
    // record again.
    m_placed.erase(found);
}

void WidgetHost::save(const WidgetInstanceSettings& settings)
{
    // The task works on its own copy, so the GUI thread may go on changing the entry meanwhile.
    m_recordWrites.start([settings] { logFailure("widget record", settings.save()); });
}

void WidgetHost::releaseGallery()
{
    // Called through the event queue, because addWidget() closes the gallery from within a signal
    // of the gallery's own root object. It may have been shown again by then, and a visible
    // gallery is kept.
    if (!m_gallery || m_gallery->isVisible())
        return;
    // The view goes before the sample timelines its QML still points to.
    m_gallery.reset();
    m_previews.clear();
}

void WidgetHost::showGallery()
{
    if (!m_gallery) {
        for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large})
            m_previews.push_back(QuickCopyTimeline::demo(family));
        // QML receives bare pointers; m_previews keeps the timelines alive as long as the gallery
        // exists.
        QVariantList previews;
        for (const auto& preview : m_previews)
            previews.append(QVariant::fromValue(preview.get()));
        m_gallery = std::make_unique<QQuickView>(&m_engine, nullptr);
        m_gallery->setTitle(l10n::text(QStringLiteral("widget.gallery.title")));
        m_gallery->setResizeMode(QQuickView::SizeRootObjectToView);
        m_gallery->setInitialProperties({{QStringLiteral("previews"), previews}});
        m_gallery->setSource(galleryContent);
        m_gallery->resize(980, 560);
        connect(m_gallery->rootObject(), SIGNAL(addRequested(QString)), this,
                SLOT(addWidget(QString)));
        // The gallery is seldom open: a closed one gives its memory back.
        connect(m_gallery.get(), &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                QMetaObject::invokeMethod(this, &WidgetHost::releaseGallery, Qt::QueuedConnection);
        });
    }
    // An existing gallery skips the setup above and is only brought to the front, so repeated
    // requests do not open a second one.
    m_gallery->show();
    m_gallery->raise();
    m_gallery->requestActivate();
}

} // namespace pinora
