#include "CardEditor.h"

#include "CardBody.h"
#include "CardEdit.h"
#include "CardTypeDetection.h"
#include "ClipCard.h"
#include "ClipCreation.h"
#include "ClipQueries.h"
#include "ClipboardService.h"
#include "LeaseWait.h"
#include "Folder.h"
#include "ModelContext.h"
#include "StarterFolders.h"
#include "StoreWrite.h"
#include "TextHelpers.h"
#include "Truncate.h"

#include <QPointer>

namespace pinora {

struct CardEditor::Opening {
    EditedCard snapshot;
    bool editsHere = true;
    QString preview;

    explicit Opening(const ClipCard& held) : snapshot(held)
    {
        editsHere = !snapshot.hasEditableContent() || CardEditor::editsHere(snapshot.content);
        if (!editsHere)
            preview = CardEditor::previewOf(snapshot.content);
    }
};

bool CardEditor::editsHere(QStringView content)
{
    // Every UTF-16 unit is at least one byte of UTF-8: a longer text never fits.
    if (content.size() > editableBytes)
        return false;
    qsizetype bytes = 0;
    qsizetype run = 0;
    for (const QChar c : content) {
        const char16_t u = c.unicode();
        // A surrogate pair is four bytes, two for each half.
        bytes += u < 0x80 ? 1 : u < 0x800 || c.isSurrogate() ? 2 : 3;
        run = c.isSpace() ? 0 : run + 1;
        if (run > editableRun)
            return false;
    }
    return bytes <= editableBytes;
}

QString CardEditor::previewOf(QStringView content)
{
    return Truncate::utf8(content.left(previewBytes), previewBytes);
}

CardEditor::CardEditor(ModelContext& context, std::shared_ptr<Folder> folder,
                       std::shared_ptr<ClipCard> card, QObject* parent)
    : QObject(parent), m_context(context), m_folder(std::move(folder)), m_card(std::move(card))
{
}

void CardEditor::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit fieldsChanged();
}

void CardEditor::setContent(const QString& content)
{
    // The text editor shows a stored card's body once it is in, and never one too long to
    // edit here: until then, and for such a body, nothing replaces it.
    if ((m_card && !m_snapshot) || !m_contentEditsHere || m_content == content)
        return;
    m_content = content;
    emit fieldsChanged();
}

bool CardEditor::canSave() const
{
    if (m_card && !m_snapshot)
        return false;
    // Only the title of a card whose body is not edited here can change.
    if (m_snapshot && (m_snapshot->isTitleOnly() || !m_contentEditsHere))
        return true;
    return containsNonWhitespace(m_content);
}

bool CardEditor::canSaveAsNew() const
{
    return m_snapshot && m_snapshot->type != ClipType::image &&
           m_snapshot->type != ClipType::other && !m_snapshot->isAwaitingContent;
}

QString CardEditor::deletedMessageKey() const
{
    return canSaveAsNew() ? QStringLiteral("editor.deleted.message")
                          : QStringLiteral("editor.deleted.messageTitleOnly");
}

void CardEditor::setSaveFailed(bool on)
{
    if (m_saveFailed != on) {
        m_saveFailed = on;
        emit alertsChanged();
    }
}

void CardEditor::setContentTooLarge(bool on)
{
    if (m_contentTooLarge != on) {
        m_contentTooLarge = on;
        emit alertsChanged();
    }
}

void CardEditor::setCardDeletedElsewhere(bool on)
{
    if (m_cardDeletedElsewhere != on) {
        m_cardDeletedElsewhere = on;
        emit alertsChanged();
    }
}

void CardEditor::setReadFailed(bool on)
{
    if (m_readFailed != on) {
        m_readFailed = on;
        emit alertsChanged();
    }
}

void CardEditor::prepare()
{
    if (!m_card || m_snapshot || m_opening)
        return;
    // The title is there without the body: the field is filled and editable at once.
    m_filledTitle = m_card->title();
    setTitle(m_filledTitle);
    auto task = takeSnapshot();
    QCoro::connect(std::move(task), this, [] {});
}

QCoro::Task<void> CardEditor::takeDownloadedContent()
{
    if (!m_card)
        co_return;
    if (m_snapshot)
        m_filledTitle = m_snapshot->title;
    auto taking = takeSnapshot();
    co_await taking;
}

QCoro::Task<void> CardEditor::takeSnapshot()
{
    QPointer<CardEditor> self(this);
    m_opening = true;
    auto opening = std::make_shared<std::optional<Opening>>();
    auto reading = CardBody::withBody(m_card, [opening](const ClipCard& held) {
        opening->emplace(held);
    });
    const CardBody::Reading read = co_await reading;
    if (!self)
        co_return;
    m_opening = false;
    if (read == CardBody::Reading::failed) {
        // The card may well be there still: it is not offered for discarding.
        if (!m_snapshot)
            setReadFailed(true);
        co_return;
    }
    if (read == CardBody::Reading::gone || !*opening) {
        // The card left the store since the sheet opened: there is nothing left to edit.
        if (!m_snapshot)
            setCardDeletedElsewhere(true);
        co_return;
    }
    take(std::move(**opening));
}

