// Packing bytes into the PalmDoc tokens that the reader's decoder reads, and
// wrapping them in the reader's resource container.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::size_t MaxUnpackedSize = 65535; // unpackedLength is 16 bits
constexpr std::size_t MaxPackedSize = 65527;   // recordLength = packedLength + 8, 16 bits

// The packed tokens of data[0..size), as few bytes as the tokens allow: a
// shortest-path parse over literals, literal runs, space pairs and
// back-references (each at the nearest distance of its length). Every token
// lies wholly inside the data, so any decoder of the format reads it.
std::vector<std::uint8_t> PackBytes(const std::uint8_t* data, std::size_t size);

// The container: recordLength, label1, label2, packedLength, unpackedLength
// (big-endian), the packed tokens and four zero bytes. packed must hold at
// most MaxPackedSize bytes and unpackedSize must be 1..MaxUnpackedSize.
std::vector<std::uint8_t> BuildContainer(const std::vector<std::uint8_t>& packed,
                                         std::size_t unpackedSize, std::uint16_t label1,
                                         std::uint16_t label2);
