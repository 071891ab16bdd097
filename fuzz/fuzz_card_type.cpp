// The type a copied text gets when it becomes a card.
#include "CardTypeDetection.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = pinora::fuzz::text(data, size);
    const auto type = pinora::ClipboardService::detectType(text);
    if (pinora::ClipboardService::isColorCode(text) && text.size() < 20'000)
        FUZZ_CHECK(type == pinora::ClipType::color);
    return 0;
}
