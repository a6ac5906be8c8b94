// The test bench: a whole simulated programmer (controller, FPGA, four sockets, host) built for a
// device and a job, with the module started over the signal handshake and its operations called
// the way the programmer host calls them.
//
//   #include "tests/support/Harness.h"
//   host::HarnessConfig cfg;                        // reference device, 0xF116, four sockets
//   cfg.image = cfg.markSafePattern(8);             // 8 blocks of image, marks left 0xFF
//   cfg.setting("Bad block handling type", 1);      // scheme ID (1 = Skip Bad Blocks)
//   cfg.setting("Verify After Programming", 1);
//   cfg.sim.faults.factoryBadBlock(2, 5);           // DUT 2 (host socket 2), block 5
//   cfg.sim.faults.failProgram(sim::Loc{1, 0, 3, 7});
//   host::Harness h(cfg);                           // handshake done here
//   ASSERT_EQ(h.initialize(), 0u);
//   ASSERT_EQ(h.powerUp(), 0u);
//   EXPECT_EQ(h.program(), 0u);                      // whole image, one window per 64 blocks
//   EXPECT_EQ(h.failReports().size(), 1u);
//   EXPECT_EQ(h.page(0, 3, 0), h.imagePage(3, 0));   // DUT 0 holds the image
//
// Socket numbering: `dut` is the DUT index 0..3 (bit n of every mask); host socket = 4 - dut.
// The destructor destroys the algorithm (signal 4) and, when the config asks, fails the test on
// protocol violations, host-side errors and Malloc blocks still alive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DeviceRecords.h"
#include "ImagePageInfo.h"
#include "nand/stdnand_records.h"
#include "platform/host/Host.h"
#include "platform/host/SimBoard.h"
#include "platform/sim/sim.h"

class ZVAlgorithm;
class FlashAlg;
class AlgImagePaging;

namespace host {

struct HarnessConfig {
    sim::ProgrammerConfig sim;    // device, FPGA identity, present sockets, faults, strict checks
    HostConfig host;              // job sockets, settings, host refusals (image: see below)
    Image image;                  // the user image (host.image is used when this is empty)

    bool handshake = true;        // start the module in the constructor
    // The algorithm the module's process builds; empty = the module's own AlgoCreate (the
    // compiled-in device), e.g. a factory building the algorithm from the test's own records.
    std::function<ZVAlgorithm*()> create;
    void (*moduleEntry)() = nullptr;  // another process entry altogether; NULL = lm_alg_main
    // Busy-poll counts of the device record, to warn when a modelled busy time does not fit.
    struct PollCounts {
        std::uint32_t read = 500, reset = 500, program = 500, erase = 3000;
    } polls;
    bool traceCycles = false;     // sim cycle trace on from the start
    bool echo = false;            // copy debug lines and event-log lines to stderr
    bool recordCePins = false;    // keep the dies' CE PinSet calls in host().calls()
    bool checkAtEnd = true;       // destructor: EXPECT no protocol failures and no host errors
    bool checkLeaks = true;       // destructor: EXPECT no Malloc block alive after signal 4
    std::uint32_t windowBlocks = 64;  // blocks per ImagePageInfo window of program/verify/read
    bool hyperFeedWindows = false;    // windows carry mode 4 (the request may use Hyper-Feed)
    std::uint32_t curOpProgram = 3;   // CurOpPtrGet word during program()
    std::uint32_t curOpVerify = 10;   // CurOpPtrGet word during verify()

