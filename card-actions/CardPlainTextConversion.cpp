#include "CardPlainTextConversion.h"

#include "AwaitedCard.h"
#include "BackgroundWork.h"
#include "CardEdit.h"
#include "CardTypeDetection.h"
#include "ClipCard.h"
#include "HTMLPlainText.h"
#include "ModelContext.h"
#include "LeaseWait.h"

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
    const QString text =
        card->content() == expectedHTML ? plainText : HTMLPlainText::plainText(card->content());
    if (text.isEmpty())
        return saved(context, Outcome::noText);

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
    if (card->type() != ClipType::richText)
        co_return Outcome::alreadyPlain;

    const QString html = card->content();
    auto reducing =
        ClipboardCapture::inBackground([html] { return HTMLPlainText::plainText(html); });
    const QString plainText = co_await reducing;
    if (awaited.isGone())
        co_return Outcome::cardGone;

    auto writing = userWrite<Outcome>(
        nullptr, context, [&] { return rewrite(card, context, html, plainText); });
    Result<Outcome> outcome = co_await writing;
    co_return outcome ? *outcome : Outcome::failed;
}

} // namespace pinora::CardPlainTextConversion
