// The pieces of the extension hydran._hydran, each defined in its own file
// and put together by module.cpp, and the network they share.
#pragma once

#include <pybind11/pybind11.h>

#include <mutex>
#include <utility>

#include "hydran/hydran.h"

namespace hydran::python {

// A network with a lock, so that Python threads sharing one network take
// turns while a run or a sweep (which let go of the GIL) is under way,
// instead of changing it under the solver's feet.
struct LockedNetwork {
    explicit LockedNetwork(Network n) : network(std::move(n)) {}
    LockedNetwork(const LockedNetwork& other) : network(other.locked_copy()) {}
    LockedNetwork(LockedNetwork&& other) noexcept : network(std::move(other.network)) {}

    Network locked_copy() const {
        std::lock_guard lock(mutex);
        return network;
    }

    Network network;
    mutable std::mutex mutex;
};

// Runs f on the network under its lock. The GIL is let go only while
// another thread holds the lock (a run in progress), so that the common,
// uncontended call costs no GIL round trip.
template <class F>
auto with_lock(const LockedNetwork& n, F&& f) {
    std::unique_lock lock(n.mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        pybind11::gil_scoped_release release;
        lock.lock();
    }
    return f(const_cast<Network&>(n.network));
}

// Runs f on the network under its lock with the GIL let go throughout: for
// the solutions and sweeps, which take long and touch no Python object
// (but for a sweep's progress, which takes the GIL back).
template <class F>
auto without_gil(const LockedNetwork& n, F&& f) {
    pybind11::gil_scoped_release release;
    std::lock_guard lock(n.mutex);
    return f(const_cast<Network&>(n.network));
}

// The class _hydran.Network over hydran::Network.
void bind_network(pybind11::module_& m);

// The sweeps of sweep/ over a _hydran.Network.
void bind_sweep(pybind11::module_& m);

// A run's results as a dict of NumPy arrays (one row per solution), with
// the notes and the report: results_binding.cpp says which keys.
pybind11::dict results_to_dict(const Results& results);
pybind11::dict steady_to_dict(const SteadySolution& solution);

}  // namespace hydran::python
