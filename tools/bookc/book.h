// bookc's book commands: building the program's own book from its markup,
// compiling a book of your own into a book file, and printing a container
// back as markup. The markup is described in book/README.md; the compiler is
// the reader's own (books/books.h), the content code the reader's too
// (text/text.h).
#pragma once

#include "content/content.h"

#include <cstdint>
#include <string>
#include <vector>

// bookc build BOOKDIR OUTDIR; returns the exit status.
int RunBuildCommand(int argc, char** argv);
// bookc dump CONTAINER; returns the exit status.
int RunDumpCommand(int argc, char** argv);
// bookc book SOURCE BOOKFILE; returns the exit status.
int RunBookCommand(int argc, char** argv);

// Where the markup went wrong; printed as "FILE:LINE:COLUMN: message".
struct MarkupError {
    std::string file;
    int line = 0;
    int column = 0;
    std::string message;
};
std::string FormatMarkupError(const MarkupError& error);

// Reading order to the stored order of a right-to-left record, and back.
std::vector<std::uint8_t> ToDisplayOrder(const std::vector<std::uint8_t>& codes);
// Codes in reading order to markup text that encodes to the same codes:
// characters where they do, escapes where they do not.
std::string DecodeText(const std::vector<std::uint8_t>& codes);

// Markup to an article text (its records and the terminating 0 byte), and
// to a section index (its entries and the end record), under the rules of
// the program's own book: a mark the content code cannot hold is refused,
// and every index title is 14 codes long.
bool CompileArticle(const std::string& file, const std::string& markup,
                    std::vector<std::uint8_t>* text, MarkupError* error);
bool CompileIndex(const std::string& file, const std::string& markup,
                  std::vector<std::uint8_t>* index, MarkupError* error);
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
bool CompileBook(const std::string& bookDir, std::vector<BookOutput>* outputs, MarkupError* error);

// The book file of a compiled book: each part packed into its container
// (articles labelled with their number twice, the index 1 and 255), behind
// the header and the table (books/books.h). false with the reason when a
// part does not pack into a container.
bool WriteBookFile(const BookContent& book, std::vector<std::uint8_t>* file, std::string* error);
