// Growing buffers, error text and UTF-8 reading for the book compiler.
#include "books/internal.h"

#include "platform/kernel/kernel.h"

#include <cstring>

namespace {

constexpr DWORD FirstCapacity = 256;
constexpr DWORD MostBytes = 0x40000000; // the heap gives no block above 1 GiB

// Needs a message that already ends in a zero byte. Once the message is full, further characters
// are dropped and it stays terminated.
void AppendChar(BookError* error, char c) {
    const std::size_t length = std::strlen(error->message);
    if (length + 1 < sizeof error->message) {
        error->message[length] = c;
        error->message[length + 1] = 0;
    }
}

void AppendCodePoint(BookError* error, char32_t c) {
    static const char hex[] = "0123456789ABCDEF";
    AppendBookErrorText(error, "U+");
    // At least four digits, more only when the value needs them: 0x41 gives U+0041 and 0x1F600
    // gives U+1F600.
    const int digits = c > 0xFFFFF ? 6 : c > 0xFFFF ? 5 : 4;
    for (int k = digits - 1; k >= 0; --k) {
        AppendChar(error, hex[(c >> (4 * k)) & 0xF]);
    }
}

// The length of the sequence a lead byte begins, 0 for a byte that begins
// none; the bounds of its second byte in low and high.
int SequenceLength(BYTE lead, BYTE* low, BYTE* high) {
    *low = 0x80;
    *high = 0xBF;
    if (lead < 0x80) {
        return 1;
    }
    // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only spell ASCII in two
    // bytes.
    if (lead < 0xC2) {
        return 0;
    }
    if (lead < 0xE0) {
        return 2;
    }
    // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
    // would be a surrogate.
    if (lead < 0xF0) {
        *low = lead == 0xE0 ? 0xA0 : 0x80;
        *high = lead == 0xED ? 0x9F : 0xBF;
        return 3;
    }
    // The bounds after 0xF0 shut out overlong forms, and those after 0xF4 stop at U+10FFFF.
    if (lead < 0xF5) {
        *low = lead == 0xF0 ? 0x90 : 0x80;
        *high = lead == 0xF4 ? 0x8F : 0xBF;
        return 4;
    }
    return 0;
}

// Appends text to out[0 .. capacity - 1), keeping it NUL-ended.
struct Line {
    char* out;
    int capacity;
    int length;
};

// Text that does not fit is cut: with capacity 5, "error" leaves "erro" and length 4. Capacity
// must be at least 1, as the zero byte is written in any case.
void Put(Line* line, const char* text) {
    for (; *text != 0 && line->length + 1 < line->capacity; ++text) {
        line->out[line->length++] = *text;
    }
    line->out[line->length] = 0;
}

void PutNumber(Line* line, int number) {
    char text[16];
    text[WriteDecimal(static_cast<unsigned long>(number), text)] = 0;
    Put(line, text);
}

} // namespace

// Makes room for more bytes beyond size but leaves size to the caller. Growth moves the block, so
// pointers into it must be taken again afterwards; on failure the buffer is unchanged.
bool ReserveBookBuffer(BookBuffer* buffer, DWORD more) {
    if (buffer->capacity - buffer->size >= more) {
        return true;
    }
    // Written as a subtraction because size + more could wrap round.
    if (more > MostBytes - buffer->size) {
        return false;
    }
    DWORD capacity = buffer->capacity < FirstCapacity ? FirstCapacity : buffer->capacity;
    // With capacity 256, size 200 and 100 more bytes, 56 are free, so it doubles to 512. The check
    // above ensures that MostBytes is enough, so the loop ends.
    while (capacity - buffer->size < more) {
        capacity = capacity > MostBytes / 2 ? MostBytes : capacity * 2;
    }
    BYTE* bytes = NewBlock(capacity);
    if (bytes == nullptr) {
        return false;
    }
    if (buffer->size != 0) {
        std::memcpy(bytes, buffer->bytes, buffer->size);
    }
    FreeBlock(buffer->bytes);
    buffer->bytes = bytes;
    buffer->capacity = capacity;
    return true;
}

// The buffer is left empty, so it can be filled again or freed twice without harm.
void FreeBookBuffer(BookBuffer* buffer) {
    FreeBlock(buffer->bytes);
    *buffer = BookBuffer{};
}

// The bytes are not zeroed, and failure comes back as null.
BYTE* NewBlock(SIZE_T bytes) {
    return static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes));
}

void FreeBlock(void* block) {
    if (block != nullptr) {
        HeapFree(GetProcessHeap(), 0, block);
    }
}

void FreeBookContent(BookContent* book) {
    if (book == nullptr) {
        return;
    }
    FreeBlock(book->bytes);
    FreeBlock(book->parts);
    *book = BookContent{};
}

// Returns the place in characters, not bytes, or -1 when all is well formed: for 61 C3 A9 FF the
// answer is 2.
int FirstBadCharacter(const BYTE* p, const BYTE* end) {
    for (int index = 0; p < end; ++index) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        BYTE low = 0;
        BYTE high = 0;
        const int length = SequenceLength(*p, &low, &high);
        // The remaining length is tested before p[1] is read, so a sequence cut off by the end
        // counts as bad and nothing past it is touched.
        if (length == 0 || end - p < length || p[1] < low || p[1] > high) {
            return index;
        }
        for (int k = 2; k < length; ++k) {
            if (p[k] < 0x80 || p[k] > 0xBF) {
                return index;
            }
        }
        p += length;
    }
    return -1;
}

