// bookc's book commands: building the book's content resources from its
// markup, and printing a container back as markup. The markup is described
// in book/README.md; the content code is the reader's own (text/text.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// bookc build BOOKDIR OUTDIR; returns the exit status.
int RunBuildCommand(int argc, char** argv);
// bookc dump CONTAINER; returns the exit status.
int RunDumpCommand(int argc, char** argv);

// Where the markup went wrong; printed as "FILE:LINE:COLUMN: message".
struct BookError {
    std::string file;
    int line = 0;
    int column = 0;
    std::string message;
};
std::string FormatBookError(const BookError& error);

// One character of markup text with its place in the file. A raw code
// written as an escape is kept apart from characters (raw is true).
struct SourceChar {
    char32_t value;
    bool raw;
    int line;
    int column;
};

// Text in reading order to content codes in reading order: each letter
// with all its marks, whatever their order, becomes its letter (or
// presentation form, pair or holam) code followed by its point codes in
// ascending order. error gets line, column and message; its file is left.
bool EncodeText(const std::vector<SourceChar>& text, std::vector<std::uint8_t>* codes,
                BookError* error);
// Reading order to the stored order of a right-to-left record, and back
// (the step is its own inverse): reversed, so that each point stands before
// its letter; round and square brackets mirrored; numbers kept left to right (digits
// joined by single ".", ",", ":", "-" or "/", so 1-2 stays 1-2).
std::vector<std::uint8_t> ToDisplayOrder(const std::vector<std::uint8_t>& codes);
// Codes in reading order to markup text that encodes to the same codes:
// characters where they do, escapes where they do not.
std::string DecodeText(const std::vector<std::uint8_t>& codes);

// Markup to an article text (its records and the terminating 0 byte).
bool CompileArticle(const std::string& file, const std::string& markup,
                    std::vector<std::uint8_t>* text, BookError* error);
// Markup to a section index (its entries and the end record).
bool CompileIndex(const std::string& file, const std::string& markup,
                  std::vector<std::uint8_t>* index, BookError* error);
// An article text or a section index back to markup that compiles to the
// same bytes. false when the bytes are not well formed (reason in error).
bool DumpArticle(const std::vector<std::uint8_t>& text, std::string* markup, std::string* error);
bool DumpIndex(const std::vector<std::uint8_t>& index, std::string* markup, std::string* error);

// One container the build writes, named by its resource id ("1001.bin").
struct BookOutput {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
// Compiles BOOKDIR's article1.txt .. article4.txt and index.txt into their
// containers; nothing is written here.
bool CompileBook(const std::string& bookDir, std::vector<BookOutput>* outputs, BookError* error);
