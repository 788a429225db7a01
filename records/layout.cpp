// Layout parser. Blanks outside quoted text mean nothing; a comma between
// items may be left out next to a slash or a quoted text, as the layouts
// of the program do ("1X'Enter ...'", "(//'  THIS SYSTEM HAS',I4").
#include "records/layout.h"

#include <cctype>
#include <string>

namespace hydran {

namespace {

// Generous bounds: a layout beyond them is a typing error in the program.
constexpr unsigned MAX_COUNT = 1000;
// Widths and nX counts stay at or below this, so the casts to uint16_t in parse_item lose nothing.
constexpr unsigned MAX_WIDTH = 1000;
// Counts descriptors after expansion, so 100(2X,I4) uses 200 of them.
constexpr size_t MAX_DESCS = 20000;

// Recursive descent over a zero-terminated text in one pass: parse_list reads the items of one
// level, parse_item reads one item, and parse_group goes back into parse_list for a nested level.
// Descriptors are appended to out_ as they are read, so a failed parse leaves a partial layout
// there.
class LayoutParser {
public:
    LayoutParser(const char* source, Layout& out) : src_(source), out_(out) {}

    bool parse(std::string* error) {
        out_ = Layout{};
        bool ok = parse_all();
        if (!ok && error) {
            *error = "bad record layout \"" + std::string(src_) + "\": " + why_ +
                     " at character " + std::to_string(pos_ + 1);
        }
        // Worked out once over the expanded list; the engine checks it before starting the layout
        // again for items that remain.
        if (ok) {
            for (const Desc& d : out_.descs) out_.has_data = out_.has_data || d.is_data();
        }
        return ok;
    }

private:
    // What came just before in the current list. It decides whether a comma is required, allowed
    // or an error at this point.
    enum class Last { Start, Comma, Item, FreeItem };  // FreeItem: slash or quote

    char peek() const { return src_[pos_]; }
    void skip_blanks() {
        while (src_[pos_] == ' ' || src_[pos_] == '\t') ++pos_;
    }
    // Leaves pos_ where it is, so the message points at the place where parsing stopped. Callers
    // return at once, which keeps the first reason.
    bool fail(const char* why) {
        why_ = why;
        return false;
    }

    // Digits, blanks between them allowed. Returns false when there are none.
    bool read_number(unsigned& n) {
        skip_blanks();
        if (!std::isdigit(static_cast<unsigned char>(peek()))) return false;
        n = 0;
        while (true) {
            char c = peek();
            if (std::isdigit(static_cast<unsigned char>(c))) {
                n = n * 10 + unsigned(c - '0');
                // Capping at each digit keeps n * 10 from wrapping round, and the capped value
                // still lies above both bounds, so a long digit string is refused.
                if (n > 100000) n = 100000;  // checked against the bounds later
                ++pos_;
            } else if (c == ' ') {
                // A blank is passed over only when another digit follows: "I1 2" is I12, while in
                // "I4 )" the position goes back to the blank after the 4.
                size_t save = pos_;
                skip_blanks();
                if (!std::isdigit(static_cast<unsigned char>(peek()))) {
                    pos_ = save;
                    return true;
                }
            } else {
                return true;
            }
        }
    }

    bool parse_all() {
        skip_blanks();
        if (peek() != '(') return fail("it must begin with '('");
        ++pos_;
        if (!parse_list(1)) return false;
        skip_blanks();
        // Only blanks may follow the outermost ')', so "(I4)I2" is refused.
        if (peek() != '\0') return fail("text after the closing ')'");
        return true;
    }

    // Items up to and including the ')' that closes this level.
    bool parse_list(int depth) {
        Last last = Last::Start;
        while (true) {
            skip_blanks();
            char c = peek();
            if (c == '\0') return fail("missing ')'");
            if (c == ')') {
                if (last == Last::Comma) return fail("comma before ')'");
                ++pos_;
                return true;
            }
            if (c == ',') {
                // Refuses "(,I4)" and "(I4,,I2)". A list with nothing in it, "()", passes and
                // gives no descriptors.
                if (last == Last::Start || last == Last::Comma) return fail("empty item");
                ++pos_;
                last = Last::Comma;
                continue;
            }
            // Looks at the first character only: "I4/" needs no comma, but in "I4,2/" the slash
            // starts with its count and the comma must stand.
            bool free_start = (c == '/' || c == '\'');
            if (last == Last::Item && !free_start) return fail("missing comma");
            bool free_item = false;
            if (!parse_item(depth, free_item)) return false;
            // Tested after each item. One item can overshoot by its repeat count at most, because
            // parse_group tests its own product before copying.
            if (out_.descs.size() > MAX_DESCS) return fail("layout too long");
            last = free_item ? Last::FreeItem : Last::Item;
        }
    }

    void push(Desc d, unsigned times) {
        for (unsigned i = 0; i < times; ++i) out_.descs.push_back(d);
    }

