// Strict Base64: whatever it accepts is the one text of the bytes it gives.
#include "Base64.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input = pinora::fuzz::bytes(data, size);
    const auto decoded = pinora::Base64::decode(input);
    if (decoded)
        FUZZ_CHECK(pinora::Base64::encode(*decoded) == input);
    // The text of the same characters decodes alike.
    FUZZ_CHECK(pinora::Base64::decode(QStringView(QString::fromLatin1(input))) == decoded);
    return 0;
}
