// Markup text to content codes and back, with the reader's own tables: a
// code is found by looking up its display units in DisplayPairTable, and a
// presentation form by its marks in PresentationDecomposition.
#include "platform/kernel/utf8.h"
#include "text/text.h"
#include "tools/bookc/book.h"

#include <algorithm>
#include <cstdio>

namespace {

// Dagesh and the two dots are kept apart from the vowel points because they select a presentation
// form, while a point gets a code of its own or joins the letter's code.
constexpr char32_t Dagesh = 0x05BC;
constexpr char32_t ShinDot = 0x05C1;
constexpr char32_t SinDot = 0x05C2;
constexpr char32_t Shin = 0x05E9;
// Zero can stand for "not found" because it ends a paragraph and so is never a text code.
constexpr std::uint8_t NoCode = 0;

// Alef to tav, with the five final forms among them.
bool IsLetter(char32_t c) {
    return c >= 0x05D0 && c <= 0x05EA;
}
// The four values left out lie inside the range but are punctuation (maqaf, paseq, sof pasuq and
// nun hafukha), so they never attach to a letter.
bool IsHebrewMark(char32_t c) {
    return c >= 0x0591 && c <= 0x05C7 && c != 0x05BE && c != 0x05C0 && c != 0x05C3 && c != 0x05C6;
}
// These characters are their own codes. Latin letters and '{' are not among them, so EncodeText
// refuses them as plain text; such a code can be written only as \xHH.
bool IsAsciiCode(char32_t c) {
    return (c >= 32 && c <= 64) || (c >= 91 && c <= 96) || (c >= 124 && c <= 126);
}

std::string Hex(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// The code whose display units are exactly (first, second), or NoCode.
std::uint8_t CodeFor(char32_t first, char32_t second) {
    // A single unit is looked up with second as 0. If two codes show the same pair, the lower one
    // is returned, which is one reason why DecodeText tests its result by encoding it again.
    for (int code = FirstTableCode; code <= LastTableCode; ++code) {
        const WCHAR* pair = DisplayPairTable[code - FirstTableCode];
        if (pair[0] == first && pair[1] == second) {
            return static_cast<std::uint8_t>(code);
        }
    }
    return NoCode;
}

// An entry holds the form, its base letter and then one or two marks, with 0 for a missing second
// mark. The result points into the table itself; null means that the character is not a
// presentation form.
const WCHAR* DecompositionOf(char32_t form) {
    for (const auto& entry : PresentationDecomposition) {
        if (entry[0] == form) {
            return entry;
        }
    }
    return nullptr;
}

// The presentation form of letter with exactly the given non-vowel marks.
char32_t FormFor(char32_t letter, bool dagesh, char32_t dot) {
    for (const auto& entry : PresentationDecomposition) {
        if (entry[1] != letter) {
            continue;
        }
        // The marks may stand in either column, so both are searched.
        const bool hasDagesh = entry[2] == Dagesh || entry[3] == Dagesh;
        const char32_t hasDot = entry[2] == ShinDot || entry[2] == SinDot   ? entry[2]
                                : entry[3] == ShinDot || entry[3] == SinDot ? entry[3]
                                                                            : 0;
        // Forms that contain a vowel point are ruled out here; otherwise such a form could match
        // on its letter alone and add a point that the markup does not have.
        const bool onlyThose =
            (entry[2] == Dagesh || entry[2] == ShinDot || entry[2] == SinDot) &&
            (entry[3] == 0 || entry[3] == Dagesh || entry[3] == ShinDot || entry[3] == SinDot);
        // Both marks must agree exactly. For shin with dagesh and shin dot, an entry with dagesh
        // alone has hasDot 0 and is passed over.
        if (onlyThose && hasDagesh == dagesh && hasDot == dot) {
            return entry[0];
        }
    }
    return 0;
}

std::string LetterName(char32_t letter) {
    return Hex(letter);
}

// One letter and the marks that belong to it.
struct Cluster {
    char32_t letter = 0;
    bool dagesh = false;
    char32_t dot = 0;
    std::vector<char32_t> points;
};

// Adds one mark or refuses it at the mark's own position. error->file is left alone, since
// CompileArticle and CompileIndex set it beforehand.
bool AddMark(Cluster* cluster, const SourceChar& mark, BookError* error) {
    auto fail = [&](const std::string& message) {
        error->line = mark.line;
        error->column = mark.column;
        error->message = message;
        return false;
    };
    const char32_t c = mark.value;
    if (c == Dagesh) {
        if (cluster->dagesh) {
            return fail("dagesh twice on one letter");
        }
        cluster->dagesh = true;
    } else if (c == ShinDot || c == SinDot) {
        if (cluster->letter != Shin) {
            return fail("a shin or sin dot on a letter other than shin");
        }
        if (cluster->dot != 0) {
            return fail("two shin or sin dots on one letter");
        }
        cluster->dot = c;
    } else if (CodeFor(c, 0) != NoCode && IsPointCode(CodeFor(c, 0))) {
        if (std::find(cluster->points.begin(), cluster->points.end(), c) != cluster->points.end()) {
            return fail("the point " + Hex(c) + " twice on one letter");
        }
        cluster->points.push_back(c);
    } else {
        return fail("the mark " + Hex(c) + " cannot be encoded");
    }
    return true;
}

// The codes of one letter with its marks, in reading order.
bool EncodeCluster(Cluster cluster, const SourceChar& at, std::vector<std::uint8_t>* codes,
                   BookError* error) {
    char32_t unit = cluster.letter;
    if (cluster.dagesh || cluster.dot != 0) {
        unit = FormFor(cluster.letter, cluster.dagesh, cluster.dot);
    }
    // FormFor gives 0 when no form has these marks; that must not reach CodeFor as if it were a
    // character.
    std::uint8_t base = unit == 0 ? NoCode : CodeFor(unit, 0);
    if (base == NoCode) {
        error->line = at.line;
        error->column = at.column;
        error->message = "the letter " + LetterName(cluster.letter) +
                         (cluster.dagesh ? " with dagesh" : " with its dot") + " has no code";
        return false;
    }
    // Sorting by character value makes the codes independent of the typing order: U+05B7 before
    // U+05B0 and the reverse give the same bytes.
    std::sort(cluster.points.begin(), cluster.points.end());
    // A point that has a code of its own together with this letter joins it.
    for (auto it = cluster.points.begin(); it != cluster.points.end(); ++it) {
        if (std::uint8_t pair = CodeFor(*it, unit); pair != NoCode) {
            base = pair;
            cluster.points.erase(it);
            // One point at most can join the letter. The break is also needed because erase
            // invalidates the iterator.
            break;
        }
    }
    // The letter code goes first and the remaining points follow it, the order in which DecodeText
    // gathers a cluster.
    codes->push_back(base);
    for (char32_t point : cluster.points) {
        codes->push_back(CodeFor(point, 0));
    }
    return true;
}

// A cluster's characters come from the reader's UTF-16 tables, one unit each.
void AppendCluster(std::string* out, const std::vector<char32_t>& chars) {
    std::u16string units;
    for (char32_t ch : chars) {
        units.push_back(static_cast<char16_t>(ch));
    }
    std::string encoded;
    platform::Utf16ToUtf8(units, encoded);
    *out += encoded;
}

void AppendRaw(std::string* out, std::uint8_t code) {
    char text[8];
    // Two digits in each case, as ReadTextLine expects: code 10 becomes \x0A.
    std::snprintf(text, sizeof text, "\\x%02X", code);
    *out += text;
}

// A code that starts a letter: a letter, a presentation form, or a point
// paired with either.
bool IsLetterCode(std::uint8_t code) {
    if (code < FirstTableCode || code > LastTableCode) {
        return false;
    }
    const WCHAR* pair = DisplayPairTable[code - FirstTableCode];
    // In a pair the point is the first unit and the letter the second; a code with one unit has it
    // in the first place.
    const char32_t unit = pair[1] != 0 ? pair[1] : pair[0];
    return IsLetter(unit) || DecompositionOf(unit) != nullptr;
}

// The characters of a letter code and the point codes after it, marks in
// canonical order.
std::vector<char32_t> ClusterCharacters(const std::vector<std::uint8_t>& codes, std::size_t from,
                                        std::size_t to) {
    // The code at from must have passed IsLetterCode, which keeps this index inside the table.
    const WCHAR* pair = DisplayPairTable[codes[from] - FirstTableCode];
    char32_t unit = pair[1] != 0 ? pair[1] : pair[0];
    std::vector<char32_t> marks;
    if (pair[1] != 0) {
        marks.push_back(pair[0]);
    }
    // A presentation form is taken apart into its plain letter and marks, so the markup shows
    // letters and marks rather than ready-made forms.
    if (const WCHAR* entry = DecompositionOf(unit)) {
        unit = entry[1];
        marks.push_back(entry[2]);
        if (entry[3] != 0) {
            marks.push_back(entry[3]);
        }
    }
    for (std::size_t i = from + 1; i < to; ++i) {
        marks.push_back(DisplayPairTable[codes[i] - FirstTableCode][0]);
    }
    std::stable_sort(marks.begin(), marks.end());
    std::vector<char32_t> chars = {unit};
    chars.insert(chars.end(), marks.begin(), marks.end());
    return chars;
}

} // namespace

// Gathers a letter with all the marks after it before encoding, since the marks decide which code
// the letter gets. On failure, codes keeps what was appended so far.
bool EncodeText(const std::vector<SourceChar>& text, std::vector<std::uint8_t>* codes,
                BookError* error) {
    std::size_t i = 0;
    while (i < text.size()) {
        const SourceChar& ch = text[i];
        // Raw codes from \xHH pass through unchecked and also end the marks of the letter before
        // them.
        if (ch.raw) {
            codes->push_back(static_cast<std::uint8_t>(ch.value));
            ++i;
            continue;
        }
        if (IsAsciiCode(ch.value)) {
            codes->push_back(static_cast<std::uint8_t>(ch.value));
            ++i;
            continue;
        }
        Cluster cluster;
        if (IsLetter(ch.value)) {
            cluster.letter = ch.value;
        } else if (const WCHAR* entry = DecompositionOf(ch.value)) {
            cluster.letter = entry[1];
            // The marks inside a form go through AddMark like typed ones, so a form with dagesh
            // followed by a separate dagesh is refused as a duplicate. They borrow the form's
            // position for the message.
            for (int m = 2; m < 4 && entry[m] != 0; ++m) {
                SourceChar mark = ch;
                mark.value = entry[m];
                if (!AddMark(&cluster, mark, error)) {
                    return false;
                }
            }
        } else {
            error->line = ch.line;
            error->column = ch.column;
            error->message = IsHebrewMark(ch.value)
                                 ? "the mark " + Hex(ch.value) + " follows no letter"
                                 : "the character " + Hex(ch.value) + " cannot be encoded";
            return false;
        }
        ++i;
        while (i < text.size() && !text[i].raw && IsHebrewMark(text[i].value)) {
            if (!AddMark(&cluster, text[i], error)) {
                return false;
            }
            ++i;
        }
        if (!EncodeCluster(cluster, ch, codes, error)) {
            return false;
        }
    }
    return true;
}

// Takes reading order to stored order, and the dump uses the same call for the way back. Reading
// "(12)" is reversed to ")21(", mirrored to "(21)", and the number step makes it "(12)" again.
std::vector<std::uint8_t> ToDisplayOrder(const std::vector<std::uint8_t>& codes) {
    std::vector<std::uint8_t> out(codes.rbegin(), codes.rend());
    for (std::uint8_t& c : out) {
        c = c == '(' ? ')' : c == ')' ? '(' : c == '[' ? ']' : c == ']' ? '[' : c;
    }
    // Numbers keep their left-to-right order inside right-to-left text.
    ReverseNumbers(out.data(), static_cast<int>(out.size()));
    return out;
}

std::string DecodeText(const std::vector<std::uint8_t>& codes) {
    std::string out;
    std::size_t i = 0;
    while (i < codes.size()) {
        const std::uint8_t c = codes[i];
        if (IsLetterCode(c)) {
            std::size_t end = i + 1;
            while (end < codes.size() && IsPointCode(codes[end])) {
                ++end;
            }
            const std::vector<char32_t> chars = ClusterCharacters(codes, i, end);
            std::vector<SourceChar> source;
            for (char32_t ch : chars) {
                source.push_back({ch, false, 0, 0});
            }
            std::vector<std::uint8_t> again;
            BookError ignored;
            // Characters are printed only if encoding them gives back exactly these codes. Points
            // stored out of sorted order, for example, would come back rearranged, so that whole
            // cluster is printed as \xHH codes instead.
            const bool same = EncodeText(source, &again, &ignored) &&
                              std::equal(again.begin(), again.end(),
                                         codes.begin() + static_cast<std::ptrdiff_t>(i),
                                         codes.begin() + static_cast<std::ptrdiff_t>(end)) &&
                              again.size() == end - i;
            if (same) {
                AppendCluster(&out, chars);
            }
            for (std::size_t k = i; k < end && !same; ++k) {
                AppendRaw(&out, codes[k]);
            }
            i = end;
            continue;
        }
        // Must be tested before IsAsciiCode, which also accepts the backslash; a single one would
        // start an escape when the markup is read.
        if (c == '\\') {
            out += "\\\\";
        } else if (IsAsciiCode(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            // Codes without a plain spelling end up here, among them a point code with no letter
            // before it.
            AppendRaw(&out, c);
        }
        ++i;
    }
    return out;
}
