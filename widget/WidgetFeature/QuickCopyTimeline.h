#pragma once

#include "QuickCopyEntry.h"
#include "WidgetFamily.h"
#include "WidgetReloadScheduler.h"

#include <QObject>
#include <QThreadPool>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

// One placed widget: the entry it shows now, read afresh on every reload, and what its
// views need of it (the header, the grid's cells, the switcher's targets). Reads run on a
// worker thread and come back here; a read that finishes after a newer one started is
// dropped, and one that finds what is shown already changes nothing: the views keep their
// cells, and a card pressed meanwhile still takes its click. After a failed read it reads again 300 s later, and never on its own after a
// good one. A demonstration timeline shows the sample entry and never reads.
//
// GUI thread only.
class QuickCopyTimeline : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the widget program for each placed widget.")
    Q_PROPERTY(QString family READ familyName NOTIFY familyChanged)
    Q_PROPERTY(int columns READ columns NOTIFY familyChanged)
    Q_PROPERTY(int rows READ rows NOTIFY familyChanged)
    Q_PROPERTY(bool isDemo READ isDemo CONSTANT)
    Q_PROPERTY(QString folderName READ folderName NOTIFY entryChanged)
    Q_PROPERTY(bool readFailed READ readFailed NOTIFY entryChanged)
    // "none", "folderName", "cyclePill" or "tabBar".
    Q_PROPERTY(QString header READ header NOTIFY entryChanged)
    Q_PROPERTY(bool offersTapHint READ offersTapHint NOTIFY entryChanged)
    Q_PROPERTY(int visibleCardCount READ visibleCardCount NOTIFY entryChanged)
    // One map per grid slot, row by row; see cell().
    Q_PROPERTY(QVariantList cells READ cells NOTIFY entryChanged)
    // One map per folder offered: id, name, selected.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY entryChanged)
    // The stepper's and the pill's texts and targets; see switcher().
    Q_PROPERTY(QVariantMap switcher READ switcher NOTIFY entryChanged)

public:
    struct Services {
        // Reads the library for (folder to show, fallback folder).
        QuickCopyEntry::Loader load;
        // The version of an image card's thumbnail, read beside the library; without it a
        // picture rewritten under an unchanged card is not read again.
        QuickCopyEntry::PictureVersion pictureVersion;
        // The widget selection shared by every unpinned widget.
        std::function<std::optional<QUuid>()> selectedFolderID;
        // Runs the folder switch for a folder's UUID text.
        std::function<void(const QString&)> switchFolder;
        // Opens a card's link in Pinora.
        std::function<void(const QString&)> openLink;
        // The one-shot delay of the retry after a failed read.
        std::unique_ptr<WidgetReloadScheduler::Delay> retry;
    };

    QuickCopyTimeline(WidgetFamily family, Services services, QObject* parent = nullptr);
    // Shows the sample entry in `family`; touches no store. It keeps `services` but never
    // calls them: its tabs switch nothing and its cards open nothing.
    static std::unique_ptr<QuickCopyTimeline> demo(WidgetFamily family, Services services = {});

    const QuickCopyEntry& entry() const { return m_entry; }
    WidgetFamily family() const { return m_family; }
    void setFamily(WidgetFamily family);
    const std::optional<QUuid>& pinnedFolderID() const { return m_pinnedFolderID; }
    // Reloads when the pin changes; the automatic choice is no pin.
    void setPinnedFolderID(const std::optional<QUuid>& folderID);

    QString familyName() const { return WidgetLayout::rawValue(m_family); }
    int columns() const { return WidgetLayout::columns(m_family); }
    int rows() const { return WidgetLayout::rows(m_family); }
    bool isDemo() const { return m_demo; }
    QString folderName() const { return m_entry.folderName; }
    bool readFailed() const { return m_entry.readFailed; }
    QString header() const;
    bool offersTapHint() const;
    int visibleCardCount() const;
    QVariantList cells() const;
    QVariantList tabs() const;
    QVariantMap switcher() const;

    // Reads completed so far (including failed ones); the demonstration has none.
    int readCount() const { return m_readCount; }

public slots:
    // Reads the library again; nothing for the demonstration.
    void reload();

public:
    // A click on a tab, a stepper button or the pill.
    Q_INVOKABLE void switchFolder(const QString& folderID);
    // A click on a card: opens its link; the demonstration's cards open nothing.
    Q_INVOKABLE void openCard(const QString& cardID);

signals:
    void entryChanged();
    void familyChanged();

private:
    QuickCopyTimeline(WidgetFamily family, QuickCopyEntry entry, Services services);
    void apply(QuickCopyEntry entry);
    QVariantMap cell(const ExtensionClip& clip) const;

    WidgetFamily m_family;
    Services m_services;
    QuickCopyEntry m_entry;
    std::optional<QUuid> m_pinnedFolderID;
    bool m_demo = false;
    quint64 m_generation = 0;
    int m_readCount = 0;
};

} // namespace pinora
