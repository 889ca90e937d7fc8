// The book's markup compiled by the reader's own compiler (books/books.h)
// under the rules of the program's own book: a mark the content code cannot
// hold is an error, and every index title is 14 codes long.
#include "books/books.h"
#include "tools/bookc/book.h"

namespace {

bool Compile(const std::string& file, const std::string& markup, bool index,
             std::vector<std::uint8_t>* out, MarkupError* error) {
    BookBuffer buffer{};
    BookError failure{};
    const auto* bytes = reinterpret_cast<const BYTE*>(markup.data());
    const auto size = static_cast<DWORD>(markup.size());
    const bool ok =
        index ? CompileMarkupIndex(bytes, size, MarkRule::Refuse, BuiltInIndexTitleCodes, &buffer,
                                   nullptr, &failure)
              : CompileMarkupArticle(bytes, size, MarkRule::Refuse, &buffer, nullptr, &failure);
    if (ok) {
        out->assign(buffer.bytes, buffer.bytes + buffer.size);
    } else {
        *error = MarkupError{file, failure.line, failure.column, failure.message};
    }
    FreeBookBuffer(&buffer);
    return ok;
}

} // namespace

std::string FormatMarkupError(const MarkupError& error) {
    std::string place = error.file;
    if (error.line > 0) {
        place += ":" + std::to_string(error.line) + ":" + std::to_string(error.column);
    }
    return place + ": " + error.message;
}

bool CompileArticle(const std::string& file, const std::string& markup,
                    std::vector<std::uint8_t>* text, MarkupError* error) {
    return Compile(file, markup, false, text, error);
}

bool CompileIndex(const std::string& file, const std::string& markup,
                  std::vector<std::uint8_t>* index, MarkupError* error) {
    return Compile(file, markup, true, index, error);
}
