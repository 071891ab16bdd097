/*
 * Keeps one banner's tone, text and presentation identifier and signals each change after the
 * field is written. The identifier goes last, so whoever listens to it already reads the new tone
 * and text.
 */
#include "ToastCenter.h"

namespace pinora {

ToastCenter::ToastCenter(QObject* parent) : QObject(parent), m_presentationID(QUuid::createUuid())
{
}

void ToastCenter::show(const QString& message, Tone tone)
{
    if (m_tone != tone) {
        m_tone = tone;
        emit toneChanged();
    }
    setMessage(message);
    m_presentationID = QUuid::createUuid();
    emit presentationIDChanged();
}

void ToastCenter::hide()
{
    setMessage(std::nullopt);
}

void ToastCenter::setMessage(const std::optional<QString>& message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

} // namespace pinora
