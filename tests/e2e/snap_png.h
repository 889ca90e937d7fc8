// The pictures a headless run's snap lines write, read back for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// The snap's pixels, 0x00RRGGBB, rows top to bottom, and its size; empty
// when the file cannot be read.
std::vector<std::uint32_t> ReadPng(const std::string& path, int* width, int* height = nullptr);

} // namespace e2e
