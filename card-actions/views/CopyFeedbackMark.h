#pragma once

#include "CardCopyFeedback.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pinora {

// What one card shows of the window's copy feedback: a grid cell puts one beside its
// card, gives it the window's CardCopyFeedback and the card's identifier, and binds its
// overlay to the rest. The mark follows the feedback by itself, so the outcome appears on
// the card and goes again when the feedback clears it (1.4 s, 3 s for problems).
//
//     CopyFeedbackMark { id: mark; feedback: copyFeedback; cardID: model.id }
//     CopiedOverlay { visible: mark.shown; text: mark.text; symbol: mark.symbol … }
//
// CopyFeedbackOverlay does exactly that, with the overlay's transitions.
class CopyFeedbackMark : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* feedback READ feedbackObject WRITE setFeedbackObject NOTIFY feedbackChanged)
    // The card's UUID, as a QUuid or its string.
    Q_PROPERTY(QVariant cardID READ cardIDValue WRITE setCardIDValue NOTIFY cardIDChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY markChanged)
    // A CardCopyFeedback::Kind, or -1 when the card shows nothing.
    Q_PROPERTY(int kind READ kindValue NOTIFY markChanged)
    Q_PROPERTY(QString text READ text NOTIFY markChanged)
    // A symbol of the kit's table; empty for the paw of a copy and for progress.
    Q_PROPERTY(QString symbol READ symbol NOTIFY markChanged)
    Q_PROPERTY(bool isInProgress READ isInProgress NOTIFY markChanged)
    // Drawn in the warning tint rather than the ink.
    Q_PROPERTY(bool isWarning READ isWarning NOTIFY markChanged)
    // The card was just copied: the cell draws itself highlighted and a little larger.
    Q_PROPERTY(bool isCopied READ isCopied NOTIFY markChanged)

public:
    using Kind = CardCopyFeedback::Kind;

    struct Look {
        QString symbol;
        bool inProgress = false;
        bool warning = false;
        friend bool operator==(const Look&, const Look&) = default;
    };
    static Look look(Kind kind);

    explicit CopyFeedbackMark(QObject* parent = nullptr);

    CardCopyFeedback* feedback() const { return m_feedback; }
    void setFeedback(CardCopyFeedback* feedback);
    QObject* feedbackObject() const { return m_feedback; }
    void setFeedbackObject(QObject* feedback);
    QUuid cardID() const { return m_cardID; }
    void setCardID(const QUuid& id);
    QVariant cardIDValue() const { return m_cardID; }
    void setCardIDValue(const QVariant& id);

    std::optional<Kind> kind() const { return m_kind; }
    bool shown() const { return m_kind.has_value(); }
    int kindValue() const { return m_kind ? int(*m_kind) : -1; }
    QString text() const { return m_text; }
    QString symbol() const { return m_kind ? look(*m_kind).symbol : QString(); }
    bool isInProgress() const { return m_kind && look(*m_kind).inProgress; }
    bool isWarning() const { return m_kind && look(*m_kind).warning; }
    bool isCopied() const { return m_kind == Kind::copied; }

signals:
    void feedbackChanged();
    void cardIDChanged();
    void markChanged();

private:
    void follow();

    QPointer<CardCopyFeedback> m_feedback;
    QMetaObject::Connection m_watch;
    QUuid m_cardID;
    std::optional<Kind> m_kind;
    QString m_text;
};

} // namespace pinora
