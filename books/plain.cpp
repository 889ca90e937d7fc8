// The plain form of a book, as people write it by hand in a text editor:
//
//   # TITLE        begins an article; its title, and its entry in the index
//   ## SUBTITLE    the subtitle right after the title; a heading elsewhere
//   (empty line)   ends a paragraph
//   other lines    the text of a paragraph, joined with one space
//
// Every record reads right to left. One pass over the lines: each record is
// encoded straight into the article texts and closed at the next one.
#include "books/assemble.h"
#include "books/books.h"
#include "books/internal.h"
#include "text/text.h"

#include <cstring>

namespace {

enum class Last : BYTE { Nothing, Title, Subtitle, Heading, Paragraph };

struct PlainReader {
    BookAssembly book;
    Last last;          // the article's last record
    bool paragraphOpen; // the last record takes more lines
    DWORD recordStart;  // where the open record's codes begin in texts
    int articleLine;    // where the article began
    BookError* error;
};

bool IsBlank(BYTE c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool Fail(PlainReader* r, int line, int column, const char* message) {
    return FailAt(r->error, line, column, message);
}

bool NoMemory(PlainReader* r, int line) {
    return Fail(r, line, 1, "not enough memory");
}

void CloseRecord(PlainReader* r) {
    BookBuffer& texts = r->book.texts;
    ToDisplayOrder(texts.bytes + r->recordStart, texts.size - r->recordStart);
    texts.bytes[texts.size++] = 0; // room was kept when the record opened
    r->paragraphOpen = false;
}

// Opens a record of style; room is kept for its header and its zero byte.
bool OpenRecord(PlainReader* r, BYTE style, int line) {
    BookBuffer& texts = r->book.texts;
    if (!ReserveBookBuffer(&texts, 3)) {
        return NoMemory(r, line);
    }
    texts.bytes[texts.size++] = style;
    texts.bytes[texts.size++] = 0; // no indent
    r->recordStart = texts.size;
    return true;
}

// Encodes [begin, end) into the open record; column is begin's.
bool EncodeText(PlainReader* r, const BYTE* begin, const BYTE* end, int line, int column) {
    BookBuffer& texts = r->book.texts;
    const TextRule rule{MarkRule::LeaveOut, false};
    // One byte more is kept for the record's zero byte.
    if (!EncodeLine(begin, static_cast<DWORD>(end - begin), LinePlace{line, column}, rule, &texts,
                    &r->book.marksLeftOut, r->error) ||
        !ReserveBookBuffer(&texts, 2)) {
        return r->error->message[0] != 0 ? false : NoMemory(r, line);
    }
    // The record's zero byte and the article's end byte are still to come.
    const auto* parts = reinterpret_cast<const BookPart*>(r->book.parts.bytes);
    const DWORD used = texts.size + 2 - parts[r->book.articleCount - 1].offset;
    if (used > MaxArticleBytes) {
        r->error->line = line;
        r->error->column = column;
        SetBookErrorMessage(r->error, "the article that begins at line ", 0);
        AppendBookErrorNumber(r->error, static_cast<unsigned long>(r->articleLine));
        AppendBookErrorText(r->error, " holds more than 65,535 bytes of text here; begin a new "
                                      "article with a line \"# TITLE\" before this one");
        return false;
    }
    return true;
}

void CloseArticle(PlainReader* r) {
    if (r->paragraphOpen) {
        CloseRecord(r);
    }
    BookBuffer& texts = r->book.texts;
    texts.bytes[texts.size++] = 0; // kept when the last record was encoded
    EndBookArticle(&r->book);
}

bool ReadTitle(PlainReader* r, const BYTE* begin, const BYTE* end, int line, int column) {
    if (r->book.articleCount != 0) {
        CloseArticle(r);
    }
    if (r->book.articleCount == MaxBookArticles) {
        return Fail(r, line, 1, "a book holds at most 999 articles");
    }
    if (begin == end) {
        return Fail(r, line, 1, "a title needs text after \"# \"");
    }
    if (!BeginBookArticle(&r->book) || !OpenRecord(r, TitleStyle, line)) {
        return NoMemory(r, line);
    }
    r->articleLine = line;
    if (!EncodeText(r, begin, end, line, column)) {
        return false;
    }
    BookBuffer& texts = r->book.texts;
    if (texts.size == r->recordStart) {
        return Fail(r, line, column, "a title needs text the content code holds");
    }
    // The index takes the title in reading order, before it is turned round.
    if (!AppendIndexEntry(&r->book.index, r->book.articleCount, texts.bytes + r->recordStart,
                          texts.size - r->recordStart)) {
        return NoMemory(r, line);
    }
    CloseRecord(r);
    r->last = Last::Title;
    return true;
}

bool ReadHeading(PlainReader* r, const BYTE* begin, const BYTE* end, int line, int column) {
    if (r->paragraphOpen) {
        CloseRecord(r);
    }
    if (begin == end) {
        return true; // an empty heading shows nothing
    }
    const bool subtitle = r->last == Last::Title;
    if (!OpenRecord(r, subtitle ? SubtitleStyle : PlainHeadingStyle, line) ||
        !EncodeText(r, begin, end, line, column)) {
        return false;
    }
    CloseRecord(r);
    r->last = subtitle ? Last::Subtitle : Last::Heading;
    return true;
}

bool ReadParagraphLine(PlainReader* r, const BYTE* begin, const BYTE* end, int line, int column) {
    if (r->paragraphOpen) {
        BookBuffer& texts = r->book.texts;
        texts.bytes[texts.size++] = SpaceCode; // room was kept for the zero byte
    } else if (!OpenRecord(r, PlainParagraphStyle, line)) {
        return false;
    }
    r->paragraphOpen = true;
    r->last = Last::Paragraph;
    return EncodeText(r, begin, end, line, column);
}

// The number of '#' that mark a title (1) or a heading (2), or 0: the
// marks, then a blank or the line's end.
int HeadingMarks(const BYTE* begin, const BYTE* end) {
    int marks = 0;
    while (begin + marks < end && marks < 3 && begin[marks] == '#') {
        ++marks;
    }
    if (marks == 0 || marks > 2) {
        return 0;
    }
    return begin + marks == end || IsBlank(begin[marks]) ? marks : 0;
}

bool ReadLine(PlainReader* r, const BYTE* begin, const BYTE* end, int line) {
    while (end > begin && IsBlank(end[-1])) {
        --end;
    }
    const int marks = HeadingMarks(begin, end);
    const BYTE* text = begin + marks;
    while (text < end && IsBlank(*text)) {
        ++text;
    }
    const int column = static_cast<int>(text - begin) + 1; // marks and blanks are ASCII
    if (marks == 1) {
        return ReadTitle(r, text, end, line, column);
    }
    if (text == end && marks == 0) {
        if (r->paragraphOpen) {
            CloseRecord(r);
        }
        return true;
    }
    if (r->book.articleCount == 0) {
        return Fail(r, line, column,
                    "text before the first title: a book begins with a line \"# TITLE\"");
    }
    return marks == 2 ? ReadHeading(r, text, end, line, column)
                      : ReadParagraphLine(r, text, end, line, column);
}

bool ReadPlain(PlainReader* r, const BYTE* text, DWORD size) {
    const BYTE* end = text + size;
    const BYTE* p = FirstLine(text, size);
    for (int number = 1; p < end; ++number) {
        const BYTE* line = p;
        const BYTE* lineEnd = nullptr;
        p = NextLine(p, end, &lineEnd);
        if (!ReadLine(r, line, lineEnd, number)) {
            return false;
        }
    }
    if (r->book.articleCount == 0) {
        return Fail(r, 1, 1, "a book needs at least one article: begin it with a line \"# TITLE\"");
    }
    CloseArticle(r);
    return EndIndex(&r->book.index) || NoMemory(r, 1);
}

} // namespace

bool CompilePlainBook(const BYTE* text, DWORD size, BookContent* book, BookError* error) {
    *error = BookError{};
    *book = BookContent{};
    if (size > MaxBookTextSize) {
        return FailAt(error, 0, 0, "the text is larger than the 64 MiB a book is made from");
    }
    PlainReader r{};
    r.error = error;
    // The codes take about as many bytes as the text.
    if (!ReserveBookBuffer(&r.book.texts, size + 16)) {
        return FailAt(error, 0, 0, "not enough memory");
    }
    if (!ReadPlain(&r, text, size)) {
        ClearBookAssembly(&r.book);
        return false;
    }
    return FinishBook(&r.book, book, error);
}
