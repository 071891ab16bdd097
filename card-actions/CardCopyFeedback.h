#pragma once

#include "AwaitedCard.h"
#include "CancellationToken.h"
#include "ClipType.h"
#include "ImageTextRecognition.h"
#include "PasteboardWriter.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class CardAssets;
class ClipCard;
class Folder;
class ModelContext;
class Pasteboard;

// Copies cards back to the pasteboard (also their plain text and the text in their
// image) and shows how it goes on one card at a time. A copy may wait for content that
// is still on its way; meanwhile the user may copy another card, delete this one or copy
// elsewhere. Every operation takes a fresh token; after each wait it acts only while its
// token is still the newest, the feedback object still exists and its card is not gone,
// so an older operation never writes, shows or clears anything over a newer one.
//
// One per main window. `pasteboard` and `assets` must outlive it.
class CardCopyFeedback : public QObject {
    Q_OBJECT
    // The card showing feedback; null when none does.
    Q_PROPERTY(QUuid cardID READ cardID NOTIFY feedbackChanged)
    // The Kind shown, or -1 for none.
    Q_PROPERTY(int kind READ kindValue NOTIFY feedbackChanged)
    // The localised text of what is shown; empty for none.
    Q_PROPERTY(QString message READ message NOTIFY feedbackChanged)

public:
    enum class Kind {
        copied,
        downloading,
        imageLoading,
        textDownloading,
        recognizingText,
        noTextFound,
        textRecognitionFailed,
        copyFailed,
        preparingShare,
        shareFailed,
        clipboardChanged,
    };
    Q_ENUM(Kind)

    enum class CopyResult { copied, notReady, failed, clipboardChanged, abandoned };

    // What became of a copy into another folder; notReady carries the card's type, whose
    // loading message the caller shows.
    struct FolderCopyResult {
        enum class Outcome { notReady, copied, cardGone, imageSaveFailed, saveFailed };
        Outcome outcome = Outcome::copied;
        ClipType type = ClipType::text;

        friend bool operator==(const FolderCopyResult&, const FolderCopyResult&) = default;
    };

    // Starts the wait after which a shown outcome goes away: `done` runs once, `ms` later,
    // unless `owner` is gone by then. Replaceable so that tests step the time by hand.
    using ClearTimer = std::function<void(int ms, QObject* owner, std::function<void()> done)>;

    CardCopyFeedback(Pasteboard& pasteboard, CardAssets& assets,
                     ImageTextRecognition::Recognizer recognizer, QObject* parent = nullptr);
    ~CardCopyFeedback() override;

    void setClearTimer(ClearTimer timer);

    QUuid cardID() const { return m_cardID; }
    std::optional<Kind> kind() const { return m_kind; }
    int kindValue() const { return m_kind ? int(*m_kind) : -1; }
    QString message() const;

    // The kind shown on `cardID`, when it is that card that shows one.
    std::optional<Kind> kindForCard(const QUuid& cardID) const;

    // The localisation key of a kind shown on a card of `type`, and how long it stays.
    static QString messageKey(Kind kind, ClipType type);
    static int clearDelayMs(Kind kind);

    QCoro::Task<CopyResult> copy(std::shared_ptr<ClipCard> card);
    // Links, rich text and colours as their plain text; true when it is on the pasteboard.
    QCoro::Task<bool> copyPlainText(std::shared_ptr<ClipCard> card);
    // The text recognised in an image card; true when it is on the pasteboard.
    QCoro::Task<bool> copyImageText(std::shared_ptr<ClipCard> card);
    // The original bytes of an image or file card written as its share file under `root`
    // (see CardFileShare); the file's path, or nothing when it could not be made or a
    // newer operation took over.
    QCoro::Task<std::optional<QString>> prepareShareFile(std::shared_ptr<ClipCard> card,
                                                         QString root);

    // Copies the card as a new card in front of `folder`; touches no feedback. The copy is
    // made and saved apart from the window (see userWriteApart) from what the store holds
    // of the card; an image or file card's bytes first go to blob files of the copy's own,
    // written off the window's thread. A store that stays busy past the user's patience
    // gives saveFailed; a copy not saved leaves no files behind. `context` and `assets`
    // must outlive the call.
    static QCoro::Task<FolderCopyResult> copyToFolder(std::shared_ptr<ClipCard> card,
                                                      std::shared_ptr<Folder> folder,
                                                      ModelContext& context, CardAssets& assets);

signals:
    void feedbackChanged();
    // A text for screen readers, posted with every kind shown.
    void announced(const QString& text);

private:
    qint64 reset();
    qint64 begin(const ClipCard& card, Kind progress);
    void finish(Kind kind, const AwaitedCard& card, qint64 token);
    void clearIfStill(Kind progress, qint64 token);
    void show(const QUuid& cardID, std::optional<Kind> kind);
    void announce(Kind kind, ClipType type);
    bool isCurrent(qint64 token, const AwaitedCard& card) const;
    // The end of every copy: refused when the clipboard changed since `countBefore`, else
    // the item made for the card written, the card marked used and the outcome shown; an
    // empty item fails.
    CopyResult writeMade(const PasteboardWriter::Item& item, ClipCard& card, qint64 countBefore,
                         const AwaitedCard& awaited, qint64 token);

    friend struct FeedbackExit;

    Pasteboard& m_pasteboard;
    CardAssets& m_assets;
    ImageTextRecognition::Recognizer m_recognize;
    ClearTimer m_clearTimer;
    QUuid m_cardID;
    std::optional<Kind> m_kind;
    std::optional<ClipType> m_kindType;
    qint64 m_token = 0;
    std::optional<CancellationSource> m_recognition;
};

} // namespace pinora
