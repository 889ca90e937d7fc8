// Whole-file reading and atomic writing for bookc's commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the file; on failure error says why ("cannot read: No such file...").
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* data, std::string* error);
// Writes a temporary file beside path, flushes it to the disk and renames it
// over path, so that path is either untouched or complete. On failure the
// temporary file is removed and error says why.
bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& data,
                         std::string* error);
