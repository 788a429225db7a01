// Parsed record layouts: the internal form the record engine works on.
// A layout text such as "(1X/1X,37(1H*)/1X'Enter ...')" becomes a flat
// list of descriptors: counted groups and repeat counts are expanded once
// here, so reading and writing only walk the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hydran {

enum class DescKind : uint8_t {
    Int,    // Iw
    Real,   // Fw.d
    Chars,  // Aw (w == 0: the item's own width)
    Skip,   // nX
    Slash,  // /
    Text,   // quoted text or nH text
};

struct Desc {
    DescKind kind;
    uint16_t w = 0;         // field width, or the blanks of nX
    uint16_t d = 0;         // decimals of Fw.d
    uint32_t text_off = 0;  // Text: where its characters are in Layout::text
    uint32_t text_len = 0;

    bool is_data() const {
        return kind == DescKind::Int || kind == DescKind::Real || kind == DescKind::Chars;
    }
};

struct Layout {
    std::vector<Desc> descs;
    std::string text;        // the characters of every Text descriptor
    size_t restart = 0;      // where the layout starts again when items remain
    bool has_data = false;   // at least one data descriptor
};

// Parses a layout text. Returns false with the reason in *error when the
// text is not a layout the engine understands.
bool parse_layout(const char* source, Layout& out, std::string* error);

}  // namespace hydran
