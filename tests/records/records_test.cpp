// Reading and writing records by layout, without files: every expected
// text below is counted by hand from the layout.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <iomanip>
#include <random>
#include <limits>
#include <string>

#include "records/record.h"

namespace hydran {
namespace {


// ---------------------------------------------------------------------------
// Layout texts

TEST(LayoutParse, AcceptsEveryShapeTheProgramUses) {
    // Between them these layouts use slashes without commas around them, a quoted text directly
    // after 1X, blanks inside a descriptor as in I 4, counted and nested groups, and a doubled
    // quote.
    const char* layouts[] = {
        "(1X/1X,37(1H*)/1X'Enter the name of the input data file')",
        "(1X/1X,61(1H*)/1X,'Enter the name of the output file or LPT1 for direct printing')",
        "(I1,I4,7I5,2F10.6,F10.7,2I5)",
        "(20A4)",
        "(A14)",
        "(' ',20A4/(' ',20A4))",
        "(2X,I4,2X,I5,1X,I5,1X,F11.2,F9.2,3F10.2,F9.4)",
        "(//'    THIS SYSTEM HAS',I4,' PIPES WITH',I4,' JUNCTIONS ,',I4,' LOOPS AND ',I3,' FGNS'//)",
        "(/' RESULTS ARE OUTPUT FOR THE FOLLOWING PIPES :',20I4)",
        "('+','                                                      - - FULL')",
        "(3X,I4,3X,I4,I5,F11.1,F8.1,F11.1,F12.2,F13.2)",
        "(12I6)",
        "(16I5)",
        "(8F10.2)",
        "(//////)",
        "(////)",
        "( 2X , I 4 , F10 . 2 )",
        "(3(F6.1,F10.1))",
        "('IT''S')",
        "(2(I2,2(1X,A2)))",
    };
    for (const char* layout : layouts) EXPECT_EQ(layout_error(layout), "") << layout;
}

TEST(LayoutParse, RejectsMalformedLayouts) {
    // Near misses of the accepted forms: a comma must separate two descriptors but may not stand
    // alone, a count of 0 is refused, and so is a count before a quoted text. F5.5 fails although
    // F10.7 passes, since five decimals in five columns leave no place for the point.
    const char* layouts[] = {
        "I5",       "(I5",    "(I5,)",   "(,I5)",  "(I5,,I5)", "(I5I5)",  "(F10)",
        "(F10.)",   "(F5.5)", "('abc)",  "(Q5)",   "(0I5)",    "(2'x')",  "(I5))",
        "(3H*)",    "(H*)",   "(I)",     "(2(I5)", "()x",      "(1X 1X)",
    };
    for (const char* layout : layouts) EXPECT_NE(layout_error(layout), "") << layout;
}

TEST(LayoutParseDeathTest, MalformedLayoutStopsTheProgramWithItsText) {
    // The second argument is a regular expression matched against the error output of the process
    // that dies, so each parenthesis of the layout is escaped for the expression, and that
    // backslash again for the C++ string.
    EXPECT_DEATH(format_records("(I5,,I5)", {1}), "bad record layout \"\\(I5,,I5\\)\"");
}

// ---------------------------------------------------------------------------
// Writing

struct WriteCase {
    const char* what;
    // A callable, so that the formatting runs inside the test and not while the table is being
    // initialized; a layout that stops the program then does so under its test.
    std::function<std::string()> write;
    std::string expected;
};

// In an I4 field 1500 takes all four columns, so it follows the 7 without a blank: "  12   71500".
const int16_t kPipes[3] = {12, 7, 1500};
const int32_t kInts[12] = {1, -2, 3, 40, 500, 6000, 70000, 8, 9, 10, 11, 12};
// Values whose rounding to one decimal can be followed by hand: -2.25 is an exact half and gives
// -2.3, 4.125 lies below the half and gives 4.1, and 0.5 gives .5 without a leading zero.
const float kReals[6] = {1.5f, -2.25f, 3.0f, 4.125f, 0.5f, 600.0f};
const char kWords[] = "AAAABBBBCCCCDDDDEEEE";

std::string title_words(int count) {
    std::string words;
    for (int i = 0; i < count; ++i) {
        char w[5];
        // Each word takes exactly four characters, one A4 field, so 60 words make 240 characters
        // and three records of 80. The remainder keeps the number at three digits, and w has one
        // more place for the terminator.
        std::snprintf(w, sizeof w, "W%03d", i % 1000);
        words += w;
    }
    return words;
}

// In the expected texts a line feed stands between records and none follows the last one. Thus
// (//) makes three empty records but just two line feeds, and a layout that ends in // leaves two
// line feeds at the end.
const WriteCase kWriteCases[] = {
    {"first prompt, text only",
     [] { return format_records("(1X/1X,37(1H*)/1X'Enter the name of the input data file')", {}); },
     "\n " + std::string(37, '*') + "\n Enter the name of the input data file"},
    {"nX only moves the position: the record ends after its last field",
     [] { return format_records("(5X,I5,5X,F11.2,3X,F10.2,4X,8I5)", {7, 1.5f}); },
     "         7            1.50"},
    {"output stops at the first field without an item: 50 columns",
     [] {
         // The six items use up the fields through the first of the 3F10.2: 6 + 7 + 6 + 12 + 9 +
         // 10 = 50 columns, counting each skip with its field. The second F10.2 has no item and
         // ends the output.
         return format_records("(2X,I4,2X,I5,1X,I5,1X,F11.2,F9.2,3F10.2,F9.4)",
                               {12, 3, 4, 15.5f, 2.25f, 100.0f});
     },
     "    12      3     4       15.50     2.25    100.00"},
    {"no items: three empty records", [] { return format_records("(//)", {}); }, "\n\n"},
    {"no items: empty record then text", [] { return format_records("(/' TEXT')", {}); },
     "\n TEXT"},
    {"text after the first field without an item is not written",
     [] { return format_records("(' A',I3,' B')", {}); }, " A"},
    {"text between items", [] { return format_records("(' A',I3,' B')", {1}); }, " A  1 B"},
    {"system summary line",
     [] {
         return format_records(
             "(//'    THIS SYSTEM HAS',I4,' PIPES WITH',I4,' JUNCTIONS ,',I4,' LOOPS AND ',I3,' FGNS'//)",
             {10, 8, 2, 1});
     },
     "\n\n    THIS SYSTEM HAS  10 PIPES WITH   8 JUNCTIONS ,   2 LOOPS AND   1 FGNS\n\n"},
    {"run of 2-byte table elements",
     [] {
         // A span counts as one item per element, so the three pipes take three of the twenty I4
         // fields and the output stops at the fourth.
         return format_records("(/' RESULTS ARE OUTPUT FOR THE FOLLOWING PIPES :',20I4)",
                               {std::span<const int16_t>(kPipes)});
     },
     "\n RESULTS ARE OUTPUT FOR THE FOLLOWING PIPES :  12   71500"},
    {"tank mark begins with +",
     [] { return format_records("('+','      - - FULL')", {}); }, "+      - - FULL"},
    {"counted group of reals",
     [] { return format_records("(3(F6.1,F10.1))", {std::span<const float>(kReals)}); },
     "   1.5      -2.3   3.0       4.1    .5     600.0"},
    {"layout without group starts again from the beginning",
     [] { return format_records("(5I6)", {std::span<const int32_t>(kInts)}); },
     "     1    -2     3    40   500\n  6000 70000     8     9    10\n    11    12"},
    {"restart at the last top-level group: 60 title words",
     [] {
         static const std::string w = title_words(60);
         // The first 20 words go by the fields before the group, the next 20 by the group itself.
         // When the layout is used up, a new record starts and only the group is repeated, which
         // gives the third record its own leading blank.
         return format_records("(' ',20A4/(' ',20A4))", {Out::chars(w.c_str(), 4, 60)});
     },
     " " + title_words(60).substr(0, 80) + "\n " + title_words(60).substr(80, 80) + "\n " +
         title_words(60).substr(160, 80)},
    {"restart at the last top-level group: 45 words",
     [] {
         static const std::string w = title_words(45);
         // 20 + 20 words fill two records, and the remaining five put 20 characters in the third.
         // It is not padded to 80.
         return format_records("(' ',20A4/(' ',20A4))", {Out::chars(w.c_str(), 4, 45)});
     },
     " " + title_words(45).substr(0, 80) + "\n " + title_words(45).substr(80, 80) + "\n " +
         title_words(45).substr(160, 20)},
    {"restart skips the text before the group",
     [] {
         // The seven items split into 2 for HEAD, 3 for the first pass of the group on the same
         // record, and 2 for the restarted group on a new one. There 6000 and 70000 are too wide
         // for I3 and give three asterisks each.
         return format_records("(' HEAD',2I3,(' ',3I3))", {std::span<const int32_t>(kInts, 7)});
     },
     " HEAD  1 -2   3 40500\n ******"},
    {"Aw: equal, shorter item right-justified, longer item cut on the right",
     [] {
         // The last A has no width and takes the item's own length, three characters here. Only
         // the first four characters of kWords are passed, so the B's after them must not appear.
         return format_records("(A4,A4,A4,A)", {Out::chars(kWords, 4), Out::chars("AB", 2),
                                                 Out::chars("ABCDEFGH", 8), Out::chars("XYZ", 3)});
     },
     "AAAA  ABABCDXYZ"},
    {"nX blanks and 1H text", [] { return format_records("(3X,2(1H*),1X,I2)", {7}); },
     "   **  7"},
    {"quote doubled inside text", [] { return format_records("(' IT''S',I2)", {5}); },
     " IT'S 5"},
    {"integer item by F and real item by I",
     [] { return format_records("(F6.2,I4,I4)", {3, 7.9f, -7.9f}); }, "  3.00   7  -7"},
};

TEST(RecordWrite, TableOfLayouts) {
    for (const WriteCase& c : kWriteCases) EXPECT_EQ(c.write(), c.expected) << c.what;
}

struct IntFieldCase {
    int value;
    const char* layout;
    const char* expected;
};

TEST(RecordWrite, IntegerFields) {
    // The sign needs a column of its own: -123 does not fit I3, and the smallest int needs 11
    // columns where the largest fits in 10. It is written as a subtraction because 2147483648 is
    // not an int literal.
    const IntFieldCase cases[] = {
        {5, "(I1)", "5"},         {-5, "(I3)", " -5"},         {-12, "(I3)", "-12"},
        {-123, "(I3)", "***"},    {123, "(I2)", "**"},          {0, "(I4)", "   0"},
        {2147483647, "(I10)", "2147483647"},                    {-2147483647 - 1, "(I10)", "**********"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_records(c.layout, {c.value}), c.expected) << c.value;
}

struct RealFieldCase {
    float value;
    const char* layout;
    const char* expected;
};

TEST(RecordWrite, RealFieldsRoundTheExactFloatHalfAwayFromZero) {
    // The width is checked on the finished text, with sign, carry and point included: 1e10 with
    // two decimals is 14 characters, so F13.2 gives asterisks and F15.2 one leading blank. The
    // point stays when there are no decimals, as in "-2.". Infinities and NaN fill the field with
    // asterisks as well.
    const RealFieldCase cases[] = {
        {123.45f, "(F10.2)", "    123.45"},
        {0.5f, "(F10.3)", "      .500"},     // no digit before the point below 1
        {0.0f, "(F6.2)", "   .00"},
        {-0.0f, "(F6.2)", "   .00"},
        {-0.004f, "(F6.2)", "   .00"},       // rounds to zero: no sign
        {-0.005f, "(F6.2)", "   .00"},       // -0.00499999988... as a float
        {-0.0005f, "(F6.3)", " -.001"},      // -0.000500000024...
        {-0.5f, "(F6.2)", "  -.50"},
        {0.125f, "(F5.2)", "  .13"},         // exact half goes away from zero
        {-0.125f, "(F5.2)", " -.13"},
        {2.675f, "(F6.2)", "  2.67"},        // 2.67499995... as a float
        {1.005f, "(F6.2)", "  1.00"},        // 1.00499999...
        {0.995f, "(F5.2)", " 1.00"},         // 0.99500000476...: carry into the units
        {9.995f, "(F5.2)", " 9.99"},         // 9.99499988...
        {99.996f, "(F5.2)", "*****"},        // 100.00 needs six columns
        {99.994f, "(F5.2)", "99.99"},
        {100000.0f, "(F8.2)", "********"},
        {-1.5f, "(F4.0)", " -2."},
        {0.0005f, "(F6.3)", "  .001"},       // 0.000500000024
        {0.1234567f, "(F10.7)", "  .1234567"},
        {0.1f, "(F20.15)", "    .100000001490116"},    // 0.1000000014901161193...
        {2.5f, "(F20.14)", "    2.50000000000000"},
        {-0.5f, "(F20.14)", "    -.50000000000000"},
        {9.5e15f, "(F20.1)", "  9499999507316736.0"},     // the exact float value
        {1e30f, "(F34.1)", " 1000000015047466219876688855040.0"},
        {-999.5f, "(F6.0)", "-1000."},
        {1e10f, "(F13.2)", "*************"},
        {1e10f, "(F15.2)", " 10000000000.00"},
        {std::numeric_limits<float>::denorm_min(), "(F6.2)", "   .00"},
        {std::numeric_limits<float>::max(), "(F9.1)", "*********"},
        {std::numeric_limits<float>::infinity(), "(F6.2)", "******"},
        {std::numeric_limits<float>::quiet_NaN(), "(F6.2)", "******"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_records(c.layout, {c.value}), c.expected) << c.value << " by " << c.layout;
    }
}

// ---------------------------------------------------------------------------
// Reading

struct RealReadCase {
    const char* line;
    const char* layout;
    float expected;
};

TEST(RecordRead, RealFields) {
    // A field without a point has its last d digits taken as decimals, so 12345 by F10.2 is
    // 123.45; a written point overrides this. Tabs are passed over like blanks here, whereas
    // reading a file through Units refuses a record that holds one.
    const RealReadCase cases[] = {
        {"     12345", "(F10.2)", 123.45f},
        {"    12345.", "(F10.2)", 12345.0f},
        {"", "(F10.2)", 0.0f},
        {"          ", "(F10.2)", 0.0f},
        {"       150", "(F10.2)", 1.5f},          // implied decimals
        {"      -150", "(F10.2)", -1.5f},
        {"    1 5 0.", "(F10.2)", 150.0f},        // blanks inside are ignored
        {"     -.5  ", "(F10.2)", -0.5f},
        {"    +3.25 ", "(F10.2)", 3.25f},
        {"   1.5E2  ", "(F10.2)", 150.0f},
        {"   1.5D-1 ", "(F10.2)", 0.15f},
        {"   1.5e+1 ", "(F10.2)", 15.0f},
        {"    15E1  ", "(F10.1)", 15.0f},         // 1.5 by implied decimal, times 10
        {"  0.0000001", "(F11.7)", 1e-7f},
        {"     1234567", "(F12.7)", 0.1234567f},
        {"\t2.5\t", "(F10.2)", 2.5f},
        {"   2.5\r", "(F10.2)", 2.5f},
        {"1.1", "(F10.2)", 1.1f},                 // short record padded with blanks
    };
    for (const auto& c : cases) {
        // The start value occurs in no case, so a blank field must really store 0 and cannot pass
        // by leaving the variable alone.
        float v = -99.0f;
        std::string error;
        ASSERT_TRUE(parse_records(c.line, c.layout, {v}, &error)) << c.line << ": " << error;
        // Compared exactly, without a tolerance: the digits must convert to the same float the
        // compiler makes of the literal.
        EXPECT_EQ(v, c.expected) << "'" << c.line << "' by " << c.layout;
    }
}

struct IntReadCase {
    const char* line;
    int32_t expected;
};

TEST(RecordRead, IntegerFields) {
    // Blanks do not count as zeros: " 1 2 " is 12, not 102 or 1020, and a sign may be separated
    // from its digits. A field of blanks alone is 0 and not an error.
    const IntReadCase cases[] = {
        {"   12", 12}, {"  -12", -12}, {"+  12", 12}, {" 1 2 ", 12}, {"", 0},
        {"     ", 0},  {"\t7\t", 7},   {"00042", 42}, {"-0", 0},
    };
    for (const auto& c : cases) {
        int32_t v = -99;
        std::string error;
        ASSERT_TRUE(parse_records(c.line, "(I5)", {v}, &error)) << c.line << ": " << error;
        EXPECT_EQ(v, c.expected) << "'" << c.line << "'";
    }
}

TEST(RecordRead, BlankLineReadsAsZeros) {
    // Filled with sevens so that the zeros checked below can only come from the read. An empty
    // record still supplies all 14 fields, because it counts as padded with blanks.
    std::array<float, 2> reals{7, 7};
    std::array<int32_t, 12> ints;
    ints.fill(7);
    std::string error;
    ASSERT_TRUE(parse_records("", "(2F10.3,12I5)", {std::span<float>(reals), std::span<int32_t>(ints)},
                              &error));
    for (float r : reals) EXPECT_EQ(r, 0.0f);
    for (int32_t i : ints) EXPECT_EQ(i, 0);
}

TEST(RecordRead, ControlRecordFieldsInTheirColumns) {
    int32_t a = 0, b = 0, c[7] = {}, k = 0, l = 0;
    float f1 = 0, f2 = 0, f3 = 0;
    // Counted by the layout: 1 + 4 + 35 + 20 + 10 + 10 = 80 columns. The first 1 belongs to I1 and
    // "  12" to I4, so a shift by one column would change nearly every value.
    std::string line = "1  12    1    2    3    4    5    6    7  1.000000  0.100000 0.0000100    9   10";
    std::string error;
    ASSERT_TRUE(parse_records(line, "(I1,I4,7I5,2F10.6,F10.7,2I5)",
                              {a, b, std::span<int32_t>(c), f1, f2, f3, k, l}, &error))
        << error;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 12);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(c[i], i + 1);
    EXPECT_EQ(f1, 1.0f);
    EXPECT_EQ(f2, 0.1f);
    EXPECT_EQ(f3, 0.00001f);
    EXPECT_EQ(k, 9);
    EXPECT_EQ(l, 10);
}

TEST(RecordRead, CommaEndsAFieldAndTheNextBeginsAfterIt) {
    int32_t i[3] = {};
    float r[2] = {};
    std::string error;
    // Without the comma rule the first I5 would take the five columns "12,34". The comma closes
    // the field early, and the next I5 counts its columns from the character after it.
    ASSERT_TRUE(parse_records("12,345,7", "(3I5)", {std::span<int32_t>(i)}, &error)) << error;
    EXPECT_EQ(i[0], 12);
    EXPECT_EQ(i[1], 345);
    EXPECT_EQ(i[2], 7);
    // Implied decimals still hold in a field cut short by a comma: 250 by F10.2 gives 2.5, while
    // 1.5 keeps its written point.
    ASSERT_TRUE(parse_records("1.5,250,", "(2F10.2)", {std::span<float>(r)}, &error)) << error;
    EXPECT_EQ(r[0], 1.5f);
    EXPECT_EQ(r[1], 2.5f);
}

TEST(RecordRead, SixtyTitleWordsTakeThreeRecords) {
    std::string words = title_words(60);
    // The layout covers 20 words and has no group, so it starts again from the beginning on each
    // new record. The fourth record, NEXT, is surplus and must be neither read into the title nor
    // reported as an error.
    std::string lines = words.substr(0, 80) + "\n" + words.substr(80, 80) + "\n" +
                        words.substr(160, 80) + "\nNEXT";
    char title[240];
    std::string error;
    ASSERT_TRUE(parse_records(lines, "(20A4)", {In::chars(title, 4, 60)}, &error)) << error;
    EXPECT_EQ(std::string(title, 240), words);
    // Short records pad the words with blanks.
    ASSERT_TRUE(parse_records("AB\r\n\nX", "(20A4)", {In::chars(title, 4, 60)}, &error)) << error;
    // The carriage return before the line feed belongs to the line end and must not show up as a
    // third character of the first word.
    EXPECT_EQ(std::string(title, 8), "AB      ");
    // The empty second record supplies 20 blank words, so the third record begins at 2 * 20 * 4 =
    // 160.
    EXPECT_EQ(std::string(title + 160, 8), "X       ");
}

TEST(RecordRead, AwIntoItemsOfOtherWidth) {
    char name[14];
    char word[4];
    std::string error;
    // The item has no room for a terminator: all 14 places are characters, the last seven of them
    // padding.
    ASSERT_TRUE(parse_records("net.dat", "(A14)", {In::chars(name, 14)}, &error));
    EXPECT_EQ(std::string(name, 14), "net.dat       ");
    // A field wider than the item gives it its rightmost characters.
    ASSERT_TRUE(parse_records("ABCDEFGH", "(A8)", {In::chars(word, 4)}, &error));
    // Reading and writing cut at opposite ends: here the rightmost four characters are kept, while
    // writing a longer item by A4 keeps its leftmost four.
    EXPECT_EQ(std::string(word, 4), "EFGH");
}

TEST(RecordRead, FourGroupsPerRecordContinueOnTheNextRecord) {
    // Six valves of (node, setting) by a layout of four groups: the layout
    // starts again on the second record.
    int16_t node[6] = {};
    float set[6] = {};
    std::string lines =
        "  11  10.0  12  20.0  13  30.0  14  40.0\n"
        "  15  50.0  16  60.0\n";
    std::string error;
    // One pass of the layout uses eight items and 40 columns. The remaining four items make it
    // start again on the second record, and reading stops after the last item although half the
    // layout is left.
    ASSERT_TRUE(parse_records(lines, "(I4,F6.1,I4,F6.1,I4,F6.1,I4,F6.1)",
                              {node[0], set[0], node[1], set[1], node[2], set[2], node[3], set[3],
                               node[4], set[4], node[5], set[5]},
                              &error))
        << error;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(node[i], 11 + i);
        EXPECT_EQ(set[i], 10.0f * float(i + 1));
    }
}

TEST(RecordRead, LongRecordsSkipsAndSlashes) {
    // The number stands in columns 91 to 95 between letters. Skipped columns and those after the
    // last field are not examined, so the letters cause no conversion error.
    std::string long_line = std::string(90, 'x') + "   42" + std::string(40, 'y');
    int32_t v = 0, w = 0;
    std::string error;
    ASSERT_TRUE(parse_records(long_line, "(90X,I5)", {v}, &error)) << error;
    EXPECT_EQ(v, 42);
    // Two slashes step over the empty second record. With a single one the second I5 would read
    // that record and give 0 instead of 3.
    ASSERT_TRUE(parse_records("    1\n\n    3", "(I5//I5)", {v, w}, &error)) << error;
    EXPECT_EQ(v, 1);
    EXPECT_EQ(w, 3);
    // Past the end of a long record the fields are blanks.
    ASSERT_TRUE(parse_records(long_line, "(200X,I5)", {v}, &error)) << error;
    // The record has 135 characters and the field starts at column 201. Since v still held 1 from
    // the read before, the 0 shows that the blank field was stored.
    EXPECT_EQ(v, 0);
}

struct ReadErrorCase {
    const char* lines;
    const char* layout;
    const char* error;
};

TEST(RecordRead, FaultsNameTheRecordAndTheText) {
    // The message quotes the field without its surrounding blanks and counts records from 1. The
    // texts inf and nan are refused although strtof would take them, and an E needs digits after
    // it.
    const ReadErrorCase cases[] = {
        {"    1\n  ABC", "(I5/I5)", "RECORD 2: 'ABC' IS NOT A NUMBER"},
        {"  1.5x", "(F6.2)", "RECORD 1: '1.5x' IS NOT A NUMBER"},
        {"  - ", "(I5)", "RECORD 1: '-' IS NOT A NUMBER"},
        {"  1-2", "(I5)", "RECORD 1: '1-2' IS NOT A NUMBER"},
        {" inf", "(F5.1)", "RECORD 1: 'inf' IS NOT A NUMBER"},
        {" nan", "(F5.1)", "RECORD 1: 'nan' IS NOT A NUMBER"},
        {" 1.5E", "(F5.1)", "RECORD 1: '1.5E' IS NOT A NUMBER"},
        {"1E99", "(F5.1)", "RECORD 1: '1E99' IS OUT OF RANGE"},
        {"40000", "(I5)", "RECORD 1: '40000' IS OUT OF RANGE"},  // a 2-byte item
        {"    1", "(I5/I5)", "END OF RECORDS AFTER RECORD 1"},
    };
    for (const auto& c : cases) {
        // Two-byte items, so that 40000 is out of range; the limit follows the item and not the
        // field width. In the (I5) cases the second item is not reached, because the first field
        // already fails.
        int16_t a = 0, b = 0;
        float f = 0;
        std::string error;
        bool ok = std::strchr(c.layout, 'F') ? parse_records(c.lines, c.layout, {f}, &error)
                                             : parse_records(c.lines, c.layout, {a, b}, &error);
        EXPECT_FALSE(ok) << c.lines;
        EXPECT_EQ(error, c.error) << c.lines;
    }
    // With a four-byte item the limit is 2147483647. Eleven nines must be reported and not wrapped
    // to some smaller number.
    int32_t big = 0;
    std::string error;
    EXPECT_FALSE(parse_records("99999999999", "(I11)", {big}, &error));
    EXPECT_EQ(error, "RECORD 1: '99999999999' IS OUT OF RANGE");
}

TEST(RecordRead, WrittenValuesReadBack) {
    // What the engine writes with a point reads back to the same float.
    const float values[] = {0.1f, 123.45f, -7.5f, 1e-3f, 65432.1f};
    for (float v : values) {
        std::string text = format_records("(F12.4)", {v});
        float back = 0;
        std::string error;
        ASSERT_TRUE(parse_records(text, "(F12.4)", {back}, &error)) << error;
        // The text has four decimals, so writing may move a value by up to half of the last one,
        // 5e-5. Above 1 the tolerance grows with the magnitude, as the spacing of floats does.
        EXPECT_NEAR(back, v, 5e-5f * std::max(1.0f, std::fabs(v))) << text;
    }
}

}  // namespace
}  // namespace hydran

