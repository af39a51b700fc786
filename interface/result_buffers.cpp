#include "interface/result_buffers.h"

namespace tessora {

// Both are constant-initialised (empty, no storage); defined in this order so
// that DecodeResult is destroyed first at unload.
Text EncodeResult;
Text DecodeResult;

}  // namespace tessora
