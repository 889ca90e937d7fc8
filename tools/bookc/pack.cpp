// The packer. Every back-reference costs two bytes whatever its length or
// distance, so only the longest match at each position matters (its nearest
// distance serves every shorter length too). Matches come from one hash table
// of every 3- to 10-byte string seen so far, each entry holding the string's
// latest position: the nearest earlier occurrence of the string starting at i
// is one lookup, exact and bounded (8 lookups a position). A shortest-path
// pass from the end then picks the cheapest tokens.
#include "tools/bookc/pack.h"

#include "content/content.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t NoPosition = 0xFFFFFFFFu;

struct Slot {
    std::uint32_t tag;
    std::uint32_t position; // NoPosition when empty
    std::uint32_t length;
};

// Latest positions of every string of MinMatch..MaxMatch bytes.
class StringTable {
  public:
    StringTable(const std::uint8_t* data, std::size_t size) : data_(data) {
        std::size_t want = size * (MaxMatch - MinMatch + 1) * 2;
        bits_ = 10;
        while ((std::size_t{1} << bits_) < want) {
            ++bits_;
        }
        slots_.assign(std::size_t{1} << bits_, Slot{0, NoPosition, 0});
    }

    // Records that the string of length bytes at i was seen there; returns
    // where it was seen before, or NoPosition.
    std::uint32_t Replace(std::uint32_t i, std::uint32_t length, std::uint64_t hash) {
        std::size_t mask = slots_.size() - 1;
        std::size_t at = static_cast<std::size_t>(hash >> (64 - bits_));
        auto tag = static_cast<std::uint32_t>(hash >> 8);
        for (;;) {
            Slot& s = slots_[at];
            if (s.position == NoPosition) {
                s = Slot{tag, i, length};
                return NoPosition;
            }
            if (s.tag == tag && s.length == length &&
                std::memcmp(data_ + s.position, data_ + i, length) == 0) {
                std::uint32_t before = s.position;
                s.position = i;
                return before;
            }
            at = (at + 1) & mask;
        }
    }

  private:
    const std::uint8_t* data_;
    unsigned bits_;
    std::vector<Slot> slots_;
};

struct Match {
    std::uint16_t length; // 0 for none
    std::uint16_t distance;
};

std::vector<Match> FindMatches(const std::uint8_t* data, std::size_t size) {
    std::vector<Match> matches(size, Match{0, 0});
    StringTable table(data, size);
    for (std::size_t i = 0; i + MinMatch <= size; ++i) {
        std::size_t longest = std::min<std::size_t>(MaxMatch, size - i);
        std::uint64_t hash = 0xCBF29CE484222325ull;
        for (std::size_t k = 0; k < MinMatch - 1; ++k) {
            hash = (hash ^ data[i + k]) * 0x100000001B3ull;
        }
        bool reaching = true; // the shorter strings all had a near occurrence
        for (std::size_t length = MinMatch; length <= longest; ++length) {
            hash = (hash ^ data[i + length - 1]) * 0x100000001B3ull;
            std::uint64_t mixed = (hash ^ length) * 0x9E3779B97F4A7C15ull;
            std::uint32_t before = table.Replace(static_cast<std::uint32_t>(i),
                                                 static_cast<std::uint32_t>(length), mixed);
            // A longer string occurs no nearer than its own prefix.
            if (reaching && before != NoPosition && i - before <= MaxDistance) {
                matches[i] = Match{static_cast<std::uint16_t>(length),
                                   static_cast<std::uint16_t>(i - before)};
            } else {
                reaching = false;
            }
        }
    }
    return matches;
}

bool IsSingleLiteral(std::uint8_t b) {
    return b == 0 || (b >= 0x09 && b <= 0x7F);
}

bool IsSpacePair(const std::uint8_t* data, std::size_t size, std::size_t i) {
    return data[i] == ' ' && i + 1 < size && data[i + 1] >= 0x40 && data[i + 1] <= 0x7F;
}

enum class Kind : std::uint8_t { Literal, SpacePair, Run, Reference };

struct Step {
    Kind kind;
    std::uint8_t length; // bytes of output the token gives
};

} // namespace

std::vector<std::uint8_t> PackBytes(const std::uint8_t* data, std::size_t size) {
    std::vector<Match> matches = FindMatches(data, size);
    // cost[i]: fewest packed bytes for data[i..size).
    std::vector<std::uint32_t> cost(size + 1, 0);
    std::vector<Step> steps(size);
    for (std::size_t i = size; i-- > 0;) {
        std::uint32_t best = 0xFFFFFFFFu;
        Step step{Kind::Run, 1};
        // Ties go to the longest reference, then to single-byte tokens:
        // fewer tokens decode faster.
        for (std::size_t length = matches[i].length; length >= MinMatch; --length) {
            if (2 + cost[i + length] < best) {
                best = 2 + cost[i + length];
                step = Step{Kind::Reference, static_cast<std::uint8_t>(length)};
            }
        }
        if (IsSpacePair(data, size, i) && 1 + cost[i + 2] < best) {
            best = 1 + cost[i + 2];
            step = Step{Kind::SpacePair, 2};
        }
        if (IsSingleLiteral(data[i]) && 1 + cost[i + 1] < best) {
            best = 1 + cost[i + 1];
            step = Step{Kind::Literal, 1};
        }
        std::size_t longestRun = std::min<std::size_t>(LastRunByte, size - i);
        for (std::size_t n = 1; n <= longestRun; ++n) {
            if (1 + n + cost[i + n] < best) {
                best = static_cast<std::uint32_t>(1 + n + cost[i + n]);
                step = Step{Kind::Run, static_cast<std::uint8_t>(n)};
            }
        }
        cost[i] = best;
        steps[i] = step;
    }

    std::vector<std::uint8_t> packed;
    packed.reserve(cost[0]);
    for (std::size_t i = 0; i < size; i += steps[i].length) {
        const Step& s = steps[i];
        switch (s.kind) {
        case Kind::Literal:
            packed.push_back(data[i]);
            break;
        case Kind::SpacePair:
            packed.push_back(static_cast<std::uint8_t>(data[i + 1] ^ 0x80));
            break;
        case Kind::Run:
            packed.push_back(s.length);
            packed.insert(packed.end(), data + i, data + i + s.length);
            break;
        case Kind::Reference: {
            unsigned v = 0x8000u | (unsigned{matches[i].distance} << 3) | (s.length - MinMatch);
            packed.push_back(static_cast<std::uint8_t>(v >> 8));
            packed.push_back(static_cast<std::uint8_t>(v & 0xFF));
            break;
        }
        }
    }
    return packed;
}

std::vector<std::uint8_t> BuildContainer(const std::vector<std::uint8_t>& packed,
                                         std::size_t unpackedSize, std::uint16_t label1,
                                         std::uint16_t label2) {
    auto put16 = [](std::vector<std::uint8_t>& out, std::size_t v) {
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    };
    std::vector<std::uint8_t> out;
    out.reserve(ContainerHeaderSize + RecordHeaderSize + packed.size() + RecordTrailerSize);
    put16(out, packed.size() + RecordHeaderSize + RecordTrailerSize);
    put16(out, label1);
    put16(out, label2);
    put16(out, packed.size());
    put16(out, unpackedSize);
    out.insert(out.end(), packed.begin(), packed.end());
    out.insert(out.end(), RecordTrailerSize, 0);
    return out;
}
