/*
 * Keeps one widget's entry up to date and turns it into the maps and lists its views bind to.
 * reload() numbers a read and hands it to readInto(), which runs it on the shared pool and comes
 * back to the timeline's thread. There apply() stores the newest result, sets or cancels the retry
 * and signals a visible change. The getters compute their answers from m_entry and m_family on
 * each call, so both must be in place before a signal goes out.
 */
#include "QuickCopyTimeline.h"

#include "CardCellDisplay.h"
#include "ExtensionClipDisplay.h"
#include "FolderSwitcher.h"
#include "Log.h"
#include "UuidText.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <chrono>

namespace pinora {

namespace {

// Reads run one at a time per process: a widget's read is short, and several placed
// widgets reloading on one signal gain nothing from reading side by side.
QThreadPool& readPool()
{
    // The pool is never deleted, so no static destructor waits for a running read when the process
    // ends.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

QString headerName(WidgetLayout::Header header)
{
    switch (header) {
    case WidgetLayout::Header::none:
        return QStringLiteral("none");
    case WidgetLayout::Header::folderName:
        return QStringLiteral("folderName");
    case WidgetLayout::Header::cyclePill:
        return QStringLiteral("cyclePill");
    case WidgetLayout::Header::tabBar:
        return QStringLiteral("tabBar");
    }
    return {};
}

// A coroutine that outlives the call that started it. Its parameters are taken by value because
// references could dangle once it suspends, and the QPointer turns null if the timeline is
// destroyed meanwhile.
QCoro::Task<void> readInto(QPointer<QuickCopyTimeline> timeline, quint64 generation,
                           QuickCopyEntry::Loader load,
                           QuickCopyEntry::PictureVersion pictureVersion,
                           std::optional<QUuid> pinned, std::optional<QUuid> selected,
                           std::function<void(QuickCopyTimeline*, quint64, QuickCopyEntry)> done)
{
    // Both the library read and the thumbnail look-ups touch the disk, so they share one job on
    // the worker.
    auto reading = QtConcurrent::run(
        &readPool(), [load = std::move(load), pictureVersion = std::move(pictureVersion), pinned,
                      selected] {
            QuickCopyEntry entry = QuickCopyEntry::reading(pinned, selected, load);
            entry.notePictures(pictureVersion);
            return entry;
        });
    // The coroutine suspends here and goes on in the event loop of the thread that started it, so
    // what follows may touch the timeline.
    QuickCopyEntry entry = co_await reading;
    // The timeline may have been destroyed during the read; its result is then dropped.
    if (!timeline)
        co_return;
    done(timeline, generation, std::move(entry));
}

} // namespace

QuickCopyTimeline::QuickCopyTimeline(WidgetFamily family, Services services, QObject* parent)
    : QObject(parent), m_family(family), m_services(std::move(services))
{
}

// The entry is put in place at once, so no read is needed. m_demo makes reload(), switchFolder()
// and openCard() return early, whatever the services hold.
QuickCopyTimeline::QuickCopyTimeline(WidgetFamily family, QuickCopyEntry entry, Services services)
    : m_family(family), m_services(std::move(services)), m_entry(std::move(entry)), m_demo(true)
{
}

std::unique_ptr<QuickCopyTimeline> QuickCopyTimeline::demo(WidgetFamily family, Services services)
{
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<QuickCopyTimeline>(
        new QuickCopyTimeline(family, QuickCopyEntry::demo(), std::move(services)));
}

void QuickCopyTimeline::setFamily(WidgetFamily family)
{
    if (family == m_family)
        return;
    m_family = family;
    emit familyChanged();
    // No new read is needed, but the header, cells, tap hint and visible card count depend on the
    // family and are announced by this signal. Without it their bindings would keep the old
    // family's values.
    emit entryChanged();
}

void QuickCopyTimeline::setPinnedFolderID(const std::optional<QUuid>& folderID)
{
    // A null UUID counts as no pin. Changing from no pin to a null one is therefore no change and
    // starts no read.
    const std::optional<QUuid> pin =
        folderID && !folderID->isNull() ? folderID : std::optional<QUuid>();
    if (pin == m_pinnedFolderID)
        return;
    // Stored before the reload, which takes its pin from this member.
    m_pinnedFolderID = pin;
    reload();
}

void QuickCopyTimeline::reload()
{
    // Without a loader the timeline keeps the entry it has, and the generation does not move.
    if (m_demo || !m_services.load)
        return;
    // Of two reloads in quick succession, numbered 1 and 2, the first result arrives while
    // m_generation is 2 and is not shown; the second matches and is applied.
    const quint64 generation = ++m_generation;
    // The selection is taken now, on the calling thread, and the worker gets a copy. A missing
    // function counts as no selection.
    const std::optional<QUuid> selected =
        m_services.selectedFolderID ? m_services.selectedFolderID() : std::nullopt;
    // The callback is written inside a member function so that it may use private members, which
    // the free function readInto() cannot.
    auto task = readInto(this, generation, m_services.load, m_services.pictureVersion,
                         m_pinnedFolderID, selected,
                         [](QuickCopyTimeline* self, quint64 generation, QuickCopyEntry entry) {
                             // Counted before the generation test, so a read whose entry is
                             // dropped still counts as completed.
                             ++self->m_readCount;
                             // A newer read is on its way; its entry is the one to show.
                             if (generation == self->m_generation)
                                 self->apply(std::move(entry));
                         });
    // The callback is empty because readInto() has already handed the entry over by then.
    QCoro::connect(std::move(task), this, [] {});
}

void QuickCopyTimeline::apply(QuickCopyEntry entry)
{
    // The reload signal and the store's watch often both come for one paste, and a widget
    // reads again each time it is shown: most reads find what is on show. Announcing those
    // would make every cell anew under the pointer and drop a click pressed just before.
    const bool changed = !m_entry.showsTheSameAs(entry);
    // Stored even when it looks alike, so that the date moves on: the retry below is reckoned from
    // it. The comparison has to come first, while the old entry is still there.
    m_entry = std::move(entry);
    // Identifiers and counts only: what the cards say stays out of the log.
    qCInfo(log::widget(), "widget shows %d cards of %s%s", int(m_entry.cards.size()),
           m_entry.currentFolderID ? qUtf8Printable(uuidText(*m_entry.currentFolderID)) : "no folder",
           m_entry.readFailed ? " (read failed)" : "");
    if (m_services.retry) {
        if (const std::optional<QDateTime> at = m_entry.reloadAfter()) {
            // The time already gone since the entry was made is taken off: applied 2 s after a
            // failed read, it waits 298 s. A moment already past gives zero instead of a negative
            // wait.
            const auto wait = std::chrono::milliseconds(
                std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(*at)));
            m_services.retry->start(wait, [this] { reload(); });
        } else {
            // A good read ends a retry still pending from an earlier failure.
            m_services.retry->cancel();
        }
    }
    if (changed)
        emit entryChanged();
}

QString QuickCopyTimeline::header() const
{
    return headerName(WidgetLayout::header(m_family, m_entry));
}

bool QuickCopyTimeline::offersTapHint() const
{
    return WidgetLayout::offersTapHint(m_family, visibleCardCount());
}

int QuickCopyTimeline::visibleCardCount() const
{
    return WidgetLayout::visibleCount(m_family, int(m_entry.cards.size()));
}

QVariantMap QuickCopyTimeline::cell(const ExtensionClip& clip) const
{
    const auto art = CardCellDisplay::leadingArt(clip);
    // The map holds a colour in any case, transparent when the card has none, so the view need not
    // handle a missing value.
    const std::optional<QColor> swatch = ExtensionClipDisplay::swatchColor(clip);
    // The same text serves as the card's id and in its thumbnail address; openCard() parses it
    // back.
    const QString id = uuidText(clip.id);
    return {
        {QStringLiteral("present"), true},
        {QStringLiteral("id"), id},
        {QStringLiteral("imageTile"),
         CardCellDisplay::layout(clip) == CardCellDisplay::Layout::imageTile},
        {QStringLiteral("art"), art == CardCellDisplay::LeadingArt::image    ? QStringLiteral("image")
                                : art == CardCellDisplay::LeadingArt::swatch ? QStringLiteral("swatch")
                                                                             : QStringLiteral("none")},
        {QStringLiteral("swatch"), swatch.value_or(QColor(Qt::transparent))},
        {QStringLiteral("tint"), ExtensionClipDisplay::tint(clip)},
        {QStringLiteral("title"), clip.title},
        {QStringLiteral("preview"), ExtensionClipDisplay::preview(clip)},
        {QStringLiteral("displayTitle"), ExtensionClipDisplay::displayTitle(clip)},
        {QStringLiteral("titleLines"), ExtensionClipDisplay::titleLineLimit(clip)},
        {QStringLiteral("textPadding"), CardCellDisplay::textLeadingPadding(clip)},
        {QStringLiteral("accessibleName"), CardCellDisplay::accessibilityLabel(clip)},
        {QStringLiteral("accessibleValue"), CardCellDisplay::accessibilityValue(clip)},
        // A new address for each version of the picture, and only then: the image is read
        // afresh when its thumbnail changed, and stays as it is on a read that found it alike.
        {QStringLiteral("thumbnail"),
         clip.type == ClipType::image && !m_demo
             ? QStringLiteral("image://widgetthumb/%1?%2").arg(id, m_entry.pictureVersions.value(clip.id))
             : QString()},
    };
}

QVariantList QuickCopyTimeline::cells() const
{
    // The list has rows times columns maps even when there are fewer cards, so a view can place
    // them by position: with 2 columns, row 1, column 0 is item 2.
    QVariantList cells;
    const int count = int(m_entry.cards.size());
    for (int row = 0; row < rows(); ++row) {
        for (int column = 0; column < columns(); ++column) {
            const std::optional<int> index = WidgetLayout::cardIndex(m_family, row, column, count);
            // An empty slot carries nothing but "present", so a view has to test that key before
            // reading others.
            cells.append(index ? cell(m_entry.cards[*index])
                               : QVariantMap{{QStringLiteral("present"), false}});
        }
    }
    return cells;
}

QVariantList QuickCopyTimeline::tabs() const
{
    // Built for this call from the entry on show, so names and marks belong to the same read.
    const FolderSwitcher switcher{m_entry.tabs, m_entry.currentFolderID};
    QVariantList tabs;
    for (int i = 0; i < m_entry.tabs.size(); ++i) {
        tabs.append(QVariantMap{{QStringLiteral("id"), uuidText(m_entry.tabs[i].id)},
                                {QStringLiteral("name"), switcher.name(i)},
                                {QStringLiteral("selected"), switcher.isSelected(i)}});
    }
    return tabs;
}

QVariantMap QuickCopyTimeline::switcher() const
{
    const FolderSwitcher switcher{m_entry.tabs, m_entry.currentFolderID};
    // Besides hiding a switch with nowhere to go, this keeps the indexing below off an empty list.
    // With exactly two folders, previous and next are the same one: from index 0 both give 1.
    if (m_entry.tabs.size() < 2)
        return {};
    return {
        {QStringLiteral("stepper"), switcher.usesStepper()},
        {QStringLiteral("showsPosition"), switcher.pillShowsPosition()},
        {QStringLiteral("currentName"), switcher.name(switcher.currentIndex())},
        {QStringLiteral("positionText"), switcher.positionText()},
        {QStringLiteral("positionLabel"), switcher.positionLabel()},
        {QStringLiteral("previousID"), uuidText(m_entry.tabs[switcher.previousIndex()].id)},
        {QStringLiteral("previousLabel"), switcher.previousLabel()},
        {QStringLiteral("nextID"), uuidText(m_entry.tabs[switcher.nextIndex()].id)},
        {QStringLiteral("nextLabel"), switcher.nextLabel()},
    };
}

void QuickCopyTimeline::switchFolder(const QString& folderID)
{
    // The entry is left as it is, so the marked tab moves only when a later read is applied.
    if (!m_demo && m_services.switchFolder)
        m_services.switchFolder(folderID);
}

void QuickCopyTimeline::openCard(const QString& cardID)
{
    if (m_demo || !m_services.openLink)
        return;
    // Compared as UUIDs, so differences in how the text is written do not matter.
    const std::optional<QUuid> id = parseUuid(cardID);
    if (!id)
        return;
    // The card must still be in the entry on show; a click on one that a reload has since removed
    // opens nothing. The link is made from the card found.
    for (const ExtensionClip& clip : m_entry.cards) {
        if (clip.id == *id) {
            m_services.openLink(CardCellDisplay::linkText(clip));
            return;
        }
    }
}

} // namespace pinora
