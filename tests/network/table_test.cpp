// A table copied over another: the copy holds the source's entries and
// count whether the target's memory is kept or replaced, and entries that
// a later growth brings back are zero, never what the target held before.
#include <gtest/gtest.h>

#include "network/table.h"

namespace hydran {
namespace {

Table<int> table_of(std::initializer_list<int> values) {
    Table<int> t;
    t.grow(static_cast<int>(values.size()));
    int i = 1;
    for (int v : values) t[i++] = v;
    return t;
}

TEST(TableCopy, HoldsTheSourceAndGrowsBackWithZeros) {
    struct Case {
        const char* name;
        std::initializer_list<int> target, source;
    };
    const Case cases[] = {
        {"smaller source into kept memory", {7, 8, 9, 10, 11}, {1, 2}},
        {"same size", {7, 8, 9}, {1, 2, 3}},
        {"larger source into new memory", {7}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table<int> target = table_of(c.target);
        const Table<int> source = table_of(c.source);
        target = source;
        const int n = static_cast<int>(c.source.size());
        ASSERT_EQ(target.capacity(), n);
        for (int i = 1; i <= n; ++i) EXPECT_EQ(target[i], source[i]);
        target.grow(n + 5);
        for (int i = n + 1; i <= n + 5; ++i) EXPECT_EQ(target[i], 0) << "entry " << i;
        // The copy is its own: writing it leaves the source as it was.
        target[1] = -1;
        EXPECT_EQ(source[1], *c.source.begin());
    }
}

TEST(TableCopy, OfAnEmptyTableIsEmpty) {
    Table<int> target = table_of({7, 8});
    const Table<int> empty;
    target = empty;
    EXPECT_EQ(target.capacity(), -1);
    EXPECT_EQ(target.begin(), target.end());
    target.grow(2);
    EXPECT_EQ(target[1], 0);
    EXPECT_EQ(target[2], 0);
}

TEST(TableCopy, AfterAResetToFewerEntriesGrowsBackWithZeros) {
    Table<int> target = table_of({7, 8, 9, 10});
    target.reset(1);
    const Table<int> source = table_of({5});
    target = source;
    target.grow(4);
    EXPECT_EQ(target[1], 5);
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(target[i], 0);
}

}  // namespace
}  // namespace hydran
