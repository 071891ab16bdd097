#pragma once

#include "CancellationToken.h"
#include "ClipboardCapture.h"
#include "ClipboardMessages.h"
#include "Result.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class Folder;
class ImageCardAssets;
class ModelContext;

// Turns what the user pastes or drops into new cards of one folder: reads, decodes,
// checks for stored twins in the caller's scope, asks when there are some, saves, asks
// for a sync when a card was added, and answers with one Step whose text the caller
// shows as a toast.
//
// Items a save could not store (the store stayed busy, the folder went away) are kept,
// bytes and all, and saved in front of what the user pastes or drops next; the toast
// says so. For a drop they are the only copy left.
//
// The flow is idle, capturing (busy) or waiting for an answer to a duplicate prompt.
// Whatever a read, decode, check or save does (fails, is cancelled, the window closes),
// the flow is idle again when a step comes back, so a later paste always works.
class PasteFlow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(bool hasPrompt READ hasPrompt NOTIFY promptChanged)
    Q_PROPERTY(QString promptMessage READ promptMessage NOTIFY promptChanged)

public:
    struct DuplicatePrompt {
        QUuid id;
        QList<ClipboardCapture::Pending> pending;
        int duplicateCount = 0;
        // The folder of the first twin, named only when the whole library was searched.
        std::optional<QString> existingFolderName;
        CaptureSource source = CaptureSource::clipboard;

        ToastText message() const;
    };

    struct Step {
        enum class Kind {
            rejected,
            needsConfirmation,
            committed,
            busy,
            empty,
            noDestination,
            // The flow went away with its window during the capture; nothing more was done.
            abandoned,
        };

        Kind kind = Kind::empty;
        std::optional<ClipboardCapture::ReadError> error;
        std::optional<DuplicatePrompt> prompt;
        ClipboardCapture::BatchResult result;

        static Step rejected(ClipboardCapture::ReadError error)
        {
            return {Kind::rejected, error, {}, {}};
        }
        static Step committed(ClipboardCapture::BatchResult result)
        {
            return {Kind::committed, {}, {}, result};
        }
        static Step of(Kind kind) { return {kind, {}, {}, {}}; }

        // The toast of the step; nothing for a prompt, a refusal while busy, or a missing
        // folder (the caller decides what to say then). Any problem met shows as one,
        // also when other items were saved; items kept for the next try are named.
        std::optional<ToastText> message(CaptureSource source) const;
    };

    using Read =
        std::function<QCoro::Task<Result<ClipboardCapture::Snapshot, ClipboardCapture::ReadError>>(
            CancellationToken cancel)>;
    using Scope = std::function<ClipboardCapture::DuplicateScope()>;
    // The folder new cards go to; it may have to be made first, under the write lease.
    using Destination = std::function<QCoro::Task<Result<std::shared_ptr<Folder>>>()>;

    // `context` and `images` must outlive the flow. The operations should hold their
    // owner weakly.
    PasteFlow(ModelContext& context, ImageCardAssets& images, Read read, Scope duplicateScope,
              Destination destination, std::function<void()> scheduleSync,
              QObject* parent = nullptr);
    ~PasteFlow() override;

    bool isBusy() const { return m_busy; }
    const std::optional<DuplicatePrompt>& prompt() const { return m_prompt; }
    bool hasPrompt() const { return m_prompt.has_value(); }
    QString promptMessage() const;
    // What the last save left unstored, to be tried again with the next capture.
    const QList<ClipboardCapture::Pending>& unsaved() const { return m_unsaved; }

    // Captures the clipboard. Marks the flow busy before it first waits, so a second
    // command in the same turn is refused.
    QCoro::Task<Step> paste();
    // Captures the items of a drop, read by the caller.
    QCoro::Task<Step> add(ClipboardCapture::Snapshot snapshot);
    // Saves the prompt's items, twins included.
    QCoro::Task<Step> confirm(DuplicatePrompt prompt);
    // Forgets the waiting prompt; nothing is saved.
    Q_INVOKABLE void cancel();

signals:
    void busyChanged();
    void promptChanged();

private:
    friend struct BusyScope;
    void setBusy(bool busy);
    void setPrompt(std::optional<DuplicatePrompt> prompt);
    QCoro::Task<Step> capture(Result<ClipboardCapture::Snapshot, ClipboardCapture::ReadError> read,
                              CaptureSource source);
    QCoro::Task<Step> commit(QList<ClipboardCapture::Pending> items);
    std::optional<QString> folderName(const QUuid& id) const;

    ModelContext& m_context;
    ImageCardAssets& m_images;
    Read m_read;
    Scope m_duplicateScope;
    Destination m_destination;
    std::function<void()> m_scheduleSync;
    bool m_busy = false;
    std::optional<DuplicatePrompt> m_prompt;
    QList<ClipboardCapture::Pending> m_unsaved;
    CancellationSource m_closing;
};

} // namespace pinora
