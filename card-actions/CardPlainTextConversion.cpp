/*
 * Converts a rich-text card in two passes: convert reduces the HTML held by the caller's card,
 * then rewrite, inside the queued write, applies the result to the card as stored by then. The
 * card can change or go during each wait, so convert asks again after the first two, and rewrite
 * repeats the checks on refreshed values. The HTML travels along with its plain text to show
 * whether that reduction still fits.
 */
#include "CardPlainTextConversion.h"

#include "AwaitedCard.h"
#include "CardBody.h"
#include "CardEdit.h"
#include "CardTypeDetection.h"
#include "ClipCard.h"
#include "ClipQueries.h"
#include "HTMLPlainText.h"
#include "LeaseWait.h"
#include "ModelContext.h"

#include <QDateTime>

namespace pinora::CardPlainTextConversion {

namespace {

// Saves what the refresh brought in and answers `outcome`, or failed when that save fails.
Result<Outcome> saved(ModelContext& context, Outcome outcome)
{
    if (auto done = context.save(); !done)
        return done.error();
    return outcome;
}

Result<Outcome> rewrite(const std::shared_ptr<ClipCard>& card, ModelContext& context,
                        const QString& expectedHTML, const QString& plainText)
{
    if (!card->isAttached() || !CardEdit::cardExists(*card, card->id(), context))
        return Outcome::cardGone;
    if (auto refreshed = card->refreshFromStore(context); !refreshed)
        return refreshed.error();
    if (card->deletedAt())
        return saved(context, Outcome::cardGone);
    if (card->type() != ClipType::richText)
        return saved(context, Outcome::alreadyPlain);
    if (card->isAwaitingContent())
        return saved(context, Outcome::notReady);
    // The reduction made earlier is reused only for identical HTML. If "<b>a</b>" was reduced to
    // "a" but the store now holds "<b>b</b>", the new HTML is reduced here, within the write.
    const QString text =
        card->content() == expectedHTML ? plainText : HTMLPlainText::plainText(card->content());
    if (text.isEmpty())
        return saved(context, Outcome::noText);

    // Taken after the refresh, so a failed save puts back the values just read from the store, not
    // older ones.
    const CardEdit::CardValues before = CardEdit::CardValues::of(*card);
    CardEdit::setTextContent(*card, text);
    card->setUpdatedAt(QDateTime::currentDateTimeUtc());
    card->setNeedsSync(true);
    if (auto done = context.save(); !done) {
        before.restore(*card);
        return done.error();
    }
    return Outcome::converted;
}

} // namespace

QCoro::Task<Outcome> convert(std::shared_ptr<ClipCard> card, ModelContext& context,
                             ContentCheck contentIsHere)
{
    if (!card || !card->isAttached())
        co_return Outcome::cardGone;
    const AwaitedCard awaited(card);
    auto checking = contentIsHere();
    const bool here = co_await checking;
    if (awaited.isGone())
        co_return Outcome::cardGone;
    if (!here)
        co_return Outcome::notReady;
    // Asked only after the content check, because the card's type may have changed during that
    // wait.
    if (card->type() != ClipType::richText)
        co_return Outcome::alreadyPlain;

    // The body and its reduction are taken on the thread pool: a rich text may run to
    // many megabytes.
    struct Texts {
        QString html;
        QString plain;
    };
    // Shared with the reducing callback, which fills it on the pool; it is read only once the body
    // is reported as read.
    auto texts = std::make_shared<Texts>();
    auto reducing = CardBody::withBody(card, [texts](const ClipCard& held) {
        texts->html = held.content();
        texts->plain = HTMLPlainText::plainText(texts->html);
    });
    const CardBody::Reading reduced = co_await reducing;
    if (awaited.isGone())
        co_return Outcome::cardGone;
    if (reduced != CardBody::Reading::read)
        co_return Outcome::failed;

    // The rewrite runs apart from the window on what the store holds of the card.
    auto writing = userWriteApart<Outcome>(
        nullptr, context,
        [id = card->id(), html = texts->html,
         plainText = texts->plain](ModelContext& own) -> Result<Outcome> {
            // Looked up by id in the write's own context, so the caller's card object is not
            // touched from here.
            auto found = ClipQueries::storedCard(own, id);
            if (!found)
                return found.error();
            if (!*found)
                return Outcome::cardGone;
            return rewrite(*found, own, html, plainText);
        });
    Result<Outcome> outcome = co_await writing;
    co_return outcome ? *outcome : Outcome::failed;
}

} // namespace pinora::CardPlainTextConversion
