// Colour codes typed or copied as text, and the colour JSON kept beside colour cards.
#include "ColorCode.h"
#include "ColorFloat.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pinora;
    if (const auto colour = ColorCode::components(fuzz::text(data, size))) {
        // The code a colour is written as reads back as a colour.
        const QString code = ColorCode::hex(colour->r, colour->g, colour->b, colour->a);
        FUZZ_CHECK(ColorCode::components(code).has_value());
    }
    if (const auto colour = ColorFloat::fromJson(fuzz::bytes(data, size))) {
        if (const auto json = colour->toJson()) {
            const auto again = ColorFloat::fromJson(*json);
            FUZZ_CHECK(again.has_value());
            FUZZ_CHECK(again->space == colour->space);
        }
    }
    return 0;
}
