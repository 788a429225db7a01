// Errors come back to the caller as hydran::Error with the message the
// report gives, and leave the network as it was.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "hydran/hydran.h"
#include "tests/lib/fixtures.h"

namespace {

using hydran::Network;
using hydran::PipeStatus;
using hydran::RunOptions;
using hydran::testing::example_text;
using hydran::testing::with_line;

// The message of the Error `call` throws.
template <typename Call>
std::string error_of(Call call) {
    try {
        call();
    } catch (const hydran::Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(Errors, OfLoading) {
    EXPECT_EQ(error_of([] { Network::from_card_file("/no/such/file.dat"); }),
              "cannot read /no/such/file.dat: No such file or directory");
    EXPECT_EQ(error_of([] { Network::from_card_text(""); }), "the input holds no data set");
    // A data error: the report's message, then the run's last line.
    const std::string bad = with_line(example_text("town.dat"), "0  12   13   5280.00",
                                      "0  12   12   5280.00     10.00  100.0000      .000      .000      .000        12");
    EXPECT_EQ(error_of([&] { Network::from_card_text(bad, "bad.dat"); }),
              "PIPE 12 HAS INVALID NODE NUMBERS\n"
              "THE RELATIONSHIP P=J+L+F-1 IS NOT SATISFIED - CHECK INPUT DATA");
    // The option that saves the equation structure would write a file the
    // caller did not name: refused as a file that cannot be opened.
    std::string equs = example_text("town.dat");
    const std::string junctions_end = "   100.000   710.000   32\n\n";
    equs.replace(equs.find(junctions_end), junctions_end.size() + 1, junctions_end + "    0    0    0    0    1\n");
    EXPECT_EQ(error_of([&] { Network::from_card_text(equs, "equs.dat"); }),
              "THE FILE (EQUS) CANNOT BE OPENED FOR WRITING\n"
              "INAPPROPIATE INPUT DATA HAS PRODUCED A CONDITION WHICH IS UNACCEPTABLE");
    EXPECT_NE(error_of([] { Network::from_inp_text("[JUNCTIONS]\n 1 10\n[END]\n", "one.inp"); }), "(no error)");
}

TEST(Errors, OfElementsAndValues) {
    Network net = Network::from_card_text(example_text("town.dat"), "town.dat");
    const hydran::Results before = net.run();
    EXPECT_EQ(error_of([&] { net.set_junction_demand("99", 1.0); }), "no junction has the id '99'");
    EXPECT_EQ(error_of([&] { net.pipe_diameter(12); }), "pipe index 12 is out of range (12 pipes)");
    EXPECT_EQ(error_of([&] { net.set_pipe_diameter("12", -1.0); }), "the diameter must be greater than zero");
    EXPECT_EQ(error_of([&] { net.set_fixed_grade("12", 900.0); }), "pipe 12 has no fixed grade end");
    EXPECT_EQ(error_of([&] { net.set_prv_setting(0, 900.0); }), "PRV index 0 is out of range (0 PRVs)");
    EXPECT_EQ(error_of([&] {
                  net.set_pump("9", hydran::PumpData{.head = {100.0, 200.0, 50.0}, .flow = {0.0, 1500.0, 3000.0}});
              }),
              "PUMP DATA FOR LINE 9 IS NOT SUITABLE FOR NORMAL RUNS");
    hydran::testing::expect_same_results(net.run(), before, "after the refused changes");
}

TEST(Errors, OfANetworkMovedFrom) {
    Network a = Network::from_card_text(example_text("town.dat"), "town.dat");
    const Network b = std::move(a);
    EXPECT_EQ(b.pipe_count(), 12);
    const std::string message = "this network was moved from: it holds no network";
    EXPECT_EQ(error_of([&] { a.pipe_count(); }), message);
    EXPECT_EQ(error_of([&] { a.run(); }), message);
    EXPECT_EQ(error_of([&] { Network c = a; }), message);
    a = b;  // a value again
    EXPECT_EQ(a.pipe_count(), 12);
}

TEST(Errors, OfRunning) {
    Network net = Network::from_card_text(example_text("net3.dat"), "net3.dat");
    net.set_pipe_status("151", PipeStatus::Closed);
    const std::string message = "ALL PIPES CONNECTING JUNCTION 15 ARE CLOSED - INPUT DATA MUST BE CORRECTED";
    EXPECT_EQ(error_of([&] { net.run(); }), message);
    EXPECT_EQ(error_of([&] { net.solve_steady(); }), message);
    // Opened again, the network runs as before.
    net.set_pipe_status("151", PipeStatus::Open);
    EXPECT_TRUE(net.solve_steady().converged);
}

}  // namespace
