// Dates in the backend's answers: every date read is written in a form read back as
// the same date.
#include "FuzzSupport.h"
#include "RFC3339.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pinora;
    if (const auto date = RFC3339::date(fuzz::text(data, size))) {
        const QString written = RFC3339::string(*date);
        const auto again = RFC3339::date(written);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(*again == *date);
        FUZZ_CHECK(RFC3339::string(*again) == written);
    }
    return 0;
}