void CardEditor::take(Opening opening)
{
    if (m_title == m_filledTitle)
        m_title = opening.snapshot.title;
    m_filledTitle = opening.snapshot.title;
    m_content = opening.snapshot.content;
    m_contentEditsHere = opening.editsHere;
    m_contentPreview = std::move(opening.preview);
    m_snapshot.emplace(std::move(opening.snapshot));
    emit snapshotChanged();
    emit fieldsChanged();
}

void CardEditor::showFailure(const Error& error)
{
    const bool tooLarge = CardEdit::failure(error) == CardEdit::Failure::contentTooLarge ||
                          ClipCreation::failure(error) == ClipCreation::Failure::contentTooLarge;
    if (tooLarge)
        setContentTooLarge(true);
    else
        setSaveFailed(true);
}

void CardEditor::save()
{
    if (m_saving)
        return;
    auto task = saveInLine(editWrite());
    QCoro::connect(std::move(task), this, [] {});
}

void CardEditor::saveAsNew()
{
    if (m_saving || !m_snapshot)
        return;
    auto card = m_snapshot->makeNewCard(m_title, m_content);
    if (!card)
        return;
    auto task = saveInLine(insertion(card, m_snapshot->folderID));
    QCoro::connect(std::move(task), this, [] {});
}

QCoro::Task<void> CardEditor::saveInLine(Write write)
{
    if (!write)
        co_return;
    setSaving(true);
    QPointer<CardEditor> self(this);
    auto writing = userWriteApart(this, m_context, std::move(write));
    const Status saved = co_await writing;
    if (!self)
        co_return;
    setSaving(false);
    // What the user typed stays in the editor, with the alert.
    if (!saved) {
        if (CardEdit::failure(saved.error()) == CardEdit::Failure::cardDeleted)
            setCardDeletedElsewhere(true);
        else
            showFailure(saved.error());
        co_return;
    }
    emit closeRequested();
}

CardEditor::Write CardEditor::editWrite()
{
    if (!m_card) {
        const QString text = withoutSurroundingWhitespace(m_content).toString();
        if (text.isEmpty())
            return {};
        const ClipType type = ClipboardService::detectType(text);
        auto card = ClipCard::make(m_title, text, type, nullptr);
        card->setCanonicalUTI(ClipboardService::defaultUTI(type));
        return insertion(card, std::nullopt);
    }
    // Nothing is saved before the card's snapshot is in.
    if (!m_snapshot)
        return {};
    // A body not edited here is never written: it stays as stored, byte for byte.
    const std::optional<QString> content =
        m_contentEditsHere ? m_snapshot->contentChange(m_content) : std::nullopt;
    const std::optional<QString> title =
        m_title == m_snapshot->title ? std::nullopt : std::optional<QString>(m_title);
    // The stored card is edited, as the store holds it: an edit made elsewhere meanwhile
    // is refreshed in first.
    return [id = m_snapshot->id, title, content](ModelContext& own) -> Status {
        auto found = ClipQueries::storedCard(own, id);
        if (!found)
            return found.error();
        const std::shared_ptr<ClipCard> stored = *found;
        return StoreWrite::withLock(
            own, [&] { return CardEdit::save(stored, id, title, content, own); });
    };
}

CardEditor::Write CardEditor::insertion(std::shared_ptr<ClipCard> card,
                                        std::optional<QUuid> into) const
{
    const std::optional<QUuid> editorFolder =
        liveFolder(m_folder) ? std::optional<QUuid>(m_folder->id()) : std::nullopt;
    // The card is in no context yet and nobody else holds it: it goes to the writer whole.
    return [card, into, editorFolder](ModelContext& own) -> Status {
        std::shared_ptr<Folder> target;
        for (const std::optional<QUuid>& id : {into, editorFolder}) {
            if (!target && id)
                target = ClipQueries::liveFolder(own, *id);
        }
        if (!target) {
            const auto live = Folder::live(own);
            if (!live.isEmpty())
                target = live.first();
        }
        if (!target) {
            auto seeded = StarterFolders::createIfNeeded(own);
            if (!seeded)
                return seeded.error();
            target = seeded.value();
        }
        if (!target)
            return ClipCreation::error(ClipCreation::Failure::missingFolder);
        card->setFolder(target);
        card->setFolderID(target->id());
        Status saved = ClipCreation::save(card, own);
        // The creation takes a refused card out of the context itself; this only makes
        // sure, and does nothing when it is already out.
        if (!saved)
            own.remove(card);
        return saved;
    };
}

void CardEditor::setSaving(bool on)
{
    if (m_saving == on)
        return;
    m_saving = on;
    emit savingChanged();
}

void CardEditor::discard()
{
    emit closeRequested();
}

std::shared_ptr<Folder> CardEditor::liveFolder(const std::shared_ptr<Folder>& folder) const
{
    if (!folder || !folder->isAttached() || folder->deletedAt())
        return nullptr;
    return folder;
}


} // namespace pinora
