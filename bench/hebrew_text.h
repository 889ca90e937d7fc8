// A deterministic article of pointed Hebrew in the book's content code, for
// the benchmarks: a title and a subtitle, then right-to-left paragraphs of
// words drawn from a vocabulary with a Zipf-like frequency, every letter
// usually carrying a vowel point, with commas, full stops and hyphens. Each
// record is stored in display order, as the book stores it, so every point
// code stands before its letter. Exactly 65,535 bytes by default, the most a
// container holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

using Codes = std::vector<std::uint8_t>;

// Builds text from one random stream: the constructor draws the vocabulary, and each later call
// draws words, separators and lengths from the same generator. The output therefore depends on the
// seed and on the exact order of calls; adding, removing or moving a single draw changes
// everything after it. Text is assembled in reading order, and Record alone turns it into display
// order.
class HebrewTextMaker {
  public:
    explicit HebrewTextMaker(std::uint32_t seed) : random_(seed) {
        for (int i = 0; i < 900; ++i) {
            stems_.push_back(MakeStem());
        }
        double total = 0;
        for (std::size_t r = 0; r < stems_.size(); ++r) {
            // The stem at index r weighs 1 / (r + 1), so the running totals go 1, 1.5, 1.83 and so
            // on. They rise strictly, which the binary search in PickWord relies on.
            total += 1.0 / static_cast<double>(r + 1);
            cumulative_.push_back(total);
        }
    }

    // One sentence in reading order, ending with a full stop.
    Codes Sentence() {
        Codes s;
        unsigned words = 4 + Below(12);
        for (unsigned w = 0; w < words; ++w) {
            if (w > 0) {
                s.push_back(Below(12) == 0 ? '-' : ' ');
            }
            Codes word = PickWord();
            s.insert(s.end(), word.begin(), word.end());
            // Only words before the last may take a comma, as the last one is followed by the full
            // stop.
            if (w + 1 < words && Below(10) == 0) {
                s.push_back(',');
            }
        }
        s.push_back('.');
        return s;
    }