    // Chainable helpers.
    HarnessConfig& setting(const std::string& name, std::uint32_t value) {
        host.values[name] = value;
        return *this;
    }
    HarnessConfig& text(const std::string& name, const std::string& value) {
        host.strings[name] = value;
        return *this;
    }
    HarnessConfig& jobSockets(std::uint8_t dutMask) {
        host.jobSockets = dutMask;
        return *this;
    }
    // The device of a module device record (geometry, IDs, flags, CE pin, poll counts).
    static HarnessConfig fromRecord(const DEVPARMS& parms, const StdNandParamsPins& params);
    // A pattern image of n blocks whose factory-mark bytes (mark pages, mark column) are 0xFF,
    // so that a program job does not take its blocks for bad ones.
    Image markSafePattern(std::uint32_t blocks, std::uint32_t seed = 1) const;
    // Bytes of n blocks of the configured device (main + spare of every page).
    std::uint64_t imageBytes(std::uint32_t blocks) const {
        return std::uint64_t{blocks} * sim.device.pagesPerBlock * sim.device.pageBytes();
    }
};

// The result of one host-to-module call.
struct OpResult {
    std::uint32_t rc = 0;     // the operation's result; the throw code when it threw
    bool threw = false;       // ended by ExceptionThrow (caught at the call boundary)
    HostThrow thrown;
    std::uint64_t us = 0;     // modelled duration
    operator std::uint32_t() const { return rc; }
};
std::ostream& operator<<(std::ostream& os, const OpResult& r);

class Harness {
public:
    explicit Harness(HarnessConfig cfg = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // ---- module lifecycle ----
    // Starts the module's process and runs the handshake (done by the constructor when
    // cfg.handshake); the algorithm object, NULL when the module made none.
    ZVAlgorithm* start();
    // Signal 4: the module destroys its algorithm. Later operation calls are errors.
    void stop();
    ZVAlgorithm* algorithm() const { return alg_; }
    FlashAlg* flash() const;            // the ZVAlgorithm face as FlashAlg (kinds >= 2)
    AlgImagePaging* paging() const;     // the image-paging face (kind 5), else NULL

    // ---- operations (gang mode restored, CurOp word set, throws caught, time measured) ----
    OpResult initialize();
    OpResult powerUp();
    OpResult powerDown();
    OpResult idCheck();                 // rc = the truth value
    OpResult blankCheck();
    OpResult erase();
    // Paging-face requests over image blocks [startBlock, startBlock + numBlocks), one window
    // per cfg.windowBlocks; stops at the first non-zero result. numBlocks 0 = to the image end.
    OpResult program(std::uint32_t startBlock = 0, std::uint32_t numBlocks = 0);
    OpResult verify(std::uint32_t startBlock = 0, std::uint32_t numBlocks = 0);
    // Read into readBack() (the window bytes the module filled), same windows.
    OpResult read(std::uint32_t startBlock = 0, std::uint32_t numBlocks = 0);
    // One paging request with a window the test made.
    OpResult program(ImagePageInfo& ipi);
    OpResult verify(ImagePageInfo& ipi);
    OpResult read(ImagePageInfo& ipi);
    // Any call at the operation boundary: name for messages, curOp for CurOpPtrGet.
    OpResult call(const char* name, const std::function<std::uint32_t()>& op,
                  std::uint32_t curOp = 0);

    // A window over image blocks [startBlock, startBlock + numBlocks): buf receives the image
    // bytes (for read windows: 0xFF) and stays owned by the caller.
    ImagePageInfo window(std::uint32_t startBlock, std::uint32_t numBlocks,
                         std::vector<std::uint8_t>& buf, bool forRead = false) const;

    // ---- parts ----
    const HarnessConfig& config() const { return cfg_; }
    sim::Programmer& sim() { return *prog_; }
    Host& host() { return *host_; }
    sim::NandDie& die(unsigned dut, unsigned die = 0) { return prog_->die(dut, die); }

    // ---- device contents (no bus, no time) ----
    std::uint32_t pageBytes() const { return cfg_.sim.device.pageBytes(); }
    std::uint32_t blockBytes() const { return pageBytes() * cfg_.sim.device.pagesPerBlock; }
    std::vector<std::uint8_t> page(unsigned dut, std::uint32_t block, std::uint32_t page,
                                   unsigned die = 0) const;
    bool pageErased(unsigned dut, std::uint32_t block, std::uint32_t page, unsigned die = 0) const;
    bool blockErased(unsigned dut, std::uint32_t block, unsigned die = 0) const;
    // The image bytes of logical page (block, page).
    std::vector<std::uint8_t> imagePage(std::uint32_t block, std::uint32_t page) const;
    // Bytes the last read() brought back, from image offset startBlock * blockBytes().
    const std::vector<std::uint8_t>& readBack() const { return readBack_; }

    // ---- observation ----
    const std::vector<std::string>& eventLog() const { return host_->eventLog(); }
    bool eventLogContains(const std::string& part) const { return host_->eventLogContains(part); }
    const std::vector<FailReport>& failReports() const { return host_->failReports(); }
    // Debug output lines (dbgprintf / dbgwrite) since the bench was built (it clears them).
    std::vector<std::string> debugLines() const;
    bool debugContains(const std::string& part) const;
    sim::Trace& trace() { return prog_->trace(); }
    const std::vector<sim::Violation>& violations() { return prog_->checker().violations(); }
    std::uint64_t nowUs() const { return prog_->clock().us(); }
    const OpResult& last() const { return last_; }
    // Every operation call so far: its name and result (windows of a paged request one each).
    struct Call {
        std::string name;
        OpResult result;
    };
    const std::vector<Call>& history() const { return history_; }
    // Set-up warnings (busy times that do not fit the record's poll counts, zero counts).
    const std::vector<std::string>& warnings() const { return warnings_; }

    // EXPECTs: no protocol failure, no host-side error (and no leak after stop()).
    void expectClean();

private:
    OpResult paged(const char* name, int kind, std::uint32_t startBlock, std::uint32_t numBlocks,
                   std::uint32_t curOp);
    std::uint32_t imageBlocks() const;
    void checkPolls();

    HarnessConfig cfg_;
    std::unique_ptr<sim::Programmer> prog_;
    std::unique_ptr<SimBoard> board_;
    std::unique_ptr<Host> host_;
    struct Module;
    std::unique_ptr<Module> module_;
    ZVAlgorithm* alg_ = nullptr;
    bool stopped_ = false;
    std::vector<std::uint8_t> readBack_;
    std::vector<std::string> warnings_;
    std::vector<Call> history_;
    OpResult last_;
};

}  // namespace host