namespace hydran {
namespace {

// Independent check of the F editing against the C library: away from
// exact halves both must give the same digits; at exact halves the
// magnitude goes up. Random floats of every magnitude the report shows.
TEST(RecordConversion, RealEditingAgreesWithTheCLibrary) {
    // A fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-12, 16);
    std::uniform_int_distribution<int> decimals(0, 14);
    int ties_down = 0;
    for (int n = 0; n < 200000; ++n) {
        // Doubling the exponent spreads the scale from 2^-24 to 2^32. The largest values have ten
        // digits before the point, so with 14 decimals and a sign they stay well inside the 40
        // columns and asterisks do not arise.
        float v = std::ldexp(mantissa(random), exponent(random) * 2);
        if (n % 10 == 0) v = std::round(v * 1000.0f) / 1000.0f + 0.0005f;  // near halves
        int d = decimals(random);
        char layout[16];
        std::snprintf(layout, sizeof layout, "(F40.%d)", d);
        std::string ours = format_records(layout, {v});

        char exact[256];
        // A float has at most 149 decimals, so 160 of them print its value exactly and the test
        // for a half below looks at unrounded digits.
        std::snprintf(exact, sizeof exact, "%.160f", std::fabs(double(v)));
        const char* point = std::strchr(exact, '.');
        // An exact half has a 5 as the first dropped digit and zeros after it: for 0.125 with d =
        // 2 the dropped part is 5000..., for 2.675f it is 4999... and no tie.
        bool tie = point[1 + d] == '5' && std::strspn(point + 2 + d, "0") == std::strlen(point + 2 + d);
        char lib[128];
        std::snprintf(lib, sizeof lib, "%.*f", d, std::fabs(double(v)));
        std::string expected = lib;
        if (d == 0) expected += ".";
        // The two rules differ only when the last kept digit is even. For 0.125 with d = 2,
        // floor(12.5) = 12 is even: the library gives .12, the engine .13. For 0.375 it is 37,
        // both go up to .38, and the comparison still runs.
        if (tie && std::fmod(std::floor(std::fabs(double(v)) * std::pow(10.0, d)), 2.0) == 0.0) {
            // The library rounds this half down to even, where away from
            // zero goes up: the table of fixed cases covers those.
            ++ties_down;
            continue;
        }
        if (expected.rfind("0.", 0) == 0) expected.erase(0, 1);
        // Decided on the rounded text and not on v, because a small negative number that rounds to
        // zero must lose its sign.
        bool zero = expected.find_first_not_of("0.") == std::string::npos;
        // Built front to back: inserting at the front makes GCC 12 warn
        // falsely (-Wrestrict) in a Release build.
        std::string sign = v < 0 && !zero ? "-" : "";
        expected = std::string(40 - expected.size() - sign.size(), ' ').append(sign).append(expected);
        // Nine significant digits identify a float uniquely, so the printed value is enough to
        // repeat a failing case.
        ASSERT_EQ(ours, expected) << std::setprecision(9) << v << " by " << layout;
    }
    EXPECT_GT(ties_down, 0);  // the halves were reached
}

// Reading agrees with strtof, the correctly rounded value of the digits.
TEST(RecordConversion, RealReadingAgreesWithTheCLibrary) {
    std::mt19937 random(54321);
    std::uniform_int_distribution<long> digits(0, 99999999);
    std::uniform_int_distribution<int> places(0, 9);
    for (int n = 0; n < 100000; ++n) {
        char text[40];
        // The shift divides by up to 512, which gives shorter numbers a fair share that an even
        // draw up to 99999999 would seldom produce.
        long m = digits(random) >> places(random);
        int p = places(random);
        std::snprintf(text, sizeof text, "%ld", m);
        std::string field = text;
        // Built front to back, as above.
        std::size_t whole = field.size() > size_t(p) ? field.size() - size_t(p) : 0;
        std::string number = n % 3 == 0 ? "-" : "";
        number.append(field, 0, whole).append(".");
        // Zeros fill up the decimals when there are fewer digits than places: 42 with p = 5 has no
        // whole part and becomes ".00042", while 1234 with p = 2 needs none and becomes "12.34".
        number.append(size_t(p) - (field.size() - whole), '0').append(field, whole);
        field = number;
        float ours = 0;
        std::string error;
        // Each number carries a written point, so the three implied decimals of the layout must
        // have no effect. The longest text is 11 characters and fits the 20 columns.
        ASSERT_TRUE(parse_records(field, "(F20.3)", {ours}, &error)) << field;
        EXPECT_EQ(ours, std::strtof(field.c_str(), nullptr)) << field;
    }
}

}  // namespace
}  // namespace hydran
