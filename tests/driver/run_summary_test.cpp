// Which report records the closing lines count as messages. Every record
// of the report is looked at, so most are turned away by their first
// character; the messages without stars must still be found, and rows and
// headings that begin with the same letters must not be taken for them.
#include <gtest/gtest.h>

#include <string_view>

#include "driver/run_summary.h"

namespace hydran {
namespace {

struct RecordCase {
    std::string_view record;
    bool message;
};

TEST(RunSummaryMessages, TellsMessagesFromRowsAndWarnings) {
    const RecordCase cases[] = {
        {"", false},
        {"      ", false},
        {"  *** PIPE RECORD 2 HAS AN INVALID PIPE NUMBER ***", true},
        {"*", true},
        {"   ***WARNING*** PRESSURE BELOW ZERO", false},
        {"   ***WARNING", true},  // not the whole warning mark
        {"   PUMP DATA FOR LINE   7 ARE INCONSISTENT", true},
        {"   PUMP DATA", false},
        {"  PIPE NO. NODE NOS.   FLOWRATE  HEAD LOSS PUMP HEAD MINOR LOSS VELOCITY HL/1000", false},
        {" SYSTEM EQUATIONS CAN NOT BE SOLVED", true},
        {" SIMULATION NUMBER   2", false},
        {"RUN TERMINATION DUE TO ERROR", true},
        {" RESULTS", false},
        {"    12      1     2      123.45     1.23      .00      .01     2.34   .1234", false},
        {"      -12.5", false},
    };
    for (const RecordCase& c : cases)
        EXPECT_EQ(RunSummary::is_message(c.record), c.message) << '"' << c.record << '"';
}

}  // namespace
}  // namespace hydran
