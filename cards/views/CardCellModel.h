#pragma once

#include "CardCell.h"

#include <QIdentityProxyModel>
#include <QPointer>
#include <QUuid>

namespace pinora {

class CardCopyFeedback;
class CardSelection;

// The grid's list model seen through what its cells draw: besides the card's list fields,
// each row tells its heading and body text, its type's symbol and tint, its pick ordinal,
// the copy feedback it shows, its shortcut number and its screen-reader texts. Selection
// and feedback changes reach the rows they concern as data changes, so a cell never
// computes a rule itself.
class CardCellModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    enum Role {
        HeadingRole = Qt::UserRole + 100,
        HasHeadingRole,
        BodyLineRole,
        BodyLineLimitRole,
        TypeSymbolRole,
        TypeTintRole,
        HasSwatchRole,
        SwatchColorRole,
        SwatchLabelRole,
        IsImageRole,
        ThumbnailSourceRole,
        PickOrdinalRole,
        FeedbackKindRole,
        FeedbackMessageRole,
        FeedbackSymbolRole,
        FeedbackInProgressRole,
        FeedbackIsWarningRole,
        IsHighlightedRole,
        ShortcutNumberRole,
        AccessibleNameRole,
        AccessibleValueRole,
        AccessibleHintRole,
    };
    Q_ENUM(Role)

    // The first rows that carry a card shortcut (digits 1 to 9).
    static constexpr int shortcutSlots = 9;

    CardCellModel(CardSelection* selection, CardCopyFeedback* feedback, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    CardCellFields fieldsAt(int row) const;
    int rowOf(const QUuid& id) const;

    // "image://<provider>/<card id>?<blob id>": a new blob reloads the picture.
    static QString thumbnailSource(const CardCellFields& card);
    static QString thumbnailSource(const QUuid& id, const QString& blobID);
    static inline const QString thumbnailProvider = QStringLiteral("cardthumbnail");

private:
    void selectionChanged();
    void feedbackChanged();
    // Sends the shortcut numbers of rows 0 to `row` anew once the views have caught up.
    void renumberThrough(int row);
    void emitRow(const QUuid& id, const QList<int>& roles);
    void emitAll(const QList<int>& roles);

    QPointer<CardSelection> m_selection;
    QPointer<CardCopyFeedback> m_feedback;
    QUuid m_feedbackCard;
    int m_renumberThrough = -1;
};

} // namespace pinora
