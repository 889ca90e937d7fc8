// Reading rich text back with a real word processor: LibreOffice headless
// converts a document to UTF-8 text and to HTML in a folder of the test's
// own, with a profile of its own, so that tests can run side by side.
#pragma once

#include <string>
#include <vector>

namespace office {

// False when soffice is not installed.
bool Available();

struct ReadBack {
    std::string text;  // UTF-8, one line per paragraph, without a byte-order mark
    std::string html;  // the same document as HTML
    std::string error; // why it failed, when it did
};
// Converts the rich text; false with the reason in error.
bool ReadRichText(const std::string& rtf, ReadBack* back);

// The paragraphs of the text that are not empty, in order.
std::vector<std::string> Paragraphs(const std::string& text);
// How many paragraphs the HTML has, and how many of them are right to left.
void CountParagraphs(const std::string& html, int* all, int* rightToLeft);

} // namespace office
