// The resource compiler's pieces: the tokens of a script, the resources it
// describes, and the documented binary layouts they are written in.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rc {

// A fault in the script: where, and what. Caught once, in main.
struct ScriptError {
    std::string file;
    int line;
    std::string message;
};

enum class TokenKind { Name, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // the name, the punctuation, the string's UTF-8 contents
    std::uint32_t number = 0;
    bool isLong = false; // a number written with an L suffix
    bool isWide = false; // a string written L"..."
    std::string file;
    int line = 0;
};

// Reads a script into tokens: comments dropped, #define names replaced,
// #include files read in place. Every file read is added to inputs.
std::vector<Token> ReadScript(const std::string& path, std::vector<std::string>& inputs);

// Escapes in strings: \t \n \r \a \b \f \v \0 \\ \" \xHH, and "" for a quote.

struct Resource {
    std::uint16_t type;
    std::uint16_t id;
    std::vector<std::uint8_t> data;
};

// The values of -D NAME=VALUE, for ${NAME} in file names and control texts.
using Variables = std::map<std::string, std::string>;

// Compiles the tokens into resources; throws ScriptError.
std::vector<Resource> CompileScript(const std::vector<Token>& tokens, const Variables& vars,
                                    std::vector<std::string>& inputs);

// Little-endian output of the binary layouts.
struct Bytes {
    std::vector<std::uint8_t> data;
    void Byte(std::uint32_t v) { data.push_back(static_cast<std::uint8_t>(v)); }
    void Word(std::uint32_t v) {
        Byte(v & 0xFF);
        Byte((v >> 8) & 0xFF);
    }
    void Dword(std::uint32_t v) {
        Word(v & 0xFFFF);
        Word(v >> 16);
    }
    void Text(const std::u16string& s) { // with its terminator
        for (char16_t c : s) {
            Word(c);
        }
        Word(0);
    }
    void AlignToDword() {
        while (data.size() % 4) {
            Byte(0);
        }
    }
};

} // namespace rc
