#include "sweep/scenario_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace hydran::sweep {

int worker_count(const Options& options) {
    if (options.workers > 0) return options.workers;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

// What the workers share: the next scenario to take, how many are done,
// and the first failure that is not a scenario's own (out of memory in a
// copy, say), which ends the sweep.
struct Pool {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
    std::exception_ptr failure;
};

void work(const Network& net, SteadyStart start, std::size_t count, const ScenarioSolver& solve_one,
          std::vector<Row>& rows, Pool& pool) {
    try {
        // Each worker solves the network as it stands first, as a network
        // loaded alone does when it keeps its reference, so that the
        // solver's work starts every worker where it starts for one
        // scenario solved alone.
        auto fresh_copy = [&] {
            Network copy = net;
            if (start == SteadyStart::FromReference) copy.keep_reference();
            return copy;
        };
        Network copy = fresh_copy();
        for (std::size_t i; (i = pool.next.fetch_add(1)) < count;) {
            try {
                rows[i] = solve_one(copy, i, start);
            } catch (const std::exception& e) {
                rows[i].error = e.what();
                // The solve may have stopped between a change and its undo.
                copy = fresh_copy();
            }
            pool.done.fetch_add(1);
        }
    } catch (...) {
        std::lock_guard lock(pool.mutex);
        if (!pool.failure) pool.failure = std::current_exception();
        pool.next.store(count);
    }
    std::lock_guard lock(pool.mutex);
    if (--pool.running == 0) pool.finished.notify_all();
}

}  // namespace

std::vector<Row> run_scenarios(const Network& net, std::size_t count, const Options& options,
                               const ScenarioSolver& solve_one) {
    std::vector<Row> rows(count);
    if (count == 0) return rows;
    // Every scenario starts from the network's own solution, which the
    // workers' copies share: fast, and each row a function of its scenario
    // alone. A network that does not solve as it stands has no such start;
    // its scenarios then start as loaded, some may still solve.
    // Junctions a scenario cuts off are counted and left out, and the rest
    // of the network is solved.
    Network prepared = net;
    prepared.set_cut_off_left_out(true);
    SteadyStart start = SteadyStart::FromReference;
    try {
        prepared.keep_reference();
    } catch (const Error&) {
        start = SteadyStart::AsLoaded;
    }
    Pool pool;
    const int threads = static_cast<int>(std::min<std::size_t>(worker_count(options), count));
    pool.running = threads;
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] { work(prepared, start, count, solve_one, rows, pool); });
    std::exception_ptr stopped_by_progress;
    {
        std::unique_lock lock(pool.mutex);
        while (!pool.finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return pool.running == 0; })) {
            if (!options.progress || stopped_by_progress) continue;
            lock.unlock();
            try {
                options.progress(pool.done.load(), count);
            } catch (...) {
                // The caller gave up (an interrupt): no scenario is taken
                // any more, and the sweep ends with the caller's exception.
                stopped_by_progress = std::current_exception();
                pool.next.store(count);
            }
            lock.lock();
        }
    }
    workers.clear();
    if (stopped_by_progress) std::rethrow_exception(stopped_by_progress);
    if (pool.failure) std::rethrow_exception(pool.failure);
    if (options.progress) options.progress(count, count);
    return rows;
}

}  // namespace hydran::sweep
