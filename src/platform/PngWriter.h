// Writes 8-bit RGB pictures as PNG files (one IDAT, no filtering), through a temporary
// file renamed over the target so a failed write never leaves half a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os {

// Writes a whole file through a fresh temporary (mkstemp) beside it, renamed over the
// target: never through a link or a file someone planted under a name we would use.
bool writeFileReplacing(const std::string& path, const void* data, size_t size);

bool writePng(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width, int32_t height);

}  // namespace os
