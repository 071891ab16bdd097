/*
 * Adds to the rows of the card list the values a cell is drawn from, leaving the rows and their
 * order as they are. data reads the fields through the source's roles, joins them with the
 * selection and the feedback, and lets helpers such as CardCell turn them into role values, none
 * of them cached here. As these values also depend on state outside the source, the model emits
 * dataChanged itself: for all rows on a selection change, for the affected cards on feedback, and
 * later, in a queued call, for shortcut numbers.
 */
#include "CardCellModel.h"

#include "CardListModel.h"
#include "CardSelection.h"
#include "ClipTypeDisplay.h"
#include "ColorSwatch.h"

namespace pinora {

CardCellModel::CardCellModel(CardSelection* selection, CardCopyFeedback* feedback, QObject* parent)
    : QIdentityProxyModel(parent), m_selection(selection), m_feedback(feedback)
{
    // Either object may be null; data then reports no pick or no feedback.
    if (selection) {
        connect(selection, &CardSelection::isActiveChanged, this, &CardCellModel::selectionChanged);
        connect(selection, &CardSelection::pickedIDsChanged, this,
                &CardCellModel::selectionChanged);
    }
    if (feedback) {
        // Remembered so that the first change can also refresh the row the feedback leaves.
        m_feedbackCard = feedback->cardID();
        connect(feedback, &CardCopyFeedback::feedbackChanged, this,
                &CardCellModel::feedbackChanged);
    }
    // Shortcut numbers go with positions: every row whose place changed within the first
    // nine, or that left them, gets its number anew.
    connect(this, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // With nine slots, two rows inserted at 3 give 8 + 2 = 10: the old rows 7 and 8
                // now stand at 9 and 10 and must lose their numbers. An insert past the slots
                // passes -1, which asks for nothing.
                renumberThrough(first < shortcutSlots ? shortcutSlots - 1 + (last - first + 1)
                                                      : -1);
            });
    connect(this, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first) {
        // Later rows move up into the slots, so only the slots themselves need new numbers.
        renumberThrough(first < shortcutSlots ? shortcutSlots - 1 : -1);
    });
    connect(this, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int end, const QModelIndex&, int destination) {
                // Moving row 12 to 0 pushes rows 0 to 11 down by one, so the range ends at 12.
                if (std::min(start, destination) < shortcutSlots)
                    renumberThrough(std::max(end, destination));
            });
}

// Each read goes through data again. This relies on the CardListModel roles used here lying below
// HeadingRole: one at or above it would lead back into fieldsAt without end.
CardCellFields CardCellModel::fieldsAt(int row) const
{
    const QModelIndex at = index(row, 0);
    CardCellFields card;
    card.id = at.data(CardListModel::IdRole).toUuid();
    card.title = at.data(CardListModel::TitleRole).toString();
    card.preview = at.data(CardListModel::PreviewRole).toString();
    card.type =
        clipTypeFromRawValue(at.data(CardListModel::TypeRole).toString()).value_or(ClipType::other);
    card.canonicalUTI = at.data(CardListModel::CanonicalUTIRole).toString();
    const QVariant blob = at.data(CardListModel::BlobIDRole);
    // Unset and empty are different: isAwaitingContent asks only whether a blob id is set.
    if (blob.isValid() && !blob.isNull())
        card.blobID = blob.toString();
    return card;
}

// Scans from the top, so the cost grows with the row count. A CardListModel is asked for the id
// directly, another source through its role. The -1 for a null id lets emitRow pass over feedback
// that has no card.
int CardCellModel::rowOf(const QUuid& id) const
{
    if (id.isNull())
        return -1;
    auto* cards = qobject_cast<CardListModel*>(sourceModel());
    for (int row = 0; row < rowCount(); ++row) {
        const QUuid at =
            cards ? cards->idAt(row) : index(row, 0).data(CardListModel::IdRole).toUuid();
        if (at == id)
            return row;
    }
    return -1;
}

QString CardCellModel::thumbnailSource(const CardCellFields& card)
{
    if (card.type != ClipType::image)
        return {};
    return thumbnailSource(card.id, card.blobID.value_or(QString()));
}

// The blob id is part of the URL, so a new blob gives a new URL, which matters because Qt Quick
// caches images by URL. Encoding turns a/b into a%2Fb; passing all three values in one arg call
// keeps that %2 from being read as a place marker.
QString CardCellModel::thumbnailSource(const QUuid& id, const QString& blobID)
{
    return QStringLiteral("image://%1/%2?%3")
        .arg(thumbnailProvider, id.toString(QUuid::WithoutBraces).toUpper(),
             QString::fromLatin1(QUrl::toPercentEncoding(blobID)));
}

