/*
 * Keeps one card's view of a shared feedback source up to date. A new source, a new card
 * identifier or a change signalled by the source all end in follow(), which asks the source for
 * the kind that applies to this card and stores it with its text. Symbol, progress and warning are
 * not stored but worked out from the kind through look(), so markChanged covers them as well.
 */
#include "CopyFeedbackMark.h"

namespace pinora {

CopyFeedbackMark::Look CopyFeedbackMark::look(Kind kind)
{
    const QString problem = QStringLiteral("exclamationmark.circle");
    switch (kind) {
    case Kind::copied:
        return {};
    case Kind::downloading:
    case Kind::preparingShare:
        return {QString(), true, true};
    case Kind::recognizingText:
        return {QString(), true, false};
    case Kind::imageLoading:
    case Kind::textDownloading:
        return {QStringLiteral("clock"), false, true};
    case Kind::noTextFound:
        return {QStringLiteral("text.viewfinder"), false, true};
    case Kind::textRecognitionFailed:
    case Kind::copyFailed:
    case Kind::shareFailed:
    case Kind::clipboardChanged:
        return {problem, false, true};
    }
    return {};
}

CopyFeedbackMark::CopyFeedbackMark(QObject* parent) : QObject(parent) {}

void CopyFeedbackMark::setFeedback(CardCopyFeedback* feedback)
{
    if (m_feedback == feedback)
        return;
    // Without this the previous source would go on triggering follow() after being replaced.
    disconnect(m_watch);
    m_feedback = feedback;
    if (feedback)
        m_watch =
            connect(feedback, &CardCopyFeedback::feedbackChanged, this, &CopyFeedbackMark::follow);
    emit feedbackChanged();
    follow();
}

void CopyFeedbackMark::setFeedbackObject(QObject* feedback)
{
    setFeedback(qobject_cast<CardCopyFeedback*>(feedback));
}

void CopyFeedbackMark::setCardID(const QUuid& id)
{
    if (m_cardID == id)
        return;
    m_cardID = id;
    emit cardIDChanged();
    follow();
}

void CopyFeedbackMark::setCardIDValue(const QVariant& id)
{
    // Anything that is not a QUuid is read as text; text that is no UUID gives a null identifier,
    // for which follow() shows nothing.
    setCardID(id.metaType() == QMetaType::fromType<QUuid>() ? id.toUuid() : QUuid(id.toString()));
}

void CopyFeedbackMark::follow()
{
    std::optional<Kind> kind;
    if (m_feedback && !m_cardID.isNull())
        kind = m_feedback->kindForCard(m_cardID);
    // A kind is set only when m_feedback was non-null above, so the message can be read here
    // without a second check.
    const QString text = kind ? m_feedback->message() : QString();
    // The source signals for whichever card changed; a mark whose kind and text stay the same
    // keeps quiet.
    if (kind == m_kind && text == m_text)
        return;
    m_kind = kind;
    m_text = text;
    emit markChanged();
}

} // namespace pinora
