// The backend's JSON answers through the strict reader: the first byte picks the
// answer type, the rest is the body.
#include "APIError.h"
#include "AppConfigDTO.h"
#include "BlobDTO.h"
#include "ClipDTO.h"
#include "ErrorEnvelopeDTO.h"
#include "FolderDTO.h"
#include "FuzzSupport.h"
#include "RepresentationDTO.h"
#include "SyncResponseDTO.h"
#include "WireCoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pinora;
    // Without this test an empty input would read data[0] out of bounds, and size - 1 would wrap
    // around to the largest size_t.
    if (size == 0)
        return 0;
    const QByteArray body = fuzz::bytes(data + 1, size - 1).toByteArray();
    // The remainder picks one of nine cases: bytes 0 and 9 both give SyncResponseDTO, while 17 % 9
    // = 8 falls to default.
    switch (data[0] % 9) {
    case 0:
        decodeWire<SyncResponseDTO>(body);
        break;
    case 1:
        decodeWire<ClipDTO>(body);
        break;
    case 2:
        decodeWire<FolderDTO>(body);
        break;
    case 3:
        decodeWire<BlobCreateResponseDTO>(body);
        break;
    case 4:
        decodeWire<BlobURLDTO>(body);
        break;
    case 5:
        decodeWire<AppConfigDTO>(body);
        break;
    case 6:
        decodeWire<ErrorEnvelopeDTO>(body);
        break;
    case 7:
        decodeWire<RepresentationDTO>(body);
        break;
    default:
        // Remainder 8: the body is read as the error answer of a 500 response, then as bare JSON
        // with no DTO behind it.
        APIError::fromAnswer(QStringLiteral("http_500"), 500, body);
        json::decode([&] { return json::parse(body); });
        break;
    }
    return 0;
}
