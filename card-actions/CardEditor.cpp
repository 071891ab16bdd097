#include "CardEditor.h"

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

#include <QPointer>

namespace pinora {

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
    if (m_content == content)
        return;
    m_content = content;
    emit fieldsChanged();
}

bool CardEditor::canSave() const
{
    if (m_snapshot && m_snapshot->isTitleOnly())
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

void CardEditor::prepare()
{
    if (!m_card || m_snapshot)
        return;
    m_snapshot.emplace(*m_card);
    m_title = m_snapshot->title;
    m_content = m_snapshot->content;
    emit fieldsChanged();
}

void CardEditor::takeDownloadedContent()
{
    if (!m_card)
        return;
    EditedCard fresh(*m_card);
    if (!m_snapshot || m_title == m_snapshot->title)
        m_title = fresh.title;
    m_content = fresh.content;
    m_snapshot.emplace(std::move(fresh));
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
    prepare();
    const std::optional<QString> content = m_snapshot->contentChange(m_content);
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
