// The two module-lifetime buffers that hold the latest results handed to the
// host.
#ifndef TESSORA_INTERFACE_RESULT_BUFFERS_H
#define TESSORA_INTERFACE_RESULT_BUFFERS_H

#include "common/owned_array.h"

namespace tessora {

// Written by GetBase32Encode and GetBase64Encode.
extern Text EncodeResult;

// Written by GetBase32Decode and GetBase64Decode.
extern Text DecodeResult;

}  // namespace tessora

#endif
