// The fast path of repeated steady solutions: after every kind of change
// its solution is the first solution of a whole run of the changed
// network, to within the accuracy the trials work to.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "hydran/hydran.h"
#include "tests/lib/fixtures.h"

namespace {

using hydran::Network;
using hydran::PipeStatus;
using hydran::RunOptions;
using hydran::testing::example_text;

// The trials stop when the flows change by less than a thousandth of
// their sum; the grades then agree to a few hundredths of a foot.
void expect_close_to_run(Network& net, const std::string& what) {
    const hydran::SteadySolution& fast = net.solve_steady();
    const hydran::Results run = net.run();
    ASSERT_EQ(fast.junction_head.size(), run.junction_head.columns) << what;
    EXPECT_TRUE(fast.converged) << what;
    double total_flow = 0;
    for (double q : run.pipe_flow.values) total_flow += std::abs(q);
    for (std::size_t j = 0; j < fast.junction_head.size(); ++j) {
        EXPECT_NEAR(fast.junction_head[j], run.junction_head.at(0, j), 0.05) << what << ", junction " << net.junction_id(int(j));
        EXPECT_NEAR(fast.junction_pressure[j], run.junction_pressure.at(0, j), 0.05) << what;
        EXPECT_EQ(fast.junction_demand[j], run.junction_demand.at(0, j)) << what;
    }
    for (std::size_t i = 0; i < fast.pipe_flow.size(); ++i)
        EXPECT_NEAR(fast.pipe_flow[i], run.pipe_flow.at(0, i), 1e-3 * total_flow) << what << ", pipe " << net.pipe_id(int(i));
}

struct Step {
    std::string what;
    std::function<void(Network&)> change;
};

TEST(FastPath, FollowsEveryKindOfChange) {
    Network net = Network::from_card_text(example_text("net3.dat"), "net3.dat");
    const std::vector<Step> steps = {
        {"as loaded", [](Network&) {}},
        {"demand", [](Network& n) { n.set_junction_demand("15", 900.0); }},
        {"same demand again", [](Network& n) { n.set_junction_demand("15", 900.0); }},
        {"elevation", [](Network& n) { n.set_junction_elevation("35", 40.0); }},
        {"diameter", [](Network& n) { n.set_pipe_diameter("114", 12.0); }},
        {"roughness", [](Network& n) { n.set_pipe_roughness("114", 80.0); }},
        {"line closed", [](Network& n) { n.set_pipe_status("114", PipeStatus::Closed); }},
        {"another demand, line still closed", [](Network& n) { n.set_junction_demand("15", 300.0); }},
        {"line opened", [](Network& n) { n.set_pipe_status("114", PipeStatus::Open); }},
        {"closed pump opened", [](Network& n) { n.set_pipe_status("10", PipeStatus::Open); }},
    };
    for (const Step& s : steps) {
        s.change(net);
        expect_close_to_run(net, s.what);
    }
}

// A copy solves on its own: the original's later solutions are unchanged.
TEST(FastPath, CopiesSolveApart) {
    Network a = Network::from_card_text(example_text("town.dat"), "town.dat");
    const std::vector<double> first = a.solve_steady().junction_head;
    Network b = a;
    b.set_junction_demand("12", 1500.0);
    const std::vector<double> changed = b.solve_steady().junction_head;
    EXPECT_NE(changed, first);
    const std::vector<double> again = a.solve_steady().junction_head;
    for (std::size_t j = 0; j < first.size(); ++j) EXPECT_NEAR(again[j], first[j], 0.01);
}

// Where a steady solution starts: as loaded, it is exactly a fresh copy's
// whatever was solved before; from a kept reference, exactly that of a
// network that kept its reference and solved nothing else; both agree
// with a whole run.
TEST(FastPath, SolutionsStartedAsLoadedOrFromTheReferenceDoNotDependOnWhatCameBefore) {
    const Network loaded = Network::from_card_text(example_text("net3.dat"), "net3.dat");
    Network busy = loaded;
    busy.keep_reference();
    Network fresh_reference = loaded;
    fresh_reference.keep_reference();
    for (const char* id : {"20", "40", "60"}) {
        const PipeStatus was = busy.pipe_status(id);
        busy.set_pipe_status(id, PipeStatus::Closed);
        busy.solve_steady(hydran::SteadyStart::FromReference);
        busy.set_pipe_status(id, was);
    }
    // A line closed: solved from the reference alike, whatever the
    // solutions before left in the solver.
    for (const char* id : {"113", "121", "20"}) {
        SCOPED_TRACE(id);
        busy.set_pipe_status(id, PipeStatus::Closed);
        fresh_reference.set_pipe_status(id, PipeStatus::Closed);
        EXPECT_EQ(busy.solve_steady(hydran::SteadyStart::FromReference).junction_head,
                  fresh_reference.solve_steady(hydran::SteadyStart::FromReference).junction_head);
        busy.set_pipe_status(id, PipeStatus::Open);
        fresh_reference.set_pipe_status(id, PipeStatus::Open);
    }
    const std::string junction = loaded.junction_id(7);
    busy.set_junction_demand(junction, busy.junction_demand(junction) + 800);
    fresh_reference.set_junction_demand(junction, fresh_reference.junction_demand(junction) + 800);
    EXPECT_EQ(busy.solve_steady(hydran::SteadyStart::FromReference).junction_head,
              fresh_reference.solve_steady(hydran::SteadyStart::FromReference).junction_head);
    Network fresh = loaded;
    fresh.set_junction_demand(junction, fresh.junction_demand(junction) + 800);
    EXPECT_EQ(busy.solve_steady(hydran::SteadyStart::AsLoaded).junction_head,
              fresh.solve_steady(hydran::SteadyStart::AsLoaded).junction_head);
    expect_close_to_run(fresh, "800 more at " + junction);
}

// two_zone's low zone hangs on its PRV line 107 alone: closed, the zone is
// cut off. By default the data set ends on the separation; left out, its
// junctions have no grade and the rest is solved, in a run and in a steady
// solution alike.
TEST(FastPath, CutOffJunctionsAreLeftOutWhenAsked) {
    Network net = Network::from_card_text(example_text("two_zone.dat"), "two_zone.dat");
    net.set_pipe_status("107", PipeStatus::Closed);
    EXPECT_THROW(net.run(), hydran::Error);
    EXPECT_THROW(net.solve_steady(), hydran::Error);
    net.set_cut_off_left_out(true);
    const hydran::Results run = net.run();
    const hydran::SteadySolution& steady = net.solve_steady();
    for (int j = 0; j < net.junction_count(); ++j) {
        const std::string id = net.junction_id(j);
        const bool low_zone = id == "60" || id == "70" || id == "80" || id == "90";
        SCOPED_TRACE(id);
        EXPECT_EQ(std::isnan(run.junction_head.at(0, std::size_t(j))), low_zone);
        EXPECT_EQ(std::isnan(steady.junction_head[std::size_t(j)]), low_zone);
        if (!low_zone) {
            EXPECT_NEAR(steady.junction_head[std::size_t(j)], run.junction_head.at(0, std::size_t(j)), 0.05);
        }
    }
}

}  // namespace

namespace {

// Every line closed and opened again, in turn: the network is the one it
// was, its solution as loaded that of a fresh copy bit for bit (a line
// opened takes its data as read back, the check valves and PRV lines of
// two_zone and the pumps of net3 among them).
TEST(FastPath, ALineClosedAndOpenedAgainLeavesTheNetworkAsLoaded) {
    for (const char* name : {"two_zone.dat", "net3.dat"}) {
        SCOPED_TRACE(name);
        const Network loaded = Network::from_card_text(example_text(name), name);
        Network fresh = loaded;
        const std::vector<double> heads = fresh.solve_steady(hydran::SteadyStart::AsLoaded).junction_head;
        Network net = loaded;
        for (int p = 0; p < net.pipe_count(); ++p) {
            const PipeStatus was = net.pipe_status(p);
            net.set_pipe_status(p, was == PipeStatus::Open ? PipeStatus::Closed : PipeStatus::Open);
            net.set_pipe_status(p, was);
        }
        EXPECT_EQ(net.solve_steady(hydran::SteadyStart::AsLoaded).junction_head, heads);
    }
}

}  // namespace