    // A record: style, indent, the text in display order, and its 0.
    Codes Record(std::uint8_t style, std::uint8_t indent, const Codes& text, std::size_t limit) {
        // The cut is made in reading order, before the reversal, so a text that is too long loses
        // its end and not its beginning.
        const std::size_t length = std::min(text.size(), limit);
        Codes r(length + 3);
        r[0] = style;
        r[1] = indent;
        // Reversing the bytes also puts each point before its letter: Shin, Segol, Lamed is 122 27
        // 109 in reading order and is stored as 109 27 122.
        std::reverse_copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length),
                          r.begin() + 2);
        r[length + 2] = 0;
        return r;
    }

    Codes Paragraph() {
        Codes p;
        unsigned sentences = 2 + Below(5);
        for (unsigned i = 0; i < sentences; ++i) {
            if (i > 0) {
                p.push_back(' ');
            }
            Codes s = Sentence();
            p.insert(p.end(), s.begin(), s.end());
        }
        return p;
    }

    // Gives 0 to n - 1; n must not be 0. Taking the remainder directly, without a standard
    // distribution, keeps the draws the same under every standard library. It is public so that
    // MakeHebrewArticle can draw from the same stream.
    unsigned Below(unsigned n) { return static_cast<unsigned>(random_() % n); }

  private:
    // Letters by name, as codes: alef 97 .. tav 123 in Unicode order.
    enum : std::uint8_t {
        Alef = 97,
        Bet,
        Gimel,
        Dalet,
        He,
        Vav,
        Zayin,
        Het,
        Tet,
        Yod,
        FinalKaf,
        Kaf,
        Lamed,
        FinalMem,
        Mem,
        FinalNun,
        Nun,
        Samekh,
        Ayin,
        FinalPe,
        Pe,
        FinalTsadi,
        Tsadi,
        Qof,
        Resh,
        Shin,
        Tav
    };
    enum : std::uint8_t {
        // The points take 21 to 31, all below Alef, as are the space and the punctuation; PickWord
        // tells letters from points by that alone.
        Sheva = 21,
        HatafSegol,
        HatafPatah,
        HatafQamats,
        Hiriq,
        Tsere,
        Segol,
        Patah,
        Qamats,
        Qubuts,
        Holam
    };

    // Five letters have a separate final form; others, including letters already final, pass
    // through unchanged.
    static std::uint8_t FinalForm(std::uint8_t letter) {
        switch (letter) {
        case Kaf:
            return FinalKaf;
        case Mem:
            return FinalMem;
        case Nun:
            return FinalNun;
        case Pe:
            return FinalPe;
        case Tsadi:
            return FinalTsadi;
        default:
            return letter;
        }
    }

    std::uint8_t RegularLetter() {
        // A letter listed twice is drawn twice as often: Resh has 2 chances in 28, Alef 1. Using
        // sizeof as the count works only while the elements are single bytes.
        static const std::uint8_t letters[] = {Alef,   Bet,  Gimel, Dalet, He,    Vav,   Zayin,
                                               Het,    Tet,  Yod,   Kaf,   Lamed, Mem,   Nun,
                                               Samekh, Ayin, Pe,    Tsadi, Qof,   Resh,  Shin,
                                               Tav,    Resh, Mem,   Lamed, Bet,   Dalet, Shin};
        return letters[Below(sizeof letters)];
    }

    std::uint8_t Point() {
        static const std::uint8_t points[] = {Sheva,  Hiriq,      Tsere,  Segol, Patah,
                                              Patah,  Qamats,     Qamats, Holam, Sheva,
                                              Qubuts, HatafPatah, Hiriq};
        return points[Below(sizeof points)];
    }

    // A stem of two to four letters with a fixed pointing: the same word is
    // always pointed the same way.
    Codes MakeStem() {
        Codes stem;
        unsigned letters = 2 + Below(3);
        for (unsigned i = 0; i < letters; ++i) {
            stem.push_back(RegularLetter());
            // One letter in six, on average, stays without a point, so a stem is 2 to 8 bytes
            // long.
            if (Below(6) != 0) {
                stem.push_back(Point());
            }
        }
        return stem;
    }

    // Prefixes and suffixes in reading order (letter, then its point).
    const Codes& Prefix() {
        // The repeated empty entries set the odds: 6 of the 16 draws add no prefix.
        static const Codes prefixes[] = {{},
                                         {},
                                         {},
                                         {},
                                         {},
                                         {},
                                         {He, Patah},
                                         {Vav, Sheva},
                                         {Bet, Sheva},
                                         {Lamed, Sheva},
                                         {Mem, Hiriq},
                                         {Shin, Segol},
                                         {Vav, Sheva, He, Patah},
                                         {Bet, Patah},
                                         {Lamed, Patah},
                                         {Kaf, Sheva}};
        return prefixes[Below(sizeof prefixes / sizeof prefixes[0])];
    }

    const Codes& Suffix() {
        // An ending may be written with a regular letter, as in the last entry, because PickWord
        // gives the word's last letter its final form afterwards.
        static const Codes suffixes[] = {{},
                                         {},
                                         {},
                                         {},
                                         {},
                                         {},
                                         {Yod, Hiriq, FinalMem},
                                         {Vav, Holam, Tav},
                                         {He, Qamats},
                                         {Vav},
                                         {Yod, Hiriq},
                                         {Tav, Qamats},
                                         {Nun, Vav},
                                         {FinalKaf, Qamats},
                                         {He, Qamats, Mem}};
        return suffixes[Below(sizeof suffixes / sizeof suffixes[0])];
    }

    // Short words that make up much of any text.
    const Codes& FunctionWord() {
        // These are returned as they stand, without passing through FinalForm, so an entry must
        // already be spelled with its final letter.
        static const Codes words[] = {{Shin, Segol, Lamed},
                                      {Alef, Segol, Tav},
                                      {Ayin, Patah, Lamed},
                                      {Kaf, Hiriq, Yod},
                                      {Lamed, Holam, Alef},
                                      {He, Vav, Holam, Alef},
                                      {He, Hiriq, Yod, Alef},
                                      {Zayin, Segol, He},
                                      {Kaf, Qamats, Lamed},
                                      {Gimel, Patah, FinalMem},
                                      {Alef, Patah, Shin, Segol, Resh},
                                      {Ayin, Hiriq, FinalMem},
                                      {Bet, Tsere, Yod, FinalNun},
                                      {Alef, Hiriq, FinalMem},
                                      {Mem, Patah, He},
                                      {Alef, Segol, Lamed},
                                      {Yod, Tsere, Shin},
                                      {Alef, Tsere, Yod, FinalNun}};
        return words[Below(sizeof words / sizeof words[0])];
    }

    Codes PickWord() {
        if (Below(10) < 3) {
            return FunctionWord();
        }
        // Scales a 32-bit draw to the range from 0 up to the total weight, about 7.38 for 900
        // stems. A draw of 2147483648 gives u of about 3.69, first reached by the sum of 22
        // weights, so index 21 is chosen: roughly half of these picks fall on the first 22 stems.
        double u = static_cast<double>(random_()) / 4294967296.0 * cumulative_.back();
        auto at = std::lower_bound(cumulative_.begin(), cumulative_.end(), u);
        std::size_t index =
            std::min(static_cast<std::size_t>(at - cumulative_.begin()), stems_.size() - 1);
        // A copy, since the word is extended and altered below while the prefix table must stay as
        // it is.
        Codes word = Prefix();
        const Codes& stem = stems_[index];
        word.insert(word.end(), stem.begin(), stem.end());
        const Codes& suffix = Suffix();
        word.insert(word.end(), suffix.begin(), suffix.end());
        // The last letter takes its final form.
        for (std::size_t i = word.size(); i-- > 0;) {
            // Points after the last letter are skipped, so a word ending in Mem, Patah becomes
            // FinalMem, Patah. The break leaves earlier letters in their regular form.
            if (word[i] >= Alef) {
                word[i] = FinalForm(word[i]);
                break;
            }
        }
        return word;
    }

    std::mt19937 random_;
    std::vector<Codes> stems_;
    std::vector<double> cumulative_;
};

