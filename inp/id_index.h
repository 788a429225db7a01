// The elements of an INP network by id: each id's index among its nodes
// or links. A network of a million links has a million ids, and a hash map
// of strings spends a node of its own on each (about 70 bytes, with the
// id copied into it); this index keeps the ids one after another in one
// buffer and finds them through a table of indices (about 25 bytes an id).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hydran::inp {

class IdIndex {
public:
    // One id and its index, as find() gives it (`second`, as a map's entry).
    struct Entry {
        std::uint32_t key_at = 0, key_size = 0;  // the id in the buffer of ids
        int second = 0;
    };
    using iterator = const Entry*;

    // Room for `count` ids without the table growing.
    void reserve(std::size_t count);
    std::size_t size() const { return entries_.size(); }

    // The entry of `id`, or end() when the index has none.
    iterator find(std::string_view id) const;
    iterator end() const { return nullptr; }
    std::size_t count(std::string_view id) const { return find(id) ? 1 : 0; }
    // The index of `id`; std::out_of_range when it has none.
    int at(std::string_view id) const;
    // The index of `id`, made 0 when it has none yet.
    int& operator[](std::string_view id);

private:
    std::string_view key_of(const Entry& e) const { return std::string_view(keys_).substr(e.key_at, e.key_size); }
    // The slot of the table where `id` is, or the empty one where it goes.
    std::size_t slot_of(std::string_view id) const;
    void grow_table(std::size_t count);

    std::string keys_;                 // every id, one after another
    std::vector<Entry> entries_;       // in the order the ids came
    std::vector<std::int32_t> table_;  // entry of each slot, -1 for none; a power of two long
};

}  // namespace hydran::inp
