// The block of zeroed memory that holds a run's large tables: what it hands
// out is zeroed, aligned and inside the block; a full block hands out
// nothing and the tables then come from the heap, still zeroed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "network/model.h"
#include "solver/assembly.h"
#include "solver/matx_solver.h"
#include "memory/zeroed_allocator.h"
#include "memory/zeroed_memory.h"
#include "solver/solver.h"

namespace hydran {
namespace {

bool all_zero(const void* p, std::size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (c[i] != 0) return false;
    return true;
}

TEST(ZeroedMemory, HandsOutZeroedAlignedBlocksUntilFull) {
    ZeroedMemory memory(10000);
    ASSERT_GE(memory.capacity(), 10000u);
    void* a = memory.take(3, 1);
    void* b = memory.take(100, 64);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 64, 0u);
    EXPECT_GE(static_cast<char*>(b), static_cast<char*>(a) + 3);
    EXPECT_TRUE(all_zero(b, 100));
    EXPECT_TRUE(memory.holds(a));
    EXPECT_TRUE(memory.holds(b));
    int on_stack = 0;
    EXPECT_FALSE(memory.holds(&on_stack));

    EXPECT_EQ(memory.take(memory.capacity(), 1), nullptr);  // no room left
    EXPECT_EQ(memory.take(8, 3), nullptr);                  // not a power of two
    EXPECT_NE(memory.take(memory.capacity() - memory.used(), 1), nullptr);
    EXPECT_EQ(memory.take(1, 1), nullptr);
    EXPECT_EQ(memory.used(), memory.capacity());
}

TEST(ZeroedMemory, AVectorThatDoesNotFitComesFromTheHeap) {
    ZeroedMemory memory(4096);
    ZeroedVector<float> small(10, ZeroedAllocator<float>(&memory));
    ZeroedVector<float> large(memory.capacity(), ZeroedAllocator<float>(&memory));
    EXPECT_TRUE(memory.holds(small.data()));
    EXPECT_FALSE(memory.holds(large.data()));
    EXPECT_TRUE(all_zero(large.data(), large.size() * sizeof(float)));
    small.resize(memory.capacity());  // grows out of the block; the old part stays in it
    EXPECT_FALSE(memory.holds(small.data()));
}

// The block of a run holds every table of a data set of 1000 pipes and
// junctions (the largest of the former fixed tables), so that such a run
// takes no memory elsewhere.
TEST(ZeroedMemory, TheRunTablesFitOneBlockAndStartZeroed) {
    ZeroedMemory memory(sizeof(Model) + model_table_bytes() + solver_work_bytes());
    auto model = make_in<Model>(&memory);
    auto work = make_solver_work(&memory);
    model->memory = &memory;
    model->pipe_count = 1000;
    model->clear_for_data_set();
    model->note_number(1999);
    model->size_junction_tables(1000);
    model->size_equation_entries(7500);
    size_solver_work(*work, 1000, 7500);
    EXPECT_LE(memory.used(), memory.capacity());
    EXPECT_TRUE(memory.holds(model.get()));
    EXPECT_TRUE(memory.holds(work.get()));
    for (const void* table : {(const void*)model->PipeTable.flow.data1(), (const void*)model->PipeTable.number.data1(),
                              (const void*)model->JunctionTable.grade.data1(), (const void*)model->IncidenceList.data1(),
                              (const void*)model->NodeNumberMap.data1(), (const void*)model->topo.next_frontier.data1(),
                              (const void*)work->value.data(), (const void*)work->solution_before.data()})
        EXPECT_TRUE(memory.holds(table));
    ASSERT_EQ(work->solver->kind(), SparseSolverKind::Matx10);
    const auto& own = dynamic_cast<const MatxSolver&>(*work->solver);
    EXPECT_TRUE(memory.holds(&own));
    EXPECT_TRUE(memory.holds(own.store().value.data()));
    EXPECT_TRUE(memory.holds(own.store().entry_column.data()));
    EXPECT_TRUE(memory.holds(own.lines().data.data()));
    EXPECT_TRUE(memory.holds(own.lines().line_state.data()));
    EXPECT_TRUE(all_zero(own.store().link.data(), own.store().link.size() * sizeof(MatxInt)));

    auto elsewhere = make_in<Model>(nullptr);  // no block: an ordinary heap object
    EXPECT_FALSE(memory.holds(elsewhere.get()));
}

}  // namespace
}  // namespace hydran
