// The pixels of a snap the reader wrote, for end-to-end tests that look at
// what a picture shows (a check mark, a colour) rather than compare files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// The snap's pixels, 0x00RRGGBB, rows top to bottom, and its width; none
// when the file cannot be read as a PNG.
std::vector<std::uint32_t> ReadPng(const std::string& path, int* width);

} // namespace e2e
