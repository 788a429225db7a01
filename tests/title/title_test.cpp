// The title screen on its own: what it shows, and the one line it reads
// for its pause, leaving the answers typed after it to the dialogue.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "records/file_units.h"
#include "tests/support/read_text.h"
#include "tests/support/title_screen.h"
#include "title/title.h"

namespace hydran::testing {
namespace {

std::string lines_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(TitleScreen, ShowsBannerPauseAndLimitsAndReadsOneLine) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(in && out);
    std::fputs("anything typed at the pause\nnet.dat\n", in);
    std::rewind(in);
    std::string next_answer;
    {
        FileUnits io;
        io.set_console(in, out);
        show_title_screen(io);
        next_answer = io.read_console_line();
        io.close_all();
    }
    EXPECT_EQ(read_text(out), lines_of(title_screen()));
    EXPECT_EQ(next_answer, "net.dat");
    std::fclose(in);
    std::fclose(out);
}

}  // namespace
}  // namespace hydran::testing
