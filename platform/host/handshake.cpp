#include "platform/host/handshake.h"

#include <thread>

#include "framework/lm_alg.h"
#include "platform/ose/ose_sim.h"

namespace host {

namespace {

// The loader starts the main process with the name, priority and stack of the module's
// configuration record.
constexpr const char* kMainName = "7B3E9A21";
constexpr unsigned kMainPriority = 20;
constexpr std::uint32_t kMainStack = 0x1000;

}  // namespace

Handshake::Handshake() : Handshake(&lm_alg_main) {}

Handshake::Handshake(Entry entry)
    : pid_(ose_sim::start(kMainName, entry, kMainPriority, kMainStack)), running_(true) {}

Handshake::~Handshake() { shutdown(); }

ZVAlgorithm* Handshake::connect(ProgAPI* api) {
    union SIGNAL* request = alloc(sizeof(AlgoHandshakeRequest), SIG_ALGO_HANDSHAKE);
    request->handshakeRequest.pProgAPI = api;
    send(&request, pid_);
    connected_ = true;

    static const SIGSELECT handshakeOnly[] = {1, SIG_ALGO_HANDSHAKE};
    union SIGNAL* reply = ose_sim::receiveWhileBusy(handshakeOnly, pid_);
    if (reply == nullptr) return nullptr;
    alg_ = reply->handshakeReply.pAlgorithm;
    free_buf(&reply);
    // The module logs its reply after sending it; let it reach its next receive first, so what
    // it wrote is complete before the first operation (on the programmer the host's calls come
    // long after).
    while (!ose_sim::idle(pid_)) std::this_thread::yield();
    return alg_;
}

bool Handshake::destroy() {
    union SIGNAL* request = alloc(sizeof(AlgoDestructSignal), SIG_ALGO_DESTRUCT);
    send(&request, pid_);
    destroyed_ = true;
    alg_ = nullptr;

    static const SIGSELECT destructOnly[] = {1, SIG_ALGO_DESTRUCT};
    union SIGNAL* reply = ose_sim::receiveWhileBusy(destructOnly, pid_);
    if (reply == nullptr) return false;
    free_buf(&reply);
    return true;
}

void Handshake::shutdown() {
    if (!running_) return;
    if (connected_ && !destroyed_ && !ose_sim::info(pid_).ended) destroy();
    ose_sim::unwind(pid_);
    running_ = false;
}

}  // namespace host
