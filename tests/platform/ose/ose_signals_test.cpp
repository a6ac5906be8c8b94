// Signals of the OSE stand-in: selection lists, FIFO order, senders, buffer ownership and misuse.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ose/ose.h"
#include "platform/ose/ose_sim.h"

union SIGNAL {
    SIGSELECT sigNo;
    struct {
        SIGSELECT sigNo;
        std::uint32_t value;
    } tagged;
};

namespace {

struct MisuseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Misuse throws in these tests, so that each case can assert that it was caught.
class OseSignals : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = ose_sim::setMisuseHandler([](const std::string& what) { throw MisuseError(what); });
    }
    void TearDown() override { ose_sim::setMisuseHandler(previous_); }

    static void sendTagged(SIGSELECT signo, std::uint32_t value, PROCESS to) {
        union SIGNAL* s = alloc(sizeof(s->tagged), signo);
        s->tagged.value = value;
        send(&s, to);
        EXPECT_EQ(s, nullptr) << "send hands the buffer over";
    }

    ose_sim::MisuseHandler previous_;
};

TEST_F(OseSignals, SelectionListTakesFirstSelectedAndKeepsTheRestInOrder) {
    const PROCESS me = current_process();
    const std::size_t liveBefore = ose_sim::liveSignals();
    sendTagged(5, 1, me);
    sendTagged(3, 2, me);
    sendTagged(7, 3, me);
    sendTagged(5, 4, me);

    static const SIGSELECT onlyThree[] = {1, 3};
    static const SIGSELECT sevenOrFive[] = {2, 7, 5};
    static const SIGSELECT any[] = {0};
    struct Step {
        const SIGSELECT* sel;
        SIGSELECT signo;
        std::uint32_t value;
    };
    const Step steps[] = {{onlyThree, 3, 2}, {sevenOrFive, 5, 1}, {any, 7, 3}, {any, 5, 4}};
    for (const Step& step : steps) {
        union SIGNAL* s = receive(step.sel);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->sigNo, step.signo);
        EXPECT_EQ(s->tagged.value, step.value);
        EXPECT_EQ(sender(&s), me);
        free_buf(&s);
        EXPECT_EQ(s, nullptr);
    }
    EXPECT_EQ(ose_sim::queued(me), 0u);
    EXPECT_EQ(ose_sim::liveSignals(), liveBefore);
}

TEST_F(OseSignals, ReplyGoesToTheSenderOfEachRequest) {
    // An echo process answers every signal with signo + 100 to its sender.
    const PROCESS echo = ose_sim::start("echo", [] {
        static const SIGSELECT any[] = {0};
        for (;;) {
            union SIGNAL* req = receive(any);
            union SIGNAL* rep = alloc(sizeof(rep->tagged), req->sigNo + 100);
            rep->tagged.value = current_process();
            send(&rep, sender(&req));
            free_buf(&req);
        }
    });
    EXPECT_TRUE(ose_sim::info(echo).started);
    EXPECT_EQ(ose_sim::info(echo).name, "echo");

    // A second requester on its own thread gets its own answer.
    std::atomic<SIGSELECT> otherGot{0};
    const PROCESS other = ose_sim::start("other", [&otherGot, echo] {
        sendTagged(9, 0, echo);
        static const SIGSELECT want[] = {1, 109};
        union SIGNAL* rep = receive(want);
        otherGot = rep->sigNo;
        free_buf(&rep);
    });
    sendTagged(4, 0, echo);
    static const SIGSELECT want[] = {1, 104};
    union SIGNAL* rep = receive(want);
    EXPECT_EQ(rep->sigNo, 104u);
    EXPECT_EQ(sender(&rep), echo);
    EXPECT_EQ(rep->tagged.value, echo) << "current_process inside the echo process";
    free_buf(&rep);

    ose_sim::join(other);
    EXPECT_EQ(otherGot.load(), 109u);
    ose_sim::unwind(echo);
    EXPECT_TRUE(ose_sim::info(echo).ended);
}

TEST_F(OseSignals, AllocWritesSignalNumberAndKeepsTheSize) {
    union SIGNAL* s = alloc(1, 42);  // word 0 fits whatever size was asked
    EXPECT_EQ(s->sigNo, 42u);
    EXPECT_EQ(ose_sim::sigsize(&s), 1u);
    free_buf(&s);
    union SIGNAL* big = alloc(4096, 7);
    EXPECT_EQ(ose_sim::sigsize(&big), 4096u);
    std::memset(reinterpret_cast<unsigned char*>(big) + 4, 0xA5, 4092);  // whole buffer usable
    free_buf(&big);
}