// The article: records until size - 1 bytes, then the closing 0.
inline Codes MakeHebrewArticle(std::size_t size = 65535, std::uint32_t seed = 1) {
    HebrewTextMaker maker(seed);
    Codes article = maker.Record(0xDC, 0, maker.Sentence(), 30);
    Codes subtitle = maker.Record(0xD1, 0, maker.Sentence(), 40);
    article.insert(article.end(), subtitle.begin(), subtitle.end());
    // Holds back one byte for the closing 0. The title and subtitle can take 33 + 43 = 76 bytes,
    // so size must be at least 81 to leave room for a last record under any seed.
    const std::size_t body = size - 1;
    for (bool odd = false;; odd = !odd) {
        std::uint8_t style = odd ? 0x91 : 0x90;
        std::uint8_t indent = maker.Below(3) == 0 ? 0x48 : 0x08;
        Codes r = maker.Record(style, indent, maker.Paragraph(), 65535);
        // A record is kept only if at least 4 bytes remain after it: style, indent, terminator and
        // one byte of text. That keeps limit at 1 or more when the last record is made. With 65000
        // bytes written and body 65534, limit is 531 and the record's 534 bytes fill the body
        // exactly.
        if (article.size() + r.size() + 4 > body) {
            std::size_t limit = body - article.size() - 3;
            Codes text = maker.Paragraph();
            // The text must reach limit, because Record cuts but does not pad; a shorter one would
            // leave the article under its size.
            while (text.size() < limit) {
                Codes more = maker.Sentence();
                text.push_back(' ');
                text.insert(text.end(), more.begin(), more.end());
            }
            r = maker.Record(style, indent, text, limit);
            article.insert(article.end(), r.begin(), r.end());
            break;
        }
        article.insert(article.end(), r.begin(), r.end());
    }
    article.push_back(0);
    return article;
}

} // namespace bench
