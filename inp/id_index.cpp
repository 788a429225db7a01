/*
 * Looks ids up by open addressing: a table slot holds an entry's index, and the entry says where
 * its id lies in the shared buffer. Entries are only appended, so growing rebuilds the table alone
 * and leaves their order and values as they were.
 */
#include "inp/id_index.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace hydran::inp {

namespace {

// Slots for `count` ids: at most half of them used, so that a search
// meets an empty slot soon.
std::size_t slots_for(std::size_t count) {
    // Doubling from 16 keeps a power of two: 8 ids fit in 16 slots, 9 need 32.
    std::size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    return slots;
}

}  // namespace

void IdIndex::reserve(std::size_t count) {
    entries_.reserve(count);
    if (table_.size() < slots_for(count)) grow_table(count);
}

std::size_t IdIndex::slot_of(std::string_view id) const {
    // The mask replaces a modulo and needs a table that is not empty; the probe ends because empty
    // slots remain.
    const std::size_t mask = table_.size() - 1;
    for (std::size_t s = std::hash<std::string_view>{}(id) & mask;; s = (s + 1) & mask) {
        const std::int32_t e = table_[s];
        if (e < 0 || key_of(entries_[std::size_t(e)]) == id) return s;
    }
}

void IdIndex::grow_table(std::size_t count) {
    table_.assign(slots_for(count), -1);
    for (std::size_t e = 0; e < entries_.size(); ++e) table_[slot_of(key_of(entries_[e]))] = std::int32_t(e);
}

IdIndex::iterator IdIndex::find(std::string_view id) const {
    if (table_.empty()) return end();
    const std::int32_t e = table_[slot_of(id)];
    // Points into entries_, so a later insertion may invalidate it.
    return e < 0 ? end() : &entries_[std::size_t(e)];
}

int IdIndex::at(std::string_view id) const {
    const iterator it = find(id);
    if (!it) throw std::out_of_range("no element of id " + std::string(id));
    return it->second;
}

int& IdIndex::operator[](std::string_view id) {
    // Grown before the search, because growing moves the slots.
    if (table_.size() < slots_for(entries_.size() + 1)) grow_table(entries_.size() + 1);
    const std::size_t s = slot_of(id);
    if (table_[s] >= 0) return entries_[std::size_t(table_[s])].second;
    constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
    if (keys_.size() + id.size() > most || entries_.size() >= std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("more INP ids than an index holds");
    // The id's offset is the buffer's size before the append, so this comes first.
    entries_.push_back({std::uint32_t(keys_.size()), std::uint32_t(id.size()), 0});
    keys_.append(id);
    table_[s] = std::int32_t(entries_.size() - 1);
    return entries_.back().second;
}

}  // namespace hydran::inp
