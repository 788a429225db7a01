#include "records/last_words.h"

#include <atomic>
#include <exception>

#include "records/unit_buffer.h"

namespace hydran {

namespace {

constexpr int HANDLED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGABRT};

// A signal handler can reach nothing but globals: the live buffers are
// listed here, in places claimed and released without locks.
constexpr int PLACES = 64;
std::atomic<UnitBuffer*> live_buffers[PLACES];

std::terminate_handler previous_terminate = nullptr;

void write_out_all() noexcept {
    for (auto& place : live_buffers) {
        UnitBuffer* b = place.load(std::memory_order_acquire);
        if (b) b->write_out_committed();
    }
}

void on_fatal_signal(int signal_number) {
    write_out_all();
    // The handler was reset to the default on entry (SA_RESETHAND) and the
    // signal is not blocked (SA_NODEFER): raising it ends the process.
    ::raise(signal_number);
}

[[noreturn]] void on_terminate() {
    write_out_all();
    if (previous_terminate) previous_terminate();
    std::abort();
}

}  // namespace

void install_last_words() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        for (int s : HANDLED_SIGNALS) ::sigaction(s, &action, nullptr);
        previous_terminate = std::set_terminate(on_terminate);
        return true;
    }();
    (void)installed;
}

void register_buffer(UnitBuffer* buffer) {
    for (auto& place : live_buffers) {
        UnitBuffer* empty = nullptr;
        if (place.compare_exchange_strong(empty, buffer)) return;
    }
}

void unregister_buffer(UnitBuffer* buffer) {
    for (auto& place : live_buffers) {
        UnitBuffer* expected = buffer;
        if (place.compare_exchange_strong(expected, nullptr)) return;
    }
}

HeldSignals::HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : HANDLED_SIGNALS) sigaddset(&held, s);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

HeldSignals::~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace hydran
