// RTF and RTFD from other programs' clipboards, read into HTML.
#include "FuzzSupport.h"
#include "HTMLText.h"
#include "RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The view keeps the exact length of the input, so embedded NUL bytes reach the reader as
    // data.
    const QByteArrayView input = pinora::fuzz::bytes(data, size);
    pinora::RtfReader::toHtml(input);
    if (const auto document = pinora::RtfReader::documentInPackage(input))
        pinora::RtfReader::toHtml(*document);
    // toByteArray() copies the viewed bytes once; that copy is read under both type names, so each
    // input exercises RTF and flat RTFD.
    const QByteArray copy = input.toByteArray();
    pinora::HTMLText::fromRichText(copy, QStringLiteral("public.rtf"));
    pinora::HTMLText::fromRichText(copy, QStringLiteral("com.apple.flat-rtfd"));
    return 0;
}
