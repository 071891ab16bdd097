#include "Base64.h"

namespace pinora::Base64 {

namespace {

bool isAlphabet(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'+' || c == u'/';
}

int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    return c == '+' ? 62 : 63;
}

// Padded standard Base64: a multiple of four characters from the alphabet, with at
// most two "=" and only at the very end. The bits of the last character that no byte
// uses must be zero, so every byte string has exactly one text ("AB==" is not "AA==").
bool isStrictBase64(QByteArrayView text)
{
    const qsizetype size = text.size();
    if (size % 4 != 0) {
        return false;
    }
    qsizetype padding = 0;
    while (padding < 2 && padding < size && text[size - 1 - padding] == '=') {
        ++padding;
    }
    for (qsizetype i = 0; i < size - padding; ++i) {
        if (!isAlphabet(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    if (padding == 0) {
        return true;
    }
    const int unusedBits = padding == 2 ? 0x0f : 0x03;
    return (sextet(text[size - 1 - padding]) & unusedBits) == 0;
}

std::optional<QByteArray> decodeValidated(const QByteArray& ascii)
{
    auto result = QByteArray::fromBase64Encoding(
        ascii, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        return std::nullopt;
    }
    return std::move(result.decoded);
}

} // namespace

QByteArray encode(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64Encoding);
}

std::optional<QByteArray> decode(QByteArrayView text)
{
    if (!isStrictBase64(text)) {
        return std::nullopt;
    }
    return decodeValidated(text.toByteArray());
}

std::optional<QByteArray> decode(QStringView text)
{
    // Anything outside ASCII cannot be Base64; checking first keeps a character such as
    // U+0141 from passing as "A" after a narrowing conversion.
    for (QChar c : text) {
        if (c.unicode() > 0x7f) {
            return std::nullopt;
        }
    }
    return decode(QByteArrayView(text.toLatin1()));
}

} // namespace pinora::Base64
