/*
 * Turns each change of a scenario into a read and a write of the network through one pair of
 * switches, keyed by the change's kind. The constructor reads the old value, writes the new one
 * and records the old one in undo_; the undo walks that record with the same write function. The
 * network is held by reference, so it has to outlive the object.
 */
#include "sweep/changes.h"

namespace hydran::sweep {

namespace {

using Kind = Change::Kind;

double current_value(const Network& net, const Change& c) {
    switch (c.kind) {
        case Kind::JunctionDemand:
        case Kind::AddJunctionDemand: return net.junction_demand(c.id);
        case Kind::JunctionElevation: return net.junction_elevation(c.id);
        case Kind::PipeStatus: return net.pipe_status(c.id) == PipeStatus::Closed ? 1 : 0;
        case Kind::PipeDiameter: return net.pipe_diameter(c.id);
        case Kind::PipeLength: return net.pipe_length(c.id);
        case Kind::PipeRoughness: return net.pipe_roughness(c.id);
        case Kind::PipeMinorLoss: return net.pipe_minor_loss(c.id);
        case Kind::FixedGrade: return net.fixed_grade(c.id);
        case Kind::PrvSetting: return net.prv_setting(c.id);
        case Kind::TankLevel: return net.tank_level(c.id);
    }
    return 0;
}

// Writes plain values for both demand kinds; the adding is done by the caller, so an undo entry of
// either kind restores a demand as it was.
void set_value(Network& net, Kind kind, const std::string& id, double value) {
    switch (kind) {
        case Kind::JunctionDemand:
        case Kind::AddJunctionDemand: net.set_junction_demand(id, value); break;
        case Kind::JunctionElevation: net.set_junction_elevation(id, value); break;
        case Kind::PipeStatus:
            net.set_pipe_status(id, value != 0 ? PipeStatus::Closed : PipeStatus::Open);
            break;
        case Kind::PipeDiameter: net.set_pipe_diameter(id, value); break;
        case Kind::PipeLength: net.set_pipe_length(id, value); break;
        case Kind::PipeRoughness: net.set_pipe_roughness(id, value); break;
        case Kind::PipeMinorLoss: net.set_pipe_minor_loss(id, value); break;
        case Kind::FixedGrade: net.set_fixed_grade(id, value); break;
        case Kind::PrvSetting: net.set_prv_setting(id, value); break;
        case Kind::TankLevel: net.set_tank_level(id, value); break;
    }
}

}  // namespace

AppliedChanges::AppliedChanges(Network& net, const Scenario& scenario) : net_(net) {
    undo_.reserve(scenario.size());
    try {
        for (const Change& c : scenario) {
            const double old = current_value(net_, c);
            // With a demand of 10, adding 500 writes 510 and records 10.
            const double value = c.kind == Kind::AddJunctionDemand ? old + c.value : c.value;
            set_value(net_, c.kind, c.id, value);
            undo_.push_back({c.kind, c.id, old});
        }
    } catch (...) {
        // A change that names no element, or a value the network refuses:
        // what was applied is taken back before the error goes on.
        undo_all();
        // The destructor does not run for an object whose constructor throws, hence the explicit
        // undo before this.
        throw;
    }
}

AppliedChanges::~AppliedChanges() { undo_all(); }

void AppliedChanges::undo_all() {
    // Two additions of 500 to a demand of 10 record 10, then 510; only backwards does the last
    // write leave 10.
    for (auto c = undo_.rbegin(); c != undo_.rend(); ++c) {
        try {
            set_value(net_, c->kind, c->id, c->value);
        } catch (...) {
            // Values the network held a moment ago are taken back as they
            // were; nothing to do if it refuses one of its own.
        }
    }
    undo_.clear();
}

}  // namespace hydran::sweep
