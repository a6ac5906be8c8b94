// The host's side of the module's signal handshake.
//
// Starts the module's process (lm_alg_main by default) as an OSE process of its own, as the
// loader does; exchanges the host interface for the algorithm's ZVAlgorithm face (signal 3);
// destroys the algorithm (signal 4); and at the end unwinds the process, which otherwise waits
// in receive forever. Call it from one thread (the harness thread), which becomes an OSE process
// of its own and is the sender the module replies to.
#pragma once

#include "FlashProgAPI.h"
#include "ZVAlgorithm.h"
#include "platform/ose/ose.h"

namespace host {

class Handshake {
public:
    using Entry = void (*)();

    // Starts lm_alg_main.
    Handshake();
    // Starts another entry (a test's module stand-in).
    explicit Handshake(Entry entry);
    // shutdown().
    ~Handshake();

    Handshake(const Handshake&) = delete;
    Handshake& operator=(const Handshake&) = delete;

    // Sends signal 3 with api and waits for the reply. Returns the algorithm's ZVAlgorithm face,
    // or NULL when the module went idle (or ended) without replying, as it does when it has no
    // algorithm object.
    ZVAlgorithm* connect(ProgAPI* api);

    // Sends signal 4 and waits for its reply; false when none came. The host must have finished
    // calling the algorithm.
    bool destroy();

    // destroy() unless it already ran after connect(), then unwinds the module's process and
    // waits for its thread. Idempotent.
    void shutdown();

    PROCESS modulePid() const { return pid_; }
    ZVAlgorithm* algorithm() const { return alg_; }

private:
    PROCESS pid_ = 0;
    ZVAlgorithm* alg_ = nullptr;
    bool connected_ = false;
    bool destroyed_ = false;
    bool running_ = false;
};

}  // namespace host
