// A card's stored or synced list of representations.
#include "ClipRepresentation.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using pinora::ClipRepresentation;
    if (const auto list = ClipRepresentation::decodeList(pinora::fuzz::bytes(data, size))) {
        const QByteArray again = ClipRepresentation::encodeList(*list);
        // Compares lists and not bytes, since accepted input may hold extra keys that encoding
        // drops. A second decode that fails is caught too.
        FUZZ_CHECK(ClipRepresentation::decodeList(again) == list);
    }
    return 0;
}
