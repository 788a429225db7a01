// The last words of a dying run: at a fatal signal (SIGINT, SIGTERM,
// SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGABRT) or std::terminate, the
// committed records of every attached output buffer are written out with
// write(2), and the signal is raised again so that the run ends as it
// would have without the handler.
#pragma once

#include <signal.h>

namespace hydran {

class UnitBuffer;

// Installs the handlers, once per process.
void install_last_words();

// The buffers the handlers write out. A buffer that finds no free place
// is simply not written out at a crash.
void register_buffer(UnitBuffer* buffer);
void unregister_buffer(UnitBuffer* buffer);

// Holds the handled signals back while a buffer's bytes go out, so that
// a handler never sees a write done but not yet counted (it would write
// those bytes a second time).
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t previous_;
};

}  // namespace hydran