TEST_F(OseSignals, MisuseIsReportedAndDoesNothing) {
    const PROCESS me = current_process();
    const PROCESS sink = ose_sim::start("sink", [] {
        static const SIGSELECT none[] = {1, 999};
        receive(none);  // keeps whatever arrives queued
    });

    struct Case {
        const char* name;
        void (*run)(PROCESS me, PROCESS sink);
    };
    const Case cases[] = {
        {"free twice through a copy",
         [](PROCESS, PROCESS) {
             union SIGNAL* s = alloc(8, 1);
             union SIGNAL* copy = s;
             free_buf(&s);
             free_buf(&copy);
         }},
        {"free after send",
         [](PROCESS, PROCESS to) {
             union SIGNAL* s = alloc(8, 1);
             union SIGNAL* copy = s;
             send(&s, to);
             free_buf(&copy);
         }},
        {"send after send",
         [](PROCESS me, PROCESS to) {
             union SIGNAL* s = alloc(8, 1);
             union SIGNAL* copy = s;
             send(&s, to);
             send(&copy, me);
         }},
        {"free of a null pointer",
         [](PROCESS, PROCESS) {
             union SIGNAL* s = nullptr;
             free_buf(&s);
         }},
        {"free of memory that is no signal",
         [](PROCESS, PROCESS) {
             std::uint32_t word = 3;
             union SIGNAL* s = reinterpret_cast<union SIGNAL*>(&word);
             free_buf(&s);
         }},
        {"send to an unknown process",
         [](PROCESS, PROCESS) {
             union SIGNAL* s = alloc(8, 1);
             try {
                 send(&s, 0xDEAD);
             } catch (...) {
                 EXPECT_NE(s, nullptr) << "the caller keeps a buffer that was not sent";
                 free_buf(&s);
                 throw;
             }
         }},
        {"stop of an adopted thread", [](PROCESS me, PROCESS) { stop(me); }},
    };
    for (const Case& c : cases) {
        const std::size_t live = ose_sim::liveSignals();
        const std::size_t queuedAtSink = ose_sim::queued(sink);
        EXPECT_THROW(c.run(me, sink), MisuseError) << c.name;
        // Only a buffer that really was sent is still alive (queued at the sink).
        EXPECT_EQ(ose_sim::liveSignals() - live, ose_sim::queued(sink) - queuedAtSink) << c.name;
    }

    // The sink's queued buffers go with it.
    const std::size_t live = ose_sim::liveSignals();
    const std::size_t atSink = ose_sim::queued(sink);
    ose_sim::unwind(sink);
    EXPECT_EQ(live - ose_sim::liveSignals(), atSink);
}

TEST_F(OseSignals, SendToAnEndedProcessFreesTheBuffer) {
    const PROCESS shortLived = ose_sim::start("short", [] {});
    ose_sim::join(shortLived);
    const std::size_t live = ose_sim::liveSignals();
    union SIGNAL* s = alloc(8, 1);
    send(&s, shortLived);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(ose_sim::liveSignals(), live);
}

TEST_F(OseSignals, StopEndsTheCallingProcessAtOnce) {
    std::atomic<bool> afterStop{false};
    const PROCESS p = ose_sim::start("stopper", [&afterStop] {
        stop(current_process());
        afterStop = true;
    });
    ose_sim::join(p);
    EXPECT_TRUE(ose_sim::info(p).ended);
    EXPECT_FALSE(afterStop.load());
}

TEST_F(OseSignals, StopOfAnotherProcessEndsItsBlockedReceive) {
    const PROCESS waiter = ose_sim::start("waiter", [] {
        static const SIGSELECT any[] = {0};
        receive(any);
    });
    stop(waiter);
    ose_sim::join(waiter);
    EXPECT_TRUE(ose_sim::info(waiter).ended);
}

TEST_F(OseSignals, ReceiveWhileBusyGivesUpOnAnIdlePeer) {
    const PROCESS me = current_process();
    // The peer answers signal 1 only; it takes signal 2 off its queue and never answers.
    const PROCESS peer = ose_sim::start("peer", [] {
        static const SIGSELECT any[] = {0};
        for (;;) {
            union SIGNAL* req = receive(any);
            if (req->sigNo == 1) {
                union SIGNAL* rep = alloc(4, 11);
                send(&rep, sender(&req));
            }
            free_buf(&req);
        }
    });
    static const SIGSELECT want[] = {1, 11};

    sendTagged(1, 0, peer);
    union SIGNAL* rep = ose_sim::receiveWhileBusy(want, peer);
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->sigNo, 11u);
    free_buf(&rep);

    sendTagged(2, 0, peer);
    EXPECT_EQ(ose_sim::receiveWhileBusy(want, peer), nullptr);
    EXPECT_TRUE(ose_sim::idle(peer));

    // An unselected signal waiting in the peer's queue does not make it busy.
    const PROCESS picky = ose_sim::start("picky", [] {
        static const SIGSELECT only3[] = {1, 3};
        receive(only3);
    });
    sendTagged(5, 0, picky);
    EXPECT_EQ(ose_sim::receiveWhileBusy(want, picky), nullptr);
    EXPECT_EQ(ose_sim::queued(picky), 1u);
    EXPECT_EQ(ose_sim::queued(me), 0u);

    ose_sim::unwind(peer);
    ose_sim::unwind(picky);
    EXPECT_EQ(ose_sim::receiveWhileBusy(want, peer), nullptr) << "an ended peer never answers";
}

}  // namespace
