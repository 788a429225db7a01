// Networks used in several threads at once give the results they give one
// after the other, and a run in memory touches no file: it succeeds in a
// working folder where nothing may be written, and leaves it empty.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hydran/hydran.h"
#include "tests/lib/fixtures.h"

namespace {

using hydran::Network;
using hydran::Results;
using hydran::RunOptions;
using hydran::testing::example_path;
using hydran::testing::example_text;
using hydran::testing::expect_same_results;

// The work of one thread: whole runs and fast solutions after changes of
// demand, each result kept.
struct Work {
    Work(Network n, std::string j) : net(std::move(n)), junction(std::move(j)) {}
    Network net;
    std::string junction;
    std::vector<Results> runs;
    std::vector<std::vector<double>> heads;

    void operator()() {
        const double demand = net.junction_demand(junction);
        for (int k = 0; k < 6; ++k) {
            net.set_junction_demand(junction, demand * (1.0 + 0.25 * k));
            runs.push_back(net.run(RunOptions{.eps = true}));
            heads.push_back(net.solve_steady().junction_head);
        }
    }
};

TEST(Threads, GiveTheResultsOfRunsOneAfterTheOther) {
    const Network town = Network::from_card_text(example_text("town_eps.dat"), "town_eps.dat");
    const Network net3 = Network::from_card_text(example_text("net3.dat"), "net3.dat");
    std::vector<Work> alone = {{town, "12"}, {net3, "15"}, {town, "22"}, {net3, "35"}};
    std::vector<Work> together = alone;
    for (Work& w : alone) w();
    std::vector<std::thread> threads;
    for (Work& w : together) threads.emplace_back(std::ref(w));
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < alone.size(); ++k) {
        ASSERT_EQ(together[k].runs.size(), alone[k].runs.size());
        for (std::size_t r = 0; r < alone[k].runs.size(); ++r)
            expect_same_results(together[k].runs[r], alone[k].runs[r], "thread " + std::to_string(k));
        EXPECT_EQ(together[k].heads, alone[k].heads) << "thread " << k;
    }
}

// Changes into and back out of a working folder for the life of a test.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(before_); }

private:
    std::filesystem::path before_;
};

TEST(ReadOnlyFolder, RunsWriteNothing) {
    char name[] = "/tmp/hydran-lib-ro-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::filesystem::path folder(name);
    ASSERT_EQ(::chmod(name, 0555), 0);
    {
        WorkingFolder here(folder);
        Network net = Network::from_card_file(example_path("town_eps.dat").string());
        const Results r = net.run(RunOptions{.eps = true, .report = true});
        EXPECT_GT(r.times.size(), 20u);
        EXPECT_FALSE(r.report.empty());
        net.set_junction_demand("12", 300.0);
        EXPECT_TRUE(net.solve_steady().converged);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    ::chmod(name, 0755);
    std::filesystem::remove_all(folder);
}

// The library leaves the process's signal handling and its termination
// handler as it found them: they belong to the program that uses it. (The
// sanitizers install handlers of their own before any test runs, so the
// handlers are compared with those the process started with.)
constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGPIPE};

std::vector<void (*)(int)> signal_handlers() {
    std::vector<void (*)(int)> handlers;
    for (int signal_number : SIGNALS) {
        struct sigaction now {};
        ::sigaction(signal_number, nullptr, &now);
        handlers.push_back(now.sa_handler);
    }
    return handlers;
}

const std::vector<void (*)(int)> HANDLERS_AT_START = signal_handlers();
const std::terminate_handler TERMINATE_AT_START = std::get_terminate();

TEST(ProcessState, NoHandlerIsInstalled) {
    Network net = Network::from_card_text(example_text("town_eps.dat"), "town_eps.dat");
    net.run(RunOptions{.eps = true, .report = true});
    net.solve_steady();
    // An INP network whose pump curve of many points the import fits again
    // where the pump works, by runs of its own.
    const Network pumped = Network::from_inp_text(R"([JUNCTIONS]
 J1  10  100
 J2  12  150
[RESERVOIRS]
 R   0
[PUMPS]
 PU  R   J1  HEAD C1
[PIPES]
 P1  J1  J2  1000  8  100  0  Open
 P2  J2  J1  1500  6  100  0  Open
[CURVES]
 C1  0    300
 C1  200  290
 C1  400  260
 C1  600  210
 C1  800  140
[OPTIONS]
 FileUnits  GPM
[END]
)", "pumped.inp", hydran::InpOptions{.approximate = true});
    EXPECT_EQ(pumped.pump_count(), 1);
    EXPECT_EQ(signal_handlers(), HANDLERS_AT_START);
    EXPECT_EQ(std::get_terminate(), TERMINATE_AT_START);
}

}  // namespace
