#pragma once

#include "CaptureReadError.h"
#include "ClipCreation.h"
#include "ClipType.h"
#include "PendingContent.h"

#include <QByteArray>
#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pinora {
class Folder;
class ImageCardAssets;
class ModelContext;
} // namespace pinora

namespace pinora::ClipboardCapture {

// What became of one item, or the reason shown to the user.
class Outcome {
public:
    enum class Kind {
        captured,
        empty,
        imageTooLarge,
        contentTooLarge,
        imageFailed,
        saveFailed,
        // The store file went missing (removed or emptied) under the running program. No
        // store is made in its place; like saveFailed, the item is kept for another try.
        libraryMissing,
        unsupportedFile,
        fileUnreadable,
        clipboardUnreadable,
    };

    // Why an item was not stored, where that is known beyond its kind.
    enum class Cause {
        unknown,
        // The disk that holds the store or the image files had no room for it.
        diskFull,
    };

    // Any kind but captured, which carries the type of the stored card.
    Outcome(Kind kind, Cause cause = Cause::unknown) : m_kind(kind), m_cause(cause) {}
    static Outcome captured(ClipType type)
    {
        Outcome outcome(Kind::captured);
        outcome.m_type = type;
        return outcome;
    }

    Kind kind() const { return m_kind; }
    Cause cause() const { return m_cause; }
    // The item was not stored for want of a store to take it, and is kept to try again.
    bool keepsItem() const { return m_kind == Kind::saveFailed || m_kind == Kind::libraryMissing; }
    // The type of the stored card; nothing for every other kind.
    std::optional<ClipType> capturedType() const
    {
        return m_kind == Kind::captured ? std::optional<ClipType>(m_type) : std::nullopt;
    }

    friend bool operator==(const Outcome& a, const Outcome& b)
    {
        return a.m_kind == b.m_kind && a.capturedType() == b.capturedType() &&
               a.m_cause == b.m_cause;
    }

private:
    Kind m_kind;
    Cause m_cause = Cause::unknown;
    ClipType m_type = ClipType::text;
};

// A rejected read, as the outcome of the same name.
Outcome outcome(ReadError error);

// An item of a batch that was not stored, and why; a saveFailed is kept in `unsaved`
// instead.
struct Refusal {
    ClipType type = ClipType::text;
    Outcome outcome = Outcome::Kind::imageFailed;

    friend bool operator==(const Refusal&, const Refusal&) = default;
};

struct BatchResult {
    int added = 0;
    // The type of the stored card when exactly one was stored.
    std::optional<ClipType> singleType;
    // The last failure met.
    std::optional<Outcome> problem;
    // What a saveFailed left unstored, content and bytes included, in batch order: the
    // item that failed and every one after it. The caller keeps these to try again; for a
    // drop they are the only copy left.
    QList<Pending> unsaved{};
    // Every item refused for good on the way, in batch order.
    QList<Refusal> refused{};

    static BatchResult failed(Outcome problem, QList<Pending> unsaved = {})
    {
        return {0, std::nullopt, problem, std::move(unsaved)};
    }

    friend bool operator==(const BatchResult&, const BatchResult&) = default;
};

// Stores one item as a new card in front of `folder`. The card is made and saved apart from
// the window (see userWriteApart), `persist` running on that write's context; a card that
// cannot be saved has its blob files removed, so a failure leaves nothing behind. Gives
// captured, imageTooLarge, contentTooLarge, imageFailed, saveFailed or libraryMissing. The store's
// "write" lease is waited for without holding up the thread, up to the patience of a write the user
// started (userWritePatience); a store that stays busy longer gives saveFailed. `context` and
// `assets` must outlive the call.
QCoro::Task<Outcome> saveItem(Pending item, std::shared_ptr<Folder> folder, ModelContext& context,
                              ImageCardAssets& assets, ClipCreation::Persist persist);

// Stores the items one after another. A saveFailed (the folder is gone, the store
// stayed busy or refuses) or libraryMissing stops the batch and hands the items not stored back in
// `unsaved`; any other failure is noted and the rest are still stored.
QCoro::Task<BatchResult> save(QList<Pending> items, std::shared_ptr<Folder> folder,
                              ModelContext& context, ImageCardAssets& assets);

// Stores one image without a duplicate check, typed by its first bytes.
QCoro::Task<Outcome> saveImage(QByteArray bytes, std::shared_ptr<Folder> folder,
                               ModelContext& context, ImageCardAssets& assets);

} // namespace pinora::ClipboardCapture
