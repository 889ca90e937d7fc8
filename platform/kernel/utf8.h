// UTF-8 <-> UTF-16 conversion for the platform's own files and paths.
// Inside the platform layer only; the reader never sees it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// False for bytes that are not well-formed UTF-8 (overlong forms, surrogates,
// values above U+10FFFF); the output is then incomplete.
bool Utf8ToUtf16(std::string_view in, std::u16string& out);
// Appends in to out; each byte that does not begin a well-formed sequence
// becomes U+FFFD, for text from outside that must be taken whatever it holds.
void AppendUtf16Replacing(std::string_view in, std::u16string& out);
// False for a lone surrogate; the output is then incomplete.
bool Utf16ToUtf8(std::u16string_view in, std::string& out);
// Appends in to out; a lone surrogate becomes U+FFFD, for text that must
// stay readable whatever it holds (the trace, the shown text).
void AppendUtf8Replacing(std::u16string_view in, std::string& out);

} // namespace platform
