#pragma once

#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pinora {

// The state of one main window's transient banner: what it says, how it looks, and
// which call of show() put it there. The window that hosts the banner decides how long
// it stays (ToastDisplay) and takes it down with hide(); the centre never hides a
// message by itself. Every property notifies only on a real change, except that each
// show() is a new presentation.
class ToastCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isShown READ isShown NOTIFY messageChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(Tone tone READ tone NOTIFY toneChanged)
    Q_PROPERTY(QUuid presentationID READ presentationID NOTIFY presentationIDChanged)

public:
    enum class Tone {
        // A finished operation: a paw mark before the text, at most three lines.
        Done,
        // A failure or refusal: no mark, the text is never cut.
        Problem,
    };
    Q_ENUM(Tone)

    explicit ToastCenter(QObject* parent = nullptr);

    // Nothing while no banner is shown; an empty text is a banner without words.
    const std::optional<QString>& message() const { return m_message; }
    bool isShown() const { return m_message.has_value(); }
    QString messageText() const { return m_message.value_or(QString()); }
    Tone tone() const { return m_tone; }
    QUuid presentationID() const { return m_presentationID; }

    // Tone, then text, then a new presentation identifier, which always notifies: an
    // identical message shown again still starts its display time afresh.
    Q_INVOKABLE void show(const QString& message, pinora::ToastCenter::Tone tone = Tone::Done);
    Q_INVOKABLE void hide();

signals:
    void messageChanged();
    void toneChanged();
    void presentationIDChanged();

private:
    void setMessage(const std::optional<QString>& message);

    std::optional<QString> m_message;
    QUuid m_presentationID;
    Tone m_tone = Tone::Done;
};

} // namespace pinora