// Needs p before end. Returns the bytes used, or 0 for a malformed sequence, and then c is not
// written.
int DecodeCharacter(const BYTE* p, const BYTE* end, char32_t* c) {
    BYTE low = 0;
    BYTE high = 0;
    const int length = SequenceLength(*p, &low, &high);
    // An ASCII character may be the last byte, so p[1] is looked at only for longer sequences.
    if (length == 0 || end - p < length || (length > 1 && (p[1] < low || p[1] > high))) {
        return 0;
    }
    for (int k = 2; k < length; ++k) {
        if (p[k] < 0x80 || p[k] > 0xBF) {
            return 0;
        }
    }
    const BYTE* at = p;
    *c = NextCharacter(&at);
    return length;
}

// Checks nothing and knows no end, so the text must already be known to be well formed, as
// DecodeCharacter makes sure before calling it.
char32_t NextCharacter(const BYTE** p) {
    const BYTE* at = *p;
    const BYTE lead = at[0];
    if (lead < 0x80) {
        *p = at + 1;
        return lead;
    }
    if (lead < 0xE0) {
        *p = at + 2;
        // C3 A9 gives 3 << 6 | 0x29, which is U+00E9.
        return (char32_t{lead & 0x1Fu} << 6) | (at[1] & 0x3Fu);
    }
    if (lead < 0xF0) {
        *p = at + 3;
        return (char32_t{lead & 0x0Fu} << 12) | (char32_t{at[1] & 0x3Fu} << 6) | (at[2] & 0x3Fu);
    }
    *p = at + 4;
    return (char32_t{lead & 0x07u} << 18) | (char32_t{at[1] & 0x3Fu} << 12) |
           (char32_t{at[2] & 0x3Fu} << 6) | (at[3] & 0x3Fu);
}

int CountCharacters(const BYTE* p, const BYTE* end) {
    int count = 0;
    for (; p < end; ++p) {
        // Continuation bytes are skipped, so each well-formed sequence counts once by its lead
        // byte.
        count += (*p & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// Replaces the old message; each '%' becomes c in U+ form. Text with a literal '%' must go through
// AppendBookErrorText, which copies it as it is.
void SetBookErrorMessage(BookError* error, const char* message, char32_t c) {
    error->message[0] = 0;
    for (const char* m = message; *m != 0; ++m) {
        if (*m == '%') {
            AppendCodePoint(error, c);
        } else {
            AppendChar(error, *m);
        }
    }
}

void AppendBookErrorText(BookError* error, const char* text) {
    for (const char* t = text; *t != 0; ++t) {
        AppendChar(error, *t);
    }
}

void AppendBookErrorNumber(BookError* error, unsigned long number) {
    char text[24];
    text[WriteDecimal(number, text)] = 0;
    AppendBookErrorText(error, text);
}

// Writes no zero byte; callers use the returned length to place one. Digits come out lowest first
// and are then reversed: 305 is gathered as 5, 0, 3. The do loop makes 0 give one digit.
int WriteDecimal(unsigned long value, char* out) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int k = 0; k < n; ++k) {
        out[k] = digits[n - 1 - k];
    }
    return n;
}

int HexDigitValue(BYTE c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Steps over a UTF-8 byte order mark, which would otherwise hide the '#' of a first title.
const BYTE* FirstLine(const BYTE* text, DWORD size) {
    return size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF ? text + 3 : text;
}

// Returns where the next line begins, or end after the last one; a final newline therefore adds no
// empty line in a loop that runs while p < end. A '\r' is dropped only right before '\n'.
const BYTE* NextLine(const BYTE* line, const BYTE* end, const BYTE** lineEnd) {
    const auto* newline = static_cast<const BYTE*>(std::memchr(line, '\n', end - line));
    if (newline == nullptr) {
        *lineEnd = end;
        return end;
    }
    *lineEnd = newline > line && newline[-1] == '\r' ? newline - 1 : newline;
    return newline + 1;
}

// The result is false every time, so a caller can report and return in one statement. error->file
// is not touched.
bool FailAt(BookError* error, int line, int column, const char* message) {
    error->line = line;
    error->column = column;
    SetBookErrorMessage(error, message, 0);
    return false;
}

// Gives "article3.txt:12:5: message", or "12:5: message" without a file, or the message alone. The
// length returned is that of the text as cut to capacity, without its zero byte.
int FormatBookError(const BookError* error, char* out, int capacity) {
    if (capacity <= 0) {
        return 0;
    }
    Line line{out, capacity, 0};
    out[0] = 0;
    Put(&line, error->file);
    if (error->line > 0) {
        Put(&line, error->file[0] != 0 ? ":" : "");
        PutNumber(&line, error->line);
        Put(&line, ":");
        PutNumber(&line, error->column);
    }
    Put(&line, line.length != 0 ? ": " : "");
    Put(&line, error->message);
    return line.length;
}