QVariant CardCellModel::data(const QModelIndex& index, int role) const
{
    // Roles from HeadingRole up are answered here, lower ones by the source.
    if (role < HeadingRole || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const CardCellFields card = fieldsAt(index.row());
    const bool active = m_selection && m_selection->isActive();
    const int ordinal = m_selection ? m_selection->ordinal(card.id) : 0;
    const std::optional<CardCopyFeedback::Kind> kind =
        m_feedback ? m_feedback->kindForCard(card.id) : std::nullopt;
    const int kindValue = kind ? int(*kind) : -1;
    switch (Role(role)) {
    case HeadingRole:
        return CardCell::heading(card).value_or(QString());
    case HasHeadingRole:
        return CardCell::heading(card).has_value();
    case BodyLineRole:
        return CardCell::bodyLine(card);
    case BodyLineLimitRole:
        return CardCell::bodyLineLimit(CardCell::heading(card).has_value());
    case TypeSymbolRole:
        return ClipTypeDisplay::iconName(card.type);
    case TypeTintRole:
        return ClipTypeDisplay::tint(card.type);
    case HasSwatchRole:
        return CardCell::swatchColor(card).has_value();
    case SwatchColorRole:
        return CardCell::swatchColor(card).value_or(QColor());
    case SwatchLabelRole:
        return ColorSwatch::label(card.preview);
    case IsImageRole:
        return card.type == ClipType::image;
    case ThumbnailSourceRole:
        return thumbnailSource(card);
    case PickOrdinalRole:
        return ordinal;
    case FeedbackKindRole:
        return kindValue;
    case FeedbackMessageRole:
        // kind has a value only when m_feedback is set, so the pointer needs no test of its own.
        return kind ? m_feedback->message() : QString();
    case FeedbackSymbolRole:
        return kind ? CardCell::overlay(*kind).symbol : QString();
    case FeedbackInProgressRole:
        return kind && CardCell::overlay(*kind).isInProgress;
    case FeedbackIsWarningRole:
        return kind && CardCell::overlay(*kind).isWarning;
    case IsHighlightedRole:
        return kindValue == int(CardCopyFeedback::Kind::copied) || ordinal > 0;
    case ShortcutNumberRole:
        // Rows 0 to 8 get the numbers 1 to 9; 0 means the row has none.
        return index.row() < shortcutSlots ? index.row() + 1 : 0;
    case AccessibleNameRole:
        return CardCell::accessibleLabel(card, active, ordinal);
    case AccessibleValueRole:
        return CardCell::accessibleValue(card);
    case AccessibleHintRole:
        return CardCell::accessibleHint(active);
    }
    return {};
}

QHash<int, QByteArray> CardCellModel::roleNames() const
{
    // Starting from the source's names lets a delegate use the list fields beside the added ones.
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert({{HeadingRole, "heading"},
                  {HasHeadingRole, "hasHeading"},
                  {BodyLineRole, "bodyLine"},
                  {BodyLineLimitRole, "bodyLineLimit"},
                  {TypeSymbolRole, "typeSymbol"},
                  {TypeTintRole, "typeTint"},
                  {HasSwatchRole, "hasSwatch"},
                  {SwatchColorRole, "swatchColor"},
                  {SwatchLabelRole, "swatchLabel"},
                  {IsImageRole, "isImage"},
                  {ThumbnailSourceRole, "thumbnailSource"},
                  {PickOrdinalRole, "pickOrdinal"},
                  {FeedbackKindRole, "feedbackKind"},
                  {FeedbackMessageRole, "feedbackMessage"},
                  {FeedbackSymbolRole, "feedbackSymbol"},
                  {FeedbackInProgressRole, "feedbackInProgress"},
                  {FeedbackIsWarningRole, "feedbackIsWarning"},
                  {IsHighlightedRole, "isHighlighted"},
                  {ShortcutNumberRole, "shortcutNumber"},
                  {AccessibleNameRole, "accessibleName"},
                  {AccessibleValueRole, "accessibleValue"},
                  {AccessibleHintRole, "accessibleHint"}});
    return names;
}

// Covers all rows, as switching selection mode changes the accessible name and hint of each card,
// not just of those picked.
void CardCellModel::selectionChanged()
{
    emitAll({PickOrdinalRole, IsHighlightedRole, AccessibleNameRole, AccessibleHintRole});
}

// Refreshes the card that had the feedback even when another has it now, or the old overlay would
// stay on screen. If only the kind changed, the card is the same and one signal is enough.
void CardCellModel::feedbackChanged()
{
    const QList<int> roles{FeedbackKindRole,       FeedbackMessageRole,   FeedbackSymbolRole,
                           FeedbackInProgressRole, FeedbackIsWarningRole, IsHighlightedRole};
    const QUuid before = m_feedbackCard;
    m_feedbackCard = m_feedback ? m_feedback->cardID() : QUuid();
    emitRow(before, roles);
    if (m_feedbackCard != before)
        emitRow(m_feedbackCard, roles);
}

// Asks for the numbers of rows 0 to `row` to be announced; a negative row asks for nothing.
// m_renumberThrough doubles as a flag: 0 or more means a call is already queued.
void CardCellModel::renumberThrough(int row)
{
    if (row < 0)
        return;
    // The views over this model hear of the insert, move or removal after it does: numbers
    // sent at once would reach the cells still at their old places, and a cell about to
    // be pushed down would keep the number of the place it leaves. So they go out once
    // every view has caught up, in one change for however many moves came before.
    const bool queued = m_renumberThrough >= 0;
    m_renumberThrough = std::max(m_renumberThrough, row);
    if (queued)
        return;
    // With this as the context object, Qt drops the queued call if the model is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Rows may have gone since the call was queued, hence the clamp; an empty model gives
            // -1 and no signal. The field is reset before emitting, so a change made by a receiver
            // can queue a new call.
            const int through = std::min(m_renumberThrough, rowCount() - 1);
            m_renumberThrough = -1;
            if (through >= 0)
                emit dataChanged(index(0, 0), index(through, 0), {ShortcutNumberRole});
        },
        Qt::QueuedConnection);
}

void CardCellModel::emitRow(const QUuid& id, const QList<int>& roles)
{
    const int row = rowOf(id);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, 0), roles);
}

void CardCellModel::emitAll(const QList<int>& roles)
{
    // An empty model has no last row: the range would end at row -1.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), roles);
}

} // namespace pinora
