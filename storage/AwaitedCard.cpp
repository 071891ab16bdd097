/*
 * Notes whether a card had a context, then judges its live state against that.
 */
#include "AwaitedCard.h"

#include "ClipCard.h"

namespace pinora {

// The other initialisers read m_card, which is declared first; card must not be null.
AwaitedCard::AwaitedCard(std::shared_ptr<ClipCard> card)
    : m_card(std::move(card)), m_id(m_card->id()), m_type(m_card->type()),
      m_wasStored(m_card->modelContext() != nullptr)
{
}

bool AwaitedCard::isGone() const
{
    if (m_wasStored && m_card->modelContext() == nullptr)
        return true;
    return m_card->isDeleted() || m_card->deletedAt().has_value();
}

} // namespace pinora
