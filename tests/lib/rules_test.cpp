// The library runs an INP network's rules and setting controls as the
// program does: the tank levels of the rule fixtures of tests/convert/rules
// at every sixth hour against the peer's (epanet-js, written down here).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "hydran/hydran.h"

namespace {

using hydran::InpOptions;
using hydran::Network;
using hydran::Results;
using hydran::RunOptions;

const std::filesystem::path RULES = std::filesystem::path(HYDRAN_SOURCE_DIR) / "tests" / "convert" / "rules";

struct PeerLevels {
    const char* file;
    const char* tank;
    std::vector<double> every_six_hours;  // from 0 h to 48 h
};

// The level of tank k at `hours`, from the last solution at or before it
// moved on linearly to the next (a solution's level holds from it on).
double level_at(const Results& r, int k, double hours) {
    const double s = hours * 3600.0;
    for (std::size_t t = r.times.size(); t-- > 0;)
        if (r.times[t] <= s + 1.0) {
            if (t + 1 == r.times.size() || r.times[t + 1] - r.times[t] < 1.0) return r.tank_level.at(t, std::size_t(k));
            const double f = (s - r.times[t]) / (r.times[t + 1] - r.times[t]);
            return r.tank_level.at(t, std::size_t(k)) * (1 - f) + r.tank_level.at(t + 1, std::size_t(k)) * f;
        }
    return NAN;
}

TEST(Rules, LibraryRunsRulesAndSettingControlsAsThePeer) {
    const std::vector<PeerLevels> cases = {
        {"pump_rules.inp", "T1", {112.000, 125.140, 125.308, 109.606, 109.388, 121.973, 125.395, 109.693, 109.496}},
        {"setting_controls.inp", "T1", {112.000, 116.826, 111.041, 118.129, 115.030, 114.960, 110.726, 119.172, 115.003}},
        {"setting_controls.inp", "T2", {115.000, 114.809, 114.856, 114.736, 114.775, 117.649, 117.157, 117.352, 118.199}},
        {"valve_rules.inp", "T2", {115.000, 121.059, 116.997, 114.160, 120.538, 121.899, 117.020, 114.183, 120.560}},
    };
    for (const PeerLevels& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " tank " + c.tank);
        Network net = Network::from_inp_file((RULES / c.file).string(), InpOptions{.eps = true});
        const Results r = net.run(RunOptions{.eps = true});
        int k = -1;
        for (int i = 0; i < net.tank_count(); ++i)
            if (net.tank_id(i) == c.tank) k = i;
        ASSERT_GE(k, 0);
        ASSERT_GE(r.times.back(), 48 * 3600.0 - 1.0);
        for (std::size_t h = 0; h < c.every_six_hours.size(); ++h)
            EXPECT_NEAR(level_at(r, k, 6.0 * double(h)), c.every_six_hours[h], 0.2) << "at " << 6 * h << " h";
    }
}

}  // namespace
