// HTML reduced to plain text for previews, and the HTML the program puts on the
// pasteboard.
#include "FuzzSupport.h"
#include "HTMLPlainText.h"
#include "HTMLText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString html = pinora::fuzz::text(data, size);
    pinora::HTMLPlainText::plainText(html);
    pinora::HTMLPlainText::plainText(html, 64);
    pinora::HTMLText::utf8Data(html);
    pinora::HTMLText::paragraph(html);
    return 0;
}
