// Networks of the examples as text, the same text with one record changed,
// and the comparison of two runs' results, for the tests of the library.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hydran/hydran.h"
#include "tests/support/read_text.h"

namespace hydran::testing {

inline std::filesystem::path example_path(const std::string& file) {
    return std::filesystem::path(HYDRAN_SOURCE_DIR) / "examples" / file;
}

inline std::string example_text(const std::string& file) { return read_text(example_path(file)); }

// `text` with its one line that starts with `line_start` replaced by `line`.
inline std::string with_line(const std::string& text, const std::string& line_start, const std::string& line) {
    const std::size_t at = text.starts_with(line_start) ? 0 : text.find("\n" + line_start);
    EXPECT_NE(at, std::string::npos) << "no line starts with '" << line_start << "'";
    if (at == std::string::npos) return text;
    const std::size_t begin = at == 0 ? 0 : at + 1;
    EXPECT_EQ(text.find("\n" + line_start, begin), std::string::npos) << "two lines start with '" << line_start << "'";
    const std::size_t end = text.find('\n', begin);
    return text.substr(0, begin) + line + text.substr(end);
}

// Two runs gave the same solutions, to the bit.
inline void expect_same_results(const Results& a, const Results& b, const std::string& what) {
    EXPECT_EQ(a.times, b.times) << what;
    EXPECT_EQ(a.trials, b.trials) << what;
    EXPECT_EQ(a.pipe_flow.values, b.pipe_flow.values) << what;
    EXPECT_EQ(a.pipe_headloss.values, b.pipe_headloss.values) << what;
    EXPECT_EQ(a.pipe_minor_loss.values, b.pipe_minor_loss.values) << what;
    EXPECT_EQ(a.junction_head.values, b.junction_head.values) << what;
    EXPECT_EQ(a.junction_pressure.values, b.junction_pressure.values) << what;
    EXPECT_EQ(a.junction_demand.values, b.junction_demand.values) << what;
    EXPECT_EQ(a.tank_level.values, b.tank_level.values) << what;
    EXPECT_EQ(a.pump_head.values, b.pump_head.values) << what;
    EXPECT_EQ(a.pipe_state, b.pipe_state) << what;
}

}  // namespace hydran::testing
