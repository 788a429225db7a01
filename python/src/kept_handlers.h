// The interpreter's handlers of the fatal signals and its terminate
// handler, kept across a call into the library. The INP import reads its
// card images back through the program's own file units, which set the
// program's handlers (they write its buffered report out and end the
// process): without this, Ctrl-C would kill Python instead of raising
// KeyboardInterrupt after the first INP file was read.
#pragma once

#include <signal.h>

#include <exception>

namespace hydran::python {

class KeptHandlers {
public:
    KeptHandlers() {
        for (int k = 0; k < count; ++k) ::sigaction(signals[k], nullptr, &saved_[k]);
        terminate_ = std::get_terminate();
    }
    ~KeptHandlers() {
        for (int k = 0; k < count; ++k) ::sigaction(signals[k], &saved_[k], nullptr);
        std::set_terminate(terminate_);
    }
    KeptHandlers(const KeptHandlers&) = delete;
    KeptHandlers& operator=(const KeptHandlers&) = delete;

private:
    static constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
    static constexpr int count = sizeof signals / sizeof signals[0];
    struct sigaction saved_[count] = {};
    std::terminate_handler terminate_ = nullptr;
};

}  // namespace hydran::python
