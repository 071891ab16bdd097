#pragma once

#include "DailyHint.h"
#include "PastePermissionTip.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class DefaultsSuite;
class Folder;
class ModelContext;

// The tip of the day above the main window's card grid, and the one-time paste tip. The
// home screen keeps one per window: it refreshes the signals at start and whenever the
// window becomes active, and applies the account state whenever it changes. No tip is
// chosen before both a refresh and a known account state have been applied.
class DailyHintModel : public QObject {
    Q_OBJECT
    // The tip's raw value; empty while there is none.
    Q_PROPERTY(QString hint READ hintRawValue NOTIFY hintChanged)
    Q_PROPERTY(bool hasSignals READ hasSignals NOTIFY hasSignalsChanged)
    Q_PROPERTY(bool showsPastePermissionTip READ showsPastePermissionTip NOTIFY
                   showsPastePermissionTipChanged)
public:
    // What the model reads besides the library. Every member has the program's default.
    struct Sources {
        // The app-group suite: adoption milestones, starter ids, hidden smart folders.
        DefaultsSuite* shared = nullptr;
        // Auto-paste is switched on and allowed.
        std::function<bool()> autoPasteReady;
        // Today in the local time zone.
        std::function<QDate()> today;
    };

    // Over the program's suites, with the unavailable paste tip.
    explicit DailyHintModel(QObject* parent = nullptr);
    DailyHintModel(PastePermissionTip pastePermissionTip, Sources sources,
                   QObject* parent = nullptr);

    std::optional<DailyHint> hint() const { return m_hint; }
    QString hintRawValue() const;
    std::optional<DailyHints::Destination> destination() const;
    const DailyHints::Signals& signalsOfLastRefresh() const { return m_signals; }
    bool hasSignals() const { return m_hasSignals; }
    DailyHints::Plan plan() const { return m_plan; }
    std::optional<DailyHints::Plan> lastResolvedPlan() const { return m_lastResolvedPlan; }
    bool showsPastePermissionTip() const { return m_showsPastePermissionTip; }
    const PastePermissionTip& pastePermissionTip() const { return m_pasteTip; }

    // The account state; an unknown state keeps the tip of the last known one.
    void applyPlan(DailyHints::Plan plan);
    void updateAccountState(DailyHints::Plan plan) { applyPlan(plan); }

    // Records the milestones the library itself shows (card types other than the starter
    // cards', the images smart folder shown, folders changed from the starter ones,
    // auto-paste on), then picks today's tip again and looks at the paste tip.
    // `folders` are the live folders in display order.
    void refreshSignals(const QList<std::shared_ptr<Folder>>& folders, ModelContext& context);

    // After a paste into the main window that found something.
    Q_INVOKABLE void noteManualPaste();
    Q_INVOKABLE void recordPaste() { noteManualPaste(); }
    Q_INVOKABLE void pastePermissionTipDidAppear();
    Q_INVOKABLE void markPastePermissionTipSeen() { pastePermissionTipDidAppear(); }
    Q_INVOKABLE void dismissPastePermissionTip();
    // The grid's report about the paste tip's view.
    void pastePermissionTipEvent(PastePermissionTip::Event event);

signals:
    void hintChanged();
    void signalsChanged();
    void hasSignalsChanged();
    void planChanged();
    void lastResolvedPlanChanged();
    void showsPastePermissionTipChanged();

private:
    void recordLibraryMilestones(const QList<std::shared_ptr<Folder>>& folders,
                                 ModelContext& context);
    void refreshHint();
    void evaluatePastePermissionTip();
    void setShowsPastePermissionTip(bool shows);
    DefaultsSuite& shared() const;

    std::optional<DailyHint> m_hint;
    DailyHints::Signals m_signals;
    bool m_hasSignals = false;
    DailyHints::Plan m_plan = DailyHints::Plan::unknown;
    std::optional<DailyHints::Plan> m_lastResolvedPlan;
    bool m_showsPastePermissionTip = false;
    PastePermissionTip m_pasteTip;
    Sources m_sources;
};

} // namespace pinora
