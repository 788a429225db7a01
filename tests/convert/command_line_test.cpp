// hydran-convert's command line: wrong arguments exit with status 2.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/convert_scratch.h"

namespace {

using hydran::testing::Scratch;
using hydran::testing::fixture;

TEST(Usage, WrongArgumentsExitWithTwo) {
    Scratch s;
    // A network that converts, so the 2 comes from the arguments alone; a refused network exits
    // with 1.
    s.write("a.inp", fixture("", ""));
    // The empty string runs the converter without arguments; `--time` is wrong beside `--eps`,
    // `--period` wrong without it.
    for (const char* args : {"", "a.inp", "a.inp b.dat c.dat", "a.inp b.txt.inp", "--bogus a.inp b.dat",
                             "--time -1 a.inp b.dat", "--eps --time 3 a.inp b.dat", "--period 10 a.inp b.dat",
                             "--eps --period 0 a.inp b.dat", "--eps --period x a.inp b.dat"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(s.convert(args), 2);
    }
}

}  // namespace
