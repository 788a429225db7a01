// File units: reading data files, carriage control on the console and the
// printer, and the messages of the file layer when a run cannot go on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "records/file_units.h"
#include "records/unit_buffer.h"
#include "memory/zeroed_memory.h"
#include "tests/support/read_text.h"
#include "tests/support/temp_folder.h"

namespace hydran {
namespace {

namespace fs = std::filesystem;
using testing::read_text;

// Runs each test in a fresh directory, with the console on two temporary
// files so that what the program shows can be checked.
class FileUnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.emplace("hydran-units");
        ASSERT_TRUE(folder_->made());
        dir_ = folder_->path();
        console_in_ = std::tmpfile();
        console_out_ = std::tmpfile();
        io_.set_console(console_in_, console_out_);
        io_.set_printer_spooler(false);
    }
    void TearDown() override {
        io_.close_all();
        std::fclose(console_in_);
        std::fclose(console_out_);
        folder_.reset();
    }
    void write_file(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    void type_on_console(const std::string& text) {
        std::fputs(text.c_str(), console_in_);
        std::rewind(console_in_);
    }
    std::string console_text() { return read_text(console_out_); }

    std::optional<testing::InTempFolder> folder_;
    fs::path dir_;
    std::FILE* console_in_ = nullptr;
    std::FILE* console_out_ = nullptr;
    FileUnits io_;
};

TEST_F(FileUnitsTest, ReadsRecordsInTurnIgnoringTheRestOfEachRecord) {
    // CR-LF line ends and a last line without a line end.
    write_file("net.dat", "   12   34   56\r\n    7\n" + std::string(100, ' ') + "   99\n  1.5");
    ASSERT_TRUE(io_.open_input(UNIT_INPUT, "net.dat       "));
    EXPECT_EQ(io_.name(UNIT_INPUT), "net.dat");
    int32_t a = 0, b = 0, far = 0;
    float r = 0;
    io_.read(UNIT_INPUT, "(3I5)", {a});  // rule: the rest of the record is ignored
    io_.read(UNIT_INPUT, "(I5)", {b});
    io_.read(UNIT_INPUT, "(100X,I5)", {far});
    io_.read(UNIT_INPUT, "(F5.1)", {r});
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(far, 99);
    EXPECT_EQ(r, 1.5f);
}

TEST_F(FileUnitsTest, ConversionErrorIsToldOnConsoleAndReportAndEndsTheRun) {
    write_file("net.dat", "    1\n  ABC\n");
    ASSERT_TRUE(io_.open_input(UNIT_INPUT, "net.dat"));
    ASSERT_TRUE(io_.open_output(UNIT_REPORT, "report.txt"));
    io_.write(UNIT_REPORT, "(' FIRST LINE')");
    int32_t v = 0;
    io_.read(UNIT_INPUT, "(I5)", {v});
    try {
        io_.read(UNIT_INPUT, "(I5)", {v});
        FAIL() << "no RunEnd";
    } catch (const RunEnd& e) {
        EXPECT_EQ(e.kind, RunEnd::FileFault);
    }
    const std::string message = " *** INPUT ERROR ON UNIT 5 (net.dat), RECORD 2: 'ABC' IS NOT A NUMBER";
    EXPECT_EQ(console_text(), message + "\n");
    // The report holds what was written so far and the message, before any close.
    EXPECT_EQ(read_text("report.txt"), " FIRST LINE\n" + message + "\n");
}

// A fixed-column record cannot hold a tab or another control character:
// its columns would shift unseen. The record is not read; the message names
// it and the column. A line end of CR-LF is no such character.
TEST_F(FileUnitsTest, ControlCharacterInARecordEndsTheRunNamingRecordAndColumn) {
    const struct {
        const char* name;
        std::string second_record;
        const char* what;
    } cases[] = {
        {"tab", "0\t1\t2", "2: A TAB CHARACTER"},
        {"tab_in_an_ignored_column", "    7   \t", "9: A TAB CHARACTER"},
        {"form_feed", "\f    7", "1: A CONTROL CHARACTER (CODE 12)"},
        {"carriage_return_inside", "  \r  7", "3: A CONTROL CHARACTER (CODE 13)"},
        {"nul", std::string("   ") + '\0' + " 7", "4: A CONTROL CHARACTER (CODE 0)"},
        {"delete", "    7\x7f", "6: A CONTROL CHARACTER (CODE 127)"},
    };
    for (const auto& c : cases) {
        write_file("net.dat", "    1\r\n" + c.second_record + "\r\n    3\n");
        ASSERT_TRUE(io_.open_input(UNIT_INPUT, "net.dat"));
        ASSERT_TRUE(io_.open_output(UNIT_REPORT, "report.txt"));
        int32_t v = 0;
        io_.read(UNIT_INPUT, "(I5)", {v});
        EXPECT_EQ(v, 1);
        v = -1;
        EXPECT_THROW(io_.read(UNIT_INPUT, "(I5)", {v}), RunEnd) << c.name;
        EXPECT_EQ(v, -1) << c.name << ": nothing read from the record";
        const std::string message = std::string(" *** INPUT ERROR ON UNIT 5 (net.dat), RECORD 2, COLUMN ") +
                                    c.what +
                                    " - THE DATA FILE MUST USE SPACES IN ITS COLUMNS (FOR TABS: "
                                    "expand -t 8)\n";
        EXPECT_EQ(console_text(), message) << c.name;
        EXPECT_EQ(read_text("report.txt"), message) << c.name;
        io_.close_all();
        std::rewind(console_out_);
        ASSERT_EQ(::ftruncate(::fileno(console_out_), 0), 0);
    }
}

TEST_F(FileUnitsTest, EndOfFileDuringAReadEndsTheRun) {
    write_file("net.dat", "    1\n    2");
    ASSERT_TRUE(io_.open_input(UNIT_INPUT, "net.dat"));
    int32_t v[3] = {};
    EXPECT_THROW(io_.read(UNIT_INPUT, "(I5/I5/I5)", {std::span<int32_t>(v)}), RunEnd);
    EXPECT_EQ(console_text(), " *** END OF FILE ON UNIT 5 (net.dat) AFTER RECORD 2\n");
}

TEST_F(FileUnitsTest, ConsoleEndOfInputReadsAsAnEmptyLine) {
    type_on_console("net.dat\r\n");
    char name[14], answer[4];
    io_.read(UNIT_CONSOLE, "(A14)", {In::chars(name, 14)});
    io_.read(UNIT_CONSOLE, "(A4)", {In::chars(answer, 4)});
    EXPECT_EQ(std::string(name, 14), "net.dat       ");
    EXPECT_EQ(std::string(answer, 4), "    ");
    EXPECT_EQ(io_.read_console_line(), "");
}

TEST_F(FileUnitsTest, ReadConsoleLineStripsTheLineEnd) {
    type_on_console("first\r\nsecond");
    EXPECT_EQ(io_.read_console_line(), "first");
    EXPECT_EQ(io_.read_console_line(), "second");
    EXPECT_EQ(io_.read_console_line(), "");
}

// The same records on the console, the printer and a disk file.
const char* const kControlLayout = "(' A'/'0B'/'1C'/'+D'/'XE')";
const char* const kPrinterForm = "A\n\nB\n\fC\rD\nE\n";
const char* const kDiskForm = " A\n0B\n1C\n+D\nXE\n";

TEST_F(FileUnitsTest, CarriageControlOnConsoleAndPrinterButNotOnDisk) {
    ASSERT_TRUE(io_.open_output(UNIT_REPORT, "LPT1          "));
    ASSERT_TRUE(io_.open_output(UNIT_RESULTS, "results.dat"));
    io_.write(UNIT_CONSOLE, kControlLayout);
    io_.write(UNIT_REPORT, kControlLayout);
    io_.write(UNIT_RESULTS, kControlLayout);
    io_.close_all();
    EXPECT_EQ(console_text(), kPrinterForm);
    EXPECT_EQ(read_text("LPT1"), kPrinterForm);
    EXPECT_EQ(read_text("results.dat"), kDiskForm);
}

TEST_F(FileUnitsTest, PromptOnTheConsoleAndMessagesBetween) {
    io_.write(UNIT_CONSOLE, "(1X/1X,37(1H*)/1X'Enter the name of the input data file')");
    io_.console_message(" ***** HYDRAN COMPLETED *****");
    io_.write(UNIT_CONSOLE, "('0NEXT')");
    io_.close_all();
    EXPECT_EQ(console_text(), "\n" + std::string(37, '*') +
                                  "\nEnter the name of the input data file\n"
                                  " ***** HYDRAN COMPLETED *****\n\nNEXT\n");
}

TEST_F(FileUnitsTest, FirstRecordOnThePrinterWithControlCharacters) {
    ASSERT_TRUE(io_.open_output(UNIT_REPORT, "lpt1"));
    io_.write(UNIT_REPORT, "('1PAGE')");
    io_.write(UNIT_REPORT, "('+OVER')");
    io_.close(UNIT_REPORT);
    EXPECT_EQ(read_text("LPT1").substr(0, 5), "\fPAGE");  // the name is matched without case
    EXPECT_EQ(read_text("LPT1"), "\fPAGE\rOVER\n");
}

// The printer through the spooler (a fake lpr on PATH): a run that cannot
// start sends nothing to it, and one that starts gives it the printer's
// form of the report, leaving no spool file.
TEST_F(FileUnitsTest, SpoolerStartsOnlyWhenThePrinterIsCommitted) {
    fs::create_directory("bin");
    write_file("bin/lpr", "#!/bin/sh\necho '[lpr]' >> printed.txt\ncat >> printed.txt\n");
    fs::permissions("bin/lpr", fs::perms::owner_all);
    struct PathWithBin {
        std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
        explicit PathWithBin(const fs::path& dir) { ::setenv("PATH", (dir.string() + "/bin:" + old).c_str(), 1); }
        ~PathWithBin() { ::setenv("PATH", old.c_str(), 1); }
    } path_with_bin(dir_);
    io_.set_printer_spooler(true);
    EXPECT_EQ(io_.output_file_of("lpt1"), "");

    ASSERT_TRUE(io_.prepare_output(UNIT_REPORT, "lpt1"));
    io_.abandon_outputs();
    EXPECT_FALSE(io_.is_open(UNIT_REPORT));
    ASSERT_TRUE(io_.prepare_output(UNIT_REPORT, "LPT1"));
    io_.commit_outputs();
    io_.write(UNIT_REPORT, kControlLayout);
    io_.close_all();
    EXPECT_EQ(read_text("printed.txt"), std::string("[lpr]\n") + kPrinterForm);
    EXPECT_FALSE(fs::exists("LPT1"));
}

TEST_F(FileUnitsTest, OutputFilesAreReplacedAndUnopenedUnitsIgnoreWrites) {
    write_file("report.txt", "old contents\n");
    io_.write(UNIT_REPORT, "(' NOT OPEN')");  // nothing happens
    ASSERT_TRUE(io_.open_output(UNIT_REPORT, "report.txt"));
    EXPECT_TRUE(io_.is_open(UNIT_REPORT));
    io_.write(UNIT_REPORT, "(' NEW',I3)", {5});
    io_.close(UNIT_REPORT);
    EXPECT_FALSE(io_.is_open(UNIT_REPORT));
    EXPECT_EQ(read_text("report.txt"), " NEW  5\n");
    EXPECT_FALSE(io_.open_input(UNIT_INPUT, "missing.dat"));
    EXPECT_FALSE(io_.is_open(UNIT_INPUT));
}

// Buffers taken from a run's block of memory move out of it when the run
// gives the block back, with the records not yet written, and the file
// still receives everything in order.
TEST_F(FileUnitsTest, BuffersLeaveTheRunsMemoryWithTheirRecords) {
    std::string expected;
    {
        ZeroedMemory memory(2 * UnitBuffer::CAPACITY);
        io_.use_buffer_memory(&memory);
        ASSERT_TRUE(io_.open_output(UNIT_REPORT, "report.txt"));
        ASSERT_TRUE(io_.open_output(UNIT_RESULTS, "closed.txt"));
        io_.write(UNIT_RESULTS, "(' CLOSED IN TIME')");
        io_.close(UNIT_RESULTS);
        for (int i = 1; i <= 3; ++i) io_.write(UNIT_REPORT, "(' BEFORE',I3)", {i});
        io_.flush_output();
        for (int i = 4; i <= 6; ++i) io_.write(UNIT_REPORT, "(' BEFORE',I3)", {i});
        io_.use_buffer_memory(nullptr);
        // The block is unmapped here: a buffer still in it would fault.
    }
    for (int i = 1; i <= 6; ++i) {
        expected += " BEFORE  ";
        expected += std::to_string(i);
        expected += '\n';
    }
    io_.write(UNIT_REPORT, "(' AFTER')");
    io_.close(UNIT_REPORT);
    EXPECT_EQ(read_text("report.txt"), expected + " AFTER\n");
    EXPECT_EQ(read_text("closed.txt"), " CLOSED IN TIME\n");
    ASSERT_TRUE(io_.open_output(UNIT_REPORT, "again.txt"));  // a buffer from the heap now
    io_.write(UNIT_REPORT, "(' AGAIN')");
    io_.close(UNIT_REPORT);
    EXPECT_EQ(read_text("again.txt"), " AGAIN\n");
}

// Outputs opened together are replaced only when all of them could be
// opened; abandoned, they are as they were and the files made are gone.
TEST_F(FileUnitsTest, PreparedOutputsAreReplacedOnlyWhenCommitted) {
    write_file("old.txt", "old contents\n");
    ASSERT_TRUE(io_.prepare_output(UNIT_RESULTS, "old.txt"));
    ASSERT_TRUE(io_.prepare_output(UNIT_REPORT, "new.txt"));
    io_.write(UNIT_REPORT, "(' TOO EARLY')");  // not yet replaced: not written
    EXPECT_EQ(read_text("old.txt"), "old contents\n");
    io_.abandon_outputs();
    EXPECT_EQ(read_text("old.txt"), "old contents\n");
    EXPECT_FALSE(fs::exists("new.txt"));
    EXPECT_FALSE(io_.is_open(UNIT_REPORT));

    ASSERT_TRUE(io_.prepare_output(UNIT_RESULTS, "old.txt"));
    ASSERT_TRUE(io_.prepare_output(UNIT_REPORT, "new.txt"));
    io_.commit_outputs();
    io_.write(UNIT_RESULTS, "(' NEW')");
    io_.close_all();
    EXPECT_EQ(read_text("old.txt"), " NEW\n");
    EXPECT_EQ(read_text("new.txt"), "");
}

TEST_F(FileUnitsTest, OutputOnTheFileOfAnotherUnitIsRefused) {
    write_file("net.dat", "    1\n");
    fs::create_directory("sub");
    ASSERT_TRUE(io_.open_input(UNIT_INPUT, "net.dat"));
    for (const char* spelling : {"net.dat", "./net.dat", "sub/../net.dat"}) {
        EXPECT_FALSE(io_.open_output(UNIT_EQUS, spelling)) << spelling;
        EXPECT_EQ(io_.open_failure(), "IT IS THE FILE OF UNIT 5 (net.dat)");
        EXPECT_FALSE(io_.is_open(UNIT_EQUS));
    }
    ASSERT_TRUE(io_.open_output(UNIT_REPORT, "rep.txt"));
    EXPECT_FALSE(io_.open_output(UNIT_GEOMETRY, "./rep.txt"));
    io_.write(UNIT_REPORT, "(' KEPT')");
    io_.close_all();
    EXPECT_EQ(read_text("net.dat"), "    1\n");
    EXPECT_EQ(read_text("rep.txt"), " KEPT\n");
}

// A record read ahead is read again, and counted once.
TEST_F(FileUnitsTest, RecordReadAheadIsReadAgain) {
    write_file("net.dat", "   12   34\n  ABC\n");
    ASSERT_TRUE(io_.open_input(UNIT_INPUT, "net.dat"));
    int32_t a = 0, b = 0;
    ASSERT_TRUE(io_.read_ahead(UNIT_INPUT, "(2I5)", {a}));
    EXPECT_EQ(a, 12);
    io_.read(UNIT_INPUT, "(2I5)", {a, b});
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
    EXPECT_THROW(io_.read(UNIT_INPUT, "(I5)", {a}), RunEnd);
    EXPECT_EQ(console_text(), " *** INPUT ERROR ON UNIT 5 (net.dat), RECORD 2: 'ABC' IS NOT A NUMBER\n");
    write_file("empty.dat", "");
    ASSERT_TRUE(io_.open_input(UNIT_INPUT, "empty.dat"));
    EXPECT_FALSE(io_.read_ahead(UNIT_INPUT, "(I5)", {a}));
}

// Records collect in the unit's buffer; the error shows when they go out,
// at the end of the solution at the latest.
TEST_F(FileUnitsTest, WriteErrorIsToldOnTheConsoleAndEndsTheRun) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(io_.open_output(UNIT_REPORT, "/dev/full"));
    try {
        io_.write(UNIT_REPORT, "(' LINE',I5)", {1});
        io_.flush_output();
        FAIL() << "no RunEnd";
    } catch (const RunEnd& e) {
        EXPECT_EQ(e.kind, RunEnd::FileFault);
    }
    EXPECT_EQ(console_text(), " *** CANNOT WRITE UNIT 6 (/dev/full): No space left on device\n");
    EXPECT_FALSE(io_.is_open(UNIT_REPORT));
}

