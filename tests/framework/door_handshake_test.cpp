// The module's door seen from the host: the signal-3 exchange, the destroy signal and the signals
// the module does not know, with the host side of platform/host/handshake.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlashAlg64.h"
#include "framework/lm_alg.h"
#include "platform/host/handshake.h"
#include "platform/ose/ose_sim.h"
#include "tests/framework/door_fake_api.h"

namespace {

int g_destroyed = 0;

// An algorithm of the 64-bit framework whose ZVAlgorithm face is not at the object's start.
class DoorAlg final : public FlashAlg64 {
public:
    DoorAlg() : FlashAlg64(nullptr, nullptr, nullptr, nullptr, nullptr) {}
    ~DoorAlg() override { ++g_destroyed; }
};

ZVAlgorithm* g_created = nullptr;
ZVAlgorithm* createGiven() { return g_created; }
void moduleWithGiven() { LmAlgRun(&createGiven); }

const std::string kReceived = "LmAlgInit():  Received ptr to ProgAPI\n";
const std::string kSent = "LmAlgInit():  Sent ptr to ZVAlgorithm.\n";
const std::string kUnknown = "LmAlgInit(): Received unknown signal\n";
const std::string kNoAlgorithm = "LmAlgInit():  Unable to create algorithm.\n";

void sendPlain(SIGSELECT signo, PROCESS to) {
    union SIGNAL* s = alloc(sizeof(AlgoDestructSignal), signo);
    send(&s, to);
}

class Door : public ::testing::Test {
protected:
    void SetUp() override {
        g_destroyed = 0;
        g_created = nullptr;
        liveBefore_ = ose_sim::liveSignals();
        ose_sim::clearDebug();
    }
    void TearDown() override {
        EXPECT_EQ(ose_sim::liveSignals(), liveBefore_) << "every signal buffer was freed";
    }

    door_test::PhapiRegistrationGuard phapi_;
    door_test::FakeApi api_;
    std::size_t liveBefore_ = 0;
};

TEST_F(Door, ReplyGoesToTheSenderOfSignalThreeWithTheZVAlgorithmFace) {
    DoorAlg* alg = new DoorAlg;
    g_created = alg;
    host::Handshake hs(&moduleWithGiven);
    ose_sim::clearDebug();

    // Another process asks; the reply must reach it and not the test thread.
    struct Seen {
        ZVAlgorithm* face = nullptr;
        PROCESS from = 0;
        OSBUFSIZE size = 0;
    } seen;
    const PROCESS module = hs.modulePid();
    ProgAPI* api = &api_;
    const PROCESS requester = ose_sim::start("requester", [&seen, module, api] {
        union SIGNAL* req = alloc(sizeof(AlgoHandshakeRequest), SIG_ALGO_HANDSHAKE);
        req->handshakeRequest.pProgAPI = api;
        send(&req, module);
        static const SIGSELECT only3[] = {1, SIG_ALGO_HANDSHAKE};
        union SIGNAL* rep = receive(only3);
        seen.face = rep->handshakeReply.pAlgorithm;
        seen.from = sender(&rep);
        seen.size = ose_sim::sigsize(&rep);
        free_buf(&rep);
    });
    ose_sim::join(requester);

    EXPECT_EQ(seen.face, static_cast<ZVAlgorithm*>(alg));
    EXPECT_NE(static_cast<void*>(seen.face), static_cast<void*>(alg)) << "a face, not the object";
    EXPECT_EQ(seen.from, module);
    EXPECT_EQ(seen.size, sizeof(AlgoHandshakeReply));
    if (sizeof(void*) == 4) {
        EXPECT_EQ(seen.size, 8u) << "two 32-bit words on the target";
    }
    EXPECT_EQ(ose_sim::queued(current_process()), 0u);
    EXPECT_EQ(alg->m_pProgAPI, &api_);
    EXPECT_EQ(alg->m_flashapi_p, &api_);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &api_) << "a FlashProgAPI is registered with LM_Phapi";

