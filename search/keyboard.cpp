// The Search dialog's keyboard: which key a point of the picture is, and
// which character each key types.
#include "search/search.h"

namespace {

constexpr int PictureWidth = 154; // its last column is the right-hand grid line
constexpr int PictureHeight = 95;
constexpr int KeyWidth = 17;
constexpr int KeyHeight = 25;
constexpr int KeysPerRow = 9;
constexpr int LetterRows = 3;
constexpr int SpaceBarKey = 0;
constexpr int FirstSpaceBarColumn = 2; // x 34 to 118
constexpr int LastSpaceBarColumn = 6;

} // namespace

// Letters in the order of the keys; each code is the letter's place in the
// Unicode Hebrew block (final forms before their regular forms) above the
// first letter code.
const BYTE KeyLetterTable[KeyCount] = {
    FirstLetterCode + 0,  // alef
    FirstLetterCode + 1,  // bet
    FirstLetterCode + 2,  // gimel
    FirstLetterCode + 3,  // dalet
    FirstLetterCode + 4,  // he
    FirstLetterCode + 5,  // vav
    FirstLetterCode + 6,  // zayin
    FirstLetterCode + 7,  // het
    FirstLetterCode + 8,  // tet
    FirstLetterCode + 9,  // yod
    FirstLetterCode + 11, // kaf
    FirstLetterCode + 10, // final kaf
    FirstLetterCode + 12, // lamed
    FirstLetterCode + 14, // mem
    FirstLetterCode + 13, // final mem
    FirstLetterCode + 16, // nun
    FirstLetterCode + 15, // final nun
    FirstLetterCode + 17, // samekh
    FirstLetterCode + 18, // ayin
    FirstLetterCode + 20, // pe
    FirstLetterCode + 19, // final pe
    FirstLetterCode + 22, // tsadi
    FirstLetterCode + 21, // final tsadi
    FirstLetterCode + 23, // qof
    FirstLetterCode + 24, // resh
    FirstLetterCode + 25, // shin
    FirstLetterCode + 26, // tav
    0,
};

int KeyAtPicture(int x, int y) {
    if (x < 0 || y < 0 || y >= PictureHeight || x >= PictureWidth - 1) {
        return KeyNone;
    }
    const int row = y / KeyHeight;
    const int col = x / KeyWidth;
    if (row < LetterRows) {
        return KeysPerRow * (row + 1) - col;
    }
    if (col >= FirstSpaceBarColumn && col <= LastSpaceBarColumn) {
        return SpaceBarKey;
    }
    return KeyNone;
}

WCHAR KeyCharacter(int key, LONG asciiBase) {
    if (key == SpaceBarKey) {
        return u' ';
    }
    if (key < 1 || key >= KeyCount) {
        return 0;
    }
    return static_cast<WCHAR>(asciiBase + (KeyLetterTable[key - 1] - FirstLetterCode));
}