TEST_F(FileUnitsTest, ResultsFileWriteErrorShowsAtTheLatestWhenTheUnitCloses) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(io_.open_output(UNIT_RESULTS, "/dev/full"));
    io_.write(UNIT_RESULTS, "(I5)", {1});  // still in the stream's buffer
    io_.close_all();
    EXPECT_EQ(console_text(), " *** CANNOT WRITE UNIT 8 (/dev/full): No space left on device\n");
}

// A NaN or an infinity shows as asterisks, like a number too wide for its
// field; the units count them, so that a harness can tell the two apart.
TEST_F(FileUnitsTest, NonFiniteNumbersAreCountedWhereverTheyAreWritten) {
    ASSERT_TRUE(io_.open_output(UNIT_RESULTS, "results.dat"));
    io_.write(UNIT_RESULTS, "(F6.1,F6.1)", {1.0e9f, 2.0f});
    EXPECT_EQ(io_.nonfinite_numbers_written(), 0);
    io_.write(UNIT_RESULTS, "(F6.1,I4,F6.1)", {std::nanf(""), INFINITY, -INFINITY});
    io_.close(UNIT_RESULTS);
    EXPECT_EQ(io_.nonfinite_numbers_written(), 3);
    EXPECT_EQ(read_text("results.dat"), "******   2.0\n****************\n");
}

TEST_F(FileUnitsTest, LayoutCacheServesEveryAddressWithItsOwnText) {
    ASSERT_TRUE(io_.open_output(UNIT_RESULTS, "results.dat"));
    char layout[16] = "(I3)";
    io_.write(UNIT_RESULTS, layout, {1});
    io_.write(UNIT_RESULTS, "(I3)", {2});
    io_.write(UNIT_RESULTS, "(I5)", {3});
    for (int i = 0; i < 3; ++i) io_.write(UNIT_RESULTS, "(2I4)", {i, i});
    // The same buffer, so the same address, with another layout in it
    // (the same length, and then a longer one): the cache keyed by the
    // address must not serve the layout it held before.
    std::strcpy(layout, "(I6)");
    io_.write(UNIT_RESULTS, layout, {4});
    std::strcpy(layout, "(F8.2)");
    io_.write(UNIT_RESULTS, layout, {5.0f});
    io_.close(UNIT_RESULTS);
    EXPECT_EQ(read_text("results.dat"),
              "  1\n  2\n    3\n   0   0\n   1   1\n   2   2\n     4\n    5.00\n");
}

}  // namespace
}  // namespace hydran