    EXPECT_TRUE(hs.destroy());
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(ose_sim::debugLines(), (std::vector<std::string>{kReceived, kSent}));
}

TEST_F(Door, SignalsBeforeTheHandshakeWaitAndAreLoggedAsUnknownAfterIt) {
    g_created = new DoorAlg;
    host::Handshake hs(&moduleWithGiven);
    sendPlain(7, hs.modulePid());
    sendPlain(9, hs.modulePid());
    ose_sim::clearDebug();

    EXPECT_EQ(hs.connect(&api_), g_created);
    EXPECT_TRUE(hs.destroy());  // queued after 7 and 9, so both are handled by now
    EXPECT_EQ(ose_sim::debugLines(), (std::vector<std::string>{kReceived, kSent, kUnknown, kUnknown}));
}

TEST_F(Door, TwoDestroySignalsDestroyOnceAndReplyToEachSender) {
    g_created = new DoorAlg;
    host::Handshake hs(&moduleWithGiven);
    ASSERT_NE(hs.connect(&api_), nullptr);

    const PROCESS module = hs.modulePid();
    PROCESS firstReplyFrom = 0;
    const PROCESS other = ose_sim::start("other", [&firstReplyFrom, module] {
        sendPlain(SIG_ALGO_DESTRUCT, module);
        static const SIGSELECT only4[] = {1, SIG_ALGO_DESTRUCT};
        union SIGNAL* rep = receive(only4);
        EXPECT_EQ(ose_sim::sigsize(&rep), sizeof(AlgoDestructSignal));
        firstReplyFrom = sender(&rep);
        free_buf(&rep);
    });
    ose_sim::join(other);
    EXPECT_EQ(firstReplyFrom, module);
    EXPECT_EQ(g_destroyed, 1);

    EXPECT_TRUE(hs.destroy());
    EXPECT_EQ(g_destroyed, 1) << "the second signal 4 only replies";
    EXPECT_EQ(ose_sim::queued(current_process()), 0u);
}

TEST_F(Door, WithoutAnAlgorithmTheHandshakeIsSkipped) {
    g_created = nullptr;
    host::Handshake hs(&moduleWithGiven);
    EXPECT_EQ(hs.connect(&api_), nullptr) << "signal 3 gets no reply";
    EXPECT_TRUE(hs.destroy()) << "signal 4 is answered all the same";
    EXPECT_EQ(ose_sim::debugLines(), (std::vector<std::string>{kNoAlgorithm, kUnknown}));
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
}

TEST_F(Door, NullHostPointerIsStoredButNotRegistered) {
    DoorAlg* alg = new DoorAlg;
    g_created = alg;
    LM_Phapi::m_flashapi_p = nullptr;
    host::Handshake hs(&moduleWithGiven);
    EXPECT_EQ(hs.connect(nullptr), static_cast<ZVAlgorithm*>(alg));
    EXPECT_EQ(alg->m_pProgAPI, nullptr);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
    EXPECT_TRUE(hs.destroy());
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(Door, ShutdownEndsTheModuleProcessWithOrWithoutAHandshake) {
    PROCESS idleModule = 0;
    {
        host::Handshake hs(&moduleWithGiven);
        idleModule = hs.modulePid();
        EXPECT_EQ(ose_sim::info(idleModule).name, "7B3E9A21");
        EXPECT_EQ(ose_sim::info(idleModule).priority, 20u);
        EXPECT_EQ(ose_sim::info(idleModule).stackSize, 0x1000u);
    }
    EXPECT_TRUE(ose_sim::info(idleModule).ended);

    g_created = new DoorAlg;
    host::Handshake hs(&moduleWithGiven);
    ASSERT_NE(hs.connect(&api_), nullptr);
    hs.shutdown();  // destroys the algorithm first
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_TRUE(ose_sim::info(hs.modulePid()).ended);
    hs.shutdown();
    EXPECT_EQ(g_destroyed, 1);
}

}  // namespace
