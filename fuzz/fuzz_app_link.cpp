// Deep links handed to the program by other processes.
#include "AppLink.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using pinora::AppLink;
    if (const auto link = AppLink::fromUrl(pinora::fuzz::text(data, size))) {
        FUZZ_CHECK(!link->id.isNull());
        FUZZ_CHECK(AppLink::fromUrl(link->urlText()) == link);
    }
    return 0;
}
