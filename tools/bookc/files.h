// Whole-file reading and atomic writing for bookc's commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the file; on failure error says why ("cannot read: No such file...").
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* data, std::string* error);
// Replaces path atomically (platform/kernel/atomic_file.h), so that path is
// either untouched or complete. On failure error says why.
bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& data,
                         std::string* error);
