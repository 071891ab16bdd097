#include "CardEditor.h"

#include "CardEdit.h"
#include "CardTypeDetection.h"
#include "ClipCard.h"
#include "ClipCreation.h"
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
    auto task = saveInLine([this] { return saveNow(); });
    QCoro::connect(std::move(task), this, [] {});
}

void CardEditor::saveAsNew()
{
    auto task = saveInLine([this] { return saveAsNewNow(); });
    QCoro::connect(std::move(task), this, [] {});
}

QCoro::Task<void> CardEditor::saveInLine(std::function<bool()> write)
{
    // A second press while the first save waits for the store would save twice.
    if (m_saving)
        co_return;
    setSaving(true);
    QPointer<CardEditor> self(this);
    bool closing = false;
    auto writing = userWrite(this, m_context, [&]() -> Status {
        closing = write();
        return {};
    });
    const Status waited = co_await writing;
    if (!self)
        co_return;
    setSaving(false);
    // The store stayed busy: what the user typed stays in the editor, with the alert.
    if (!waited) {
        showFailure(waited.error());
        co_return;
    }
    if (closing)
        emit closeRequested();
}

bool CardEditor::saveNow()
{
    if (!m_card) {
        const QString text = withoutSurroundingWhitespace(m_content).toString();
        if (text.isEmpty())
            return false;
        const ClipType type = ClipboardService::detectType(text);
        auto card = ClipCard::make(m_title, text, type, nullptr);
        card->setCanonicalUTI(ClipboardService::defaultUTI(type));
        return insertNew(card, nullptr);
    }
    prepare();
    const std::optional<QString> content = m_snapshot->contentChange(m_content);
    const std::optional<QString> title =
        m_title == m_snapshot->title ? std::nullopt : std::optional<QString>(m_title);
    const QUuid id = m_snapshot->id;
    Status saved = StoreWrite::withLock(
        m_context, [&] { return CardEdit::save(m_card, id, title, content, m_context); });
    if (saved)
        return true;
    if (CardEdit::failure(saved.error()) == CardEdit::Failure::cardDeleted)
        setCardDeletedElsewhere(true);
    else
        showFailure(saved.error());
    return false;
}

bool CardEditor::saveAsNewNow()
{
    if (!m_snapshot)
        return false;
    auto card = m_snapshot->makeNewCard(m_title, m_content);
    if (!card)
        return false;
    std::shared_ptr<Folder> folder;
    if (m_snapshot->folderID)
        folder = folderWithID(*m_snapshot->folderID);
    return insertNew(card, folder);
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

bool CardEditor::insertNew(const std::shared_ptr<ClipCard>& card, std::shared_ptr<Folder> into)
{
    std::shared_ptr<Folder> target = liveFolder(into);
    if (!target)
        target = liveFolder(m_folder);
    if (!target) {
        const auto live = Folder::live(m_context);
        if (!live.isEmpty())
            target = live.first();
    }
    if (!target) {
        auto seeded = StarterFolders::createIfNeeded(m_context);
        if (!seeded) {
            setSaveFailed(true);
            return false;
        }
        target = seeded.value();
    }
    if (!target)
        return false;
    card->setFolder(target);
    card->setFolderID(target->id());
    if (Status saved = ClipCreation::save(card, m_context); !saved) {
        // The creation takes a refused card out of the context itself; this only makes
        // sure, and does nothing when it is already out.
        m_context.remove(card);
        showFailure(saved.error());
        return false;
    }
    return true;
}

std::shared_ptr<Folder> CardEditor::liveFolder(const std::shared_ptr<Folder>& folder) const
{
    if (!folder || !folder->isAttached() || folder->deletedAt())
        return nullptr;
    return folder;
}

std::shared_ptr<Folder> CardEditor::folderWithID(const QUuid& id) const
{
    FetchDescriptor<Folder> live;
    live.predicate = FolderKey::id == id && FolderKey::deletedAt.isNull();
    auto found = m_context.fetch(live);
    if (!found || found->isEmpty())
        return nullptr;
    return found->first();
}

} // namespace pinora