    bool parse_item(int depth, bool& free_item) {
        unsigned count = 1;
        bool has_count = read_number(count);
        if (has_count && (count == 0 || count > MAX_COUNT)) return fail("bad repeat count");
        skip_blanks();
        // Descriptor letters are accepted in either case; quoted and H text is stored as written.
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(peek())));
        switch (c) {
        case '(': return parse_group(depth, has_count, count);
        case 'I': {
            ++pos_;
            unsigned w = 0;
            if (!read_number(w) || w == 0 || w > MAX_WIDTH) return fail("I needs a width");
            push(Desc{DescKind::Int, uint16_t(w)}, count);
            return true;
        }
        case 'F': {
            ++pos_;
            unsigned w = 0, d = 0;
            if (!read_number(w) || w == 0 || w > MAX_WIDTH) return fail("F needs a width");
            skip_blanks();
            if (peek() != '.') return fail("F needs a '.' and decimals");
            ++pos_;
            // The point takes one column of the field, so F5.4 passes and F4.4 does not.
            if (!read_number(d) || d >= w || d > 30) return fail("F needs decimals below its width");
            push(Desc{DescKind::Real, uint16_t(w), uint16_t(d)}, count);
            return true;
        }
        case 'A': {
            ++pos_;
            unsigned w = 0;
            // A missing width is no error here: w stays 0, which means the item's own width.
            if (read_number(w) && (w == 0 || w > MAX_WIDTH)) return fail("bad A width");
            push(Desc{DescKind::Chars, uint16_t(w)}, count);
            return true;
        }
        case 'X':
            ++pos_;
            if (count > MAX_WIDTH) return fail("bad X count");
            // The count becomes the width of a single descriptor: 5X is one Skip of 5, and a plain
            // X is a Skip of 1.
            out_.descs.push_back(Desc{DescKind::Skip, uint16_t(count)});
            return true;
        case 'H': {
            if (!has_count) return fail("H needs a count");
            ++pos_;
            size_t off = out_.text.size();
            // Exactly count characters are taken with no blank skipping, so blanks, commas and
            // parentheses belong to the text. In "37(1H*)" the H takes the '*' and leaves the ')'
            // to close the group.
            for (unsigned i = 0; i < count; ++i) {
                if (peek() == '\0') return fail("H text runs past the end");
                out_.text.push_back(peek());
                ++pos_;
            }
            out_.descs.push_back(Desc{DescKind::Text, 0, 0, uint32_t(off), count});
            return true;
        }
        case '\'':
            if (has_count) return fail("a count before quoted text");
            free_item = true;
            return parse_quoted();
        case '/':
            ++pos_;
            free_item = true;
            push(Desc{DescKind::Slash}, count);
            return true;
        default: return fail("unknown descriptor");
        }
    }

    bool parse_quoted() {
        ++pos_;  // opening apostrophe
        // An offset and not a pointer, since the string may move as later texts are appended.
        size_t off = out_.text.size();
        while (true) {
            char c = peek();
            if (c == '\0') return fail("quoted text without closing apostrophe");
            ++pos_;
            if (c == '\'') {
                // An apostrophe closes the text unless another follows directly: 'DON''T' stores
                // the five characters DON'T.
                if (peek() != '\'') break;
                ++pos_;  // '' stands for one apostrophe
            }
            out_.text.push_back(c);
        }
        uint32_t len = uint32_t(out_.text.size() - off);
        out_.descs.push_back(Desc{DescKind::Text, 0, 0, uint32_t(off), len});
        return true;
    }

    bool parse_group(int depth, bool has_count, unsigned count) {
        ++pos_;
        // The group's own descriptors are those from start up to end. Indexes stay valid when the
        // vector grows during the nested parse or the copying.
        size_t start = out_.descs.size();
        if (!parse_list(depth + 1)) return false;
        size_t end = out_.descs.size();
        if (has_count) {
            // Tested before copying, so a large count over a long group is refused without first
            // building the list.
            if ((end - start) * count > MAX_DESCS) return fail("layout too long");
            // The first pass is already in the list, so count - 1 copies follow: 37(1H*) adds 36.
            // Copied Text descriptors share the same characters in out_.text.
            for (unsigned i = 1; i < count; ++i) {
                for (size_t k = start; k < end; ++k) out_.descs.push_back(out_.descs[k]);
            }
        } else if (depth == 1) {
            // The last top-level group without a count is where a layout
            // starts again when items remain.
            out_.restart = start;
        }
        return true;
    }

    const char* src_;
    Layout& out_;
    // Never moves past the terminating zero, because each step forward follows a check that the
    // current character is something else.
    size_t pos_ = 0;
    const char* why_ = "";
};

}  // namespace

bool parse_layout(const char* source, Layout& out, std::string* error) {
    LayoutParser parser(source, out);
    return parser.parse(error);
}

}  // namespace hydran
