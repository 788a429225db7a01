// The map file as the converter writes it and every reader takes it: one
// format, read back row by row as written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "inp/map_file.h"
#include "tests/support/read_text.h"

namespace {

namespace fs = std::filesystem;
using namespace hydran::inp;

// Ids with commas and quotes, a row without a place and a reversed link
// come back as written, the notes as comments that no reader takes for rows.
TEST(MapFile, RowsReadBackAsWritten) {
    const std::vector<MapRow> rows = {
        {"junction", 1, "J,1", "1.5", "-2", false},
        {"reservoir", 3, "say \"R\"", "", "", false},
        {"pipe", 2, "P2", "", "", true},
    };
    const fs::path path = fs::temp_directory_path() / ("map_file_test_" + std::to_string(::getpid()) + ".map.csv");
    ASSERT_TRUE(write_map_file(path.string(), rows, {"a note, with a comma"}));
    const std::string text = hydran::testing::read_text(path);
    fs::remove(path);
    EXPECT_EQ(text,
              "kind,number,id,x,y,reversed\n# a note, with a comma\njunction,1,\"J,1\",1.5,-2,0\n"
              "reservoir,3,\"say \"\"R\"\"\",,,0\npipe,2,P2,,,1\n");
    std::vector<MapRow> back;
    std::vector<long> lines;
    std::string error;
    ASSERT_TRUE(parse_map_file(
        text, "t.map.csv",
        [&](MapRow&& row) {
            lines.push_back(row.line);
            back.push_back(std::move(row));
            return std::string();
        },
        &error))
        << error;
    ASSERT_EQ(back.size(), rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(rows[k].id);
        EXPECT_EQ(back[k].kind, rows[k].kind);
        EXPECT_EQ(back[k].number, rows[k].number);
        EXPECT_EQ(back[k].id, rows[k].id);
        EXPECT_EQ(back[k].x, rows[k].x);
        EXPECT_EQ(back[k].y, rows[k].y);
        EXPECT_EQ(back[k].reversed, rows[k].reversed);
    }
    EXPECT_EQ(lines, (std::vector<long>{3, 4, 5}));
    ASSERT_TRUE(back[0].place.has_value());
    EXPECT_EQ(*back[0].place, std::make_pair(1.5, -2.0));
    EXPECT_FALSE(back[1].place.has_value());
}

// A reader's own refusal of a row is said with the file and the line.
TEST(MapFile, ARowTheReaderRefusesIsNamedByItsLine) {
    std::string error;
    EXPECT_FALSE(parse_map_file("kind,number,id,x,y\n\njunction,1,J,,\n", "m.csv",
                                [](MapRow&&) { return std::string("not wanted"); }, &error));
    EXPECT_EQ(error, "m.csv: line 3: not wanted");
}

}  // namespace
