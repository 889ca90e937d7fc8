// A book folder in the book's markup: article1.txt .. articleN.txt and,
// when there is one, index.txt; without it the index lists the articles'
// titles.
#include "books/assemble.h"
#include "books/books.h"
#include "books/internal.h"
#include "text/text.h"

#include <cstring>

namespace {

void NameFile(BookError* error, int article) {
    char name[16];
    NamePart(article, MaxBookArticles, name); // "article N"
    std::strcpy(error->file, "article");
    std::strcat(error->file, name + std::strlen("article "));
    std::strcat(error->file, ".txt");
}

// The record that names an article: its first title with text, else its
// first record with text; none for an article of rules only. The article
// was compiled here, so it is well formed.
bool TitleRecord(const BYTE* text, ArticleRecord* title) {
    bool found = false;
    ArticleRecord record;
    for (const BYTE* at = text; ReadRecord(at, &record); at = NextRecord(record)) {
        if (record.length != 0 && record.style == TitleStyle) {
            *title = record;
            return true;
        }
        if (record.length != 0 && !found) {
            *title = record;
            found = true;
        }
    }
    return found;
}

// An index entry for each article, titled as its title record reads.
bool MakeIndex(BookAssembly* book, BookError* error) {
    const auto* parts = reinterpret_cast<const BookPart*>(book->parts.bytes);
    BookBuffer reading{};
    bool made = true;
    for (int n = 1; n <= book->articleCount && made; ++n) {
        ArticleRecord title{};
        DWORD count = 0;
        if (TitleRecord(book->texts.bytes + parts[n - 1].offset, &title)) {
            count = static_cast<DWORD>(title.length);
            made = ReserveBookBuffer(&reading, count);
        }
        if (made && count != 0) {
            std::memcpy(reading.bytes, title.text, count);
            if ((title.style & StyleRtl) != 0) {
                ToDisplayOrder(reading.bytes, count);
            }
        }
        made = made && AppendIndexEntry(&book->index, n, reading.bytes, count);
    }
    FreeBookBuffer(&reading);
    if (!made || !EndIndex(&book->index)) {
        return FailAt(error, 0, 0, "not enough memory");
    }
    return true;
}

} // namespace

bool CompileMarkupBook(const BookSource* articles, int count, const BookSource* index,
                       BookContent* book, BookError* error) {
    *error = BookError{};
    *book = BookContent{};
    if (count < 1 || count > MaxBookArticles) {
        return FailAt(error, 0, 0, "a book folder holds article1.txt to article999.txt");
    }
    BookAssembly assembly{};
    for (int n = 1; n <= count; ++n) {
        const BookSource& source = articles[n - 1];
        if (!BeginBookArticle(&assembly)) {
            ClearBookAssembly(&assembly);
            return FailAt(error, 0, 0, "not enough memory");
        }
        if (!CompileMarkupArticle(source.bytes, source.size, MarkRule::LeaveOut, &assembly.texts,
                                  &assembly.marksLeftOut, error)) {
            NameFile(error, n);
            ClearBookAssembly(&assembly);
            return false;
        }
        EndBookArticle(&assembly);
    }
    const bool indexed = index != nullptr
                             ? CompileMarkupIndex(index->bytes, index->size, MarkRule::LeaveOut, 0,
                                                  &assembly.index, &assembly.marksLeftOut, error)
                             : MakeIndex(&assembly, error);
    if (!indexed || !FinishBook(&assembly, book, error)) {
        if (index != nullptr) {
            std::strcpy(error->file, "index.txt");
        }
        ClearBookAssembly(&assembly);
        return false;
    }
    return true;
}
