// The record engine's internals, shared by the engine and the file units:
// where records go and come from, read faults, and the layout cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "records/layout.h"
#include "records/record.h"

namespace hydran {

// ---------------------------------------------------------------------------
// Item cursors: walk the items of a list one element at a time, runs of
// table elements and character arrays included. Most items are a single
// value, so the count of the current item is kept at hand.

template <typename Item>
class ItemCursor {
public:
    ItemCursor(const Item* begin, const Item* end)
        : it_(begin), end_(end), count_(begin != end ? begin->count() : 0) {}

    bool more() { return sub_ < count_ || next_item(); }
    const Item& item() const { return *it_; }
    int sub() const { return sub_; }
    void next() { ++sub_; }

private:
    // Moves to the next item that has an element; false at the end.
    bool next_item() {
        while (it_ != end_) {
            ++it_;
            sub_ = 0;
            count_ = it_ != end_ ? it_->count() : 0;
            if (sub_ < count_) return true;
        }
        return false;
    }

    const Item* it_;
    const Item* end_;
    int count_;
    int sub_ = 0;
};

using OutCursor = ItemCursor<Out>;
using InCursor = ItemCursor<In>;


// ---------------------------------------------------------------------------
// Where the records of a write go, and where those of a read come from.

class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void put(std::string_view record) = 0;
};

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // The next record, or false at the end of the records.
    virtual bool next(std::string_view& record) = 0;
    long records_read = 0;
};

struct ReadFault {
    enum Kind { None, NotANumber, OutOfRange, EndOfRecords, ReadError, ControlCharacter } kind = None;
    std::string text;  // the offending field, blanks trimmed
    long record = 0;   // record number (line number) of the fault
    int error_number = 0;
    int column = 0;     // ControlCharacter: its column (from 1)
    int character = 0;  // ControlCharacter: its code
};

// The first column (from 1) of a record that holds a control character
// (a tab, a form feed, a carriage return inside the line ...), or 0. A
// fixed-column record cannot hold one: its columns would shift unseen.
int control_character_column(std::string_view record);

// ---------------------------------------------------------------------------
// The record being written. Its characters stand blank until something is
// written over them, so that blanks (an nX, the lead of a right-justified
// field) cost nothing: fields are formatted straight into the record, and
// the next record starts by blanking what the last one wrote.

class RecordText {
public:
    // `count` more characters at the end, blank.
    char* extend(std::size_t count) {
        if (length_ + count > store_.size()) grow(length_ + count);
        char* at = store_.data() + length_;
        length_ += count;
        return at;
    }
    void append(const char* text, std::size_t count) {
        if (count != 0) std::memcpy(extend(count), text, count);
    }
    void append_blanks(std::size_t count) { extend(count); }
    void clear() {
        std::memset(store_.data(), ' ', length_);
        length_ = 0;
    }
    std::string_view view() const { return {store_.data(), length_}; }
    // The last character written, a blank at the start of the record.
    char last() const { return length_ ? store_[length_ - 1] : ' '; }

private:
    void grow(std::size_t needed);

    std::string store_ = std::string(256, ' ');
    std::size_t length_ = 0;
};

// ---------------------------------------------------------------------------
// Layout cache and the read and write walks.

class RecordEngine {
public:
    RecordEngine() { field_.reserve(64); }

    // Layouts are cached by the address of their text, which is a string
    // literal for every layout of the program. The text is kept with the
    // parsed layout and compared on every hit, so that a layout built in a
    // buffer, whose address may later hold another text, is parsed again
    // rather than served stale. The layouts used last are found again by
    // their address alone, without a hash table's division.
    const Layout& layout(const char* text) {
        const Recent& r = recent_[recent_slot(text)];
        if (r.text == text && std::strcmp(r.cached->text.c_str(), text) == 0)
            return *r.cached->layout;
        return find_or_parse(text);
    }

    // With `widen_integers`, an integer wider than its I field is written
    // in full, the field widened to hold it (the rest of the record moves
    // right), instead of as asterisks: a report names every element,
    // count and period, however large. Files read back by columns keep
    // their fields.
    void write(const char* text, std::initializer_list<Out> items, RecordSink& sink,
               bool widen_integers = false);
    // Numeric items written so far that were not finite numbers (their
    // fields are filled with asterisks).
    long nonfinite_written() const { return nonfinite_written_; }
    bool read(const char* text, std::initializer_list<In> items, RecordSource& source,
              ReadFault& fault);

private:
    const Layout& find_or_parse(const char* text);
    void write_data(const char* text, const Desc& d, OutCursor& cur, bool widen_integers);
    bool read_data(const char* text, const Desc& d, std::string_view field, InCursor& cur,
                   ReadFault& fault);

    struct CachedLayout {
        std::string text;
        std::unique_ptr<Layout> layout;
    };
    std::unordered_map<const char*, CachedLayout> cache_;
    // Layouts used last, by a few bits of their address.
    struct Recent {
        const char* text = nullptr;
        const CachedLayout* cached = nullptr;
    };
    static constexpr std::size_t RECENT_SLOTS = 64;
    static std::size_t recent_slot(const char* text) {
        auto address = reinterpret_cast<std::uintptr_t>(text);
        return (address ^ (address >> 7)) % RECENT_SLOTS;
    }
    std::array<Recent, RECENT_SLOTS> recent_{};
    RecordText record_;  // the record being written, reused
    long nonfinite_written_ = 0;
    std::string field_;   // text of a faulty field
};

// The text of a read fault for the file layer's messages.
std::string fault_text(const ReadFault& f);

}  // namespace hydran
