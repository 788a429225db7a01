// The index of INP ids: every id finds the index it was given, through the
// table's growth from its smallest size and among ids that differ in one
// character only; an id it was not given is not found, and at() says so.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "inp/id_index.h"

namespace {

using hydran::inp::IdIndex;

TEST(IdIndex, FindsEveryIdThroughItsGrowthAndNoOther) {
    IdIndex index;  // no room reserved: the table grows many times
    constexpr int COUNT = 20000;
    for (int k = 0; k < COUNT; ++k) index["J" + std::to_string(k)] = 3 * k;
    index[""] = -7;  // an empty id is an id like any other
    ASSERT_EQ(index.size(), std::size_t(COUNT) + 1);
    for (int k = 0; k < COUNT; ++k) {
        const std::string id = "J" + std::to_string(k);
        ASSERT_NE(index.find(id), index.end()) << id;
        EXPECT_EQ(index.find(id)->second, 3 * k) << id;
        EXPECT_EQ(index.at(id), 3 * k) << id;
    }
    EXPECT_EQ(index.at(""), -7);
    for (const char* absent : {"J", "J20000", "j1", "J01", "J1 ", "K1"}) {
        EXPECT_EQ(index.find(absent), index.end()) << absent;
        EXPECT_EQ(index.count(absent), 0u) << absent;
        EXPECT_THROW(index.at(absent), std::out_of_range) << absent;
    }
    // An id given again is the same entry.
    index["J17"] = 5;
    EXPECT_EQ(index.size(), std::size_t(COUNT) + 1);
    EXPECT_EQ(index.at("J17"), 5);
    EXPECT_EQ(index.count("J17"), 1u);
}

// A copy is an index of its own (the network is a plain value).
TEST(IdIndex, ACopyKeepsItsIdsWhenTheOriginalGrows) {
    IdIndex a;
    a.reserve(2);
    a["P1"] = 1;
    IdIndex b = a;
    for (int k = 2; k < 100; ++k) a["P" + std::to_string(k)] = k;
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(b.at("P1"), 1);
    EXPECT_EQ(b.find("P2"), b.end());
    EXPECT_EQ(a.at("P99"), 99);
}

}  // namespace
