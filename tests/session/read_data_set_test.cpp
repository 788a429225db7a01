// A data set already read runs on in memory as the cards' run goes on
// after its input records: the same report past the data echo, or, where
// the run needs the records past the first simulation record, a fault
// (never a good end without them).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "session/card_run.h"
#include "tests/support/program_runner.h"

using namespace hydran;

namespace {

using hydran::testing::example;

std::unique_ptr<Model> read_input(const std::string& text, const std::string& name) {
    CardRunOptions options;
    options.input_only = true;
    CardRunEnd end = run_card_images(text, name, options);
    EXPECT_TRUE(end.good()) << end.failure_text();
    return std::move(end.model);
}

class ReadDataSet : public ::testing::TestWithParam<const char*> {};

// The first solution of each example, with a change made after the input
// (a demand doubled): the report of the data set as read is the end of the
// cards' report, from the topology's lines on.
TEST_P(ReadDataSet, ReportsTheFirstSolutionAsTheCardsRunDoes) {
    const std::string name = std::string(GetParam()) + ".dat";
    const std::string text = example(name);
    CardRunOptions options;
    options.keep_report = true;
    options.first_solution_only = true;
    options.after_input = [](Model& m) { m.JunctionTable.demand[1] *= 2.0f; };
    const CardRunEnd cards = run_card_images(text, name, options);
    ASSERT_TRUE(cards.good()) << cards.failure_text();
    const std::unique_ptr<Model> read = read_input(text, name);
    ASSERT_TRUE(read);
    const CardRunEnd again = run_read_data_set(*read, options);
    ASSERT_TRUE(again.good()) << again.failure_text();
    ASSERT_GT(again.report.size(), 200u);
    ASSERT_LT(again.report.size(), cards.report.size());
    EXPECT_EQ(cards.report.substr(cards.report.size() - again.report.size()), again.report);
    // A second run of the same model read is the same: the model read is
    // not changed by running it.
    EXPECT_EQ(run_read_data_set(*read, options).report, again.report);
}

INSTANTIATE_TEST_SUITE_P(Examples, ReadDataSet, ::testing::Values("town", "town_eps", "net3", "two_zone", "si_dw"),
                         [](const auto& info) { return std::string(info.param); });

// An extended period reads its next simulation record after the first
// period: without the cards, the run ends with the input unit's fault.
TEST(ReadDataSetPastItsRecords, EndsWithAFaultNotAGoodEnd) {
    const std::string text = example("town_eps.dat");
    const std::unique_ptr<Model> read = read_input(text, "town_eps.dat");
    ASSERT_TRUE(read);
    const CardRunEnd end = run_read_data_set(*read, CardRunOptions{});
    EXPECT_FALSE(end.good());
    EXPECT_EQ(end.kind, RunEnd::FileFault);
    EXPECT_EQ(end.failure_text(), "UNIT 5 IS NOT OPEN FOR READING");
}

}  // namespace
