/*
 * Runs a flash algorithm module against a simulated programmer so that a test can call its
 * operations and look at the results. The constructor builds simulator, board and host in that
 * order, points the simulated OS clock at the simulator, and starts the module by handshake unless
 * the config says no. Operations end in call(), which times them in simulated time, turns
 * exceptions into results and keeps a history; paged jobs are first cut into windows. The clock
 * hooks and the algorithm factory are process-wide, so only one bench may be alive. The destructor
 * stops the module while host and simulator still exist.
 */
#include "tests/support/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <sstream>

#include "FlashAlg64.h"
#include "ZVAlgorithm.h"
#include "framework/lm_alg.h"
#include "platform/host/handshake.h"
#include "platform/ose/ose_sim.h"

namespace host {

namespace {
// Stands in for a result code when the operation gave none: no object to call, a wrong kind of
// algorithm, or an exception other than HostThrow. Being non-zero, it also ends a paged job.
constexpr std::uint32_t kNoResult = 0xFFFFFFFFu;

// The factory of the bench in use (one bench at a time: it owns the bus).
std::function<ZVAlgorithm*()> g_create;
// LmAlgRun gets the address of a plain function, which cannot carry captures, so the config's
// std::function is reached through g_create.
ZVAlgorithm* createFromBench() { return g_create ? g_create() : nullptr; }
void benchEntry() { LmAlgRun(&createFromBench); }

// The aligned-buffer bit is a flag on top of the kind; with it masked off, a kind compares equal
// whether or not the flag is set.
std::uint32_t kindOf(ZVAlgorithm* alg) {
    return static_cast<std::uint32_t>(alg->AlgoTypeGet()) & ~AlgorithmTypes::ALGO_TYPE_ALIGNEDBUF;
}
}  // namespace

// Without this operator a failed expectation would show an OpResult as a bare number, through its
// conversion to uint32. A normal result prints as "rc 0, 12 us".
std::ostream& operator<<(std::ostream& os, const OpResult& r) {
    os << "rc " << r.rc;
    if (r.threw) {
        // After an exception other than HostThrow, call() sets only threw and rc, so the code and
        // place printed here are those of a default HostThrow.
        os << " (thrown: code " << r.thrown.code << ", " << r.thrown.file << ":" << r.thrown.line;
        if (!r.thrown.msg.empty()) os << ", \"" << r.thrown.msg << "\"";
        os << ")";
    }
    return os << ", " << r.us << " us";
}

HarnessConfig HarnessConfig::fromRecord(const DEVPARMS& parms, const StdNandParamsPins& params) {
    HarnessConfig cfg;
    sim::DeviceConfig& d = cfg.sim.device;
    d.name = "record";
    d.dataWidth = parms.data_width;
    d.blocks = params.dev_blocks;
    d.pagesPerBlock = params.pages_per_block;
    // The record's main_bytes and spare_bytes go unscaled into word counts, so for a 16-bit device
    // they must already be counted in words.
    d.mainWords = params.main_bytes;
    d.spareWords = params.spare_bytes;
    // One die on the record's CE pin; the casts keep the low 8 bits of each ID.
    d.dies = {sim::DieConfig{params.pin_ce, static_cast<std::uint8_t>(parms.maker_id),
                             static_cast<std::uint8_t>(parms.device_id)}};
    d.aleStyle = params.ale_style;
    d.cmdFlags = parms.cmd_flags;
    d.ctrlFlags = parms.ctrl_flags;
    d.layoutFlags = parms.layout_flags;
    d.bbmarkPos = parms.bbmark_pos;
    // Filled by position: read, reset, program, erase. The first two counts come from the NAND
    // parameters, the last two from the general device record.
    cfg.polls = {params.read_timeout, params.reset_timeout, parms.prog_timeout,
                 parms.erase_timeout};
    return cfg;
}

// Collects the byte offset of each mark byte in a map and patches 0xFF over the pattern there.
// With 2112-byte pages, 64 pages a block and mark column 2048 on an 8-bit device, the mark in
// block 1, page 1 is at 135168 + 2112 + 2048 = 139328.
Image HarnessConfig::markSafePattern(std::uint32_t blocks, std::uint32_t seed) const {
    const sim::DeviceConfig& d = sim.device;
    const std::uint64_t pageBytes = d.pageBytes();
    const std::uint64_t blockBytes = pageBytes * d.pagesPerBlock;
    const std::uint32_t wordBytes = d.dataWidth / 8u;
    // markColumn() counts device words, the image counts bytes; a 16-bit device doubles the column
    // and has two mark bytes per page.
    const std::uint64_t column = std::uint64_t{d.markColumn()} * wordBytes;
    std::map<std::uint64_t, std::uint8_t> erased;
    for (std::uint32_t b = 0; b < blocks; ++b)
        for (std::uint32_t p : d.markPages())
            for (std::uint32_t k = 0; k < wordBytes; ++k)
                erased[b * blockBytes + p * pageBytes + column + k] = 0xFF;
    return Image::pattern(imageBytes(blocks), seed).patched(erased);
}

// Defined here so that the header needs only a forward declaration and tests do not pull in the
// handshake. The Harness destructor must stay in a file that sees this definition, as unique_ptr
// needs the complete type.
struct Harness::Module {
    explicit Module(Handshake::Entry entry) : handshake(entry) {}
    Handshake handshake;
};

Harness::Harness(HarnessConfig cfg) : cfg_(std::move(cfg)) {
    if (cfg_.image.size() == 0) cfg_.image = cfg_.host.image;  // either place will do
    // From here on both copies agree. When the test filled both, cfg.image wins.
    cfg_.host.image = cfg_.image;
    if (cfg_.echo) cfg_.host.echoEventLog = true;
    if (!cfg_.recordCePins)
        for (const sim::DieConfig& d : cfg_.sim.device.dies) cfg_.host.quietPins.insert(d.cePin);
    // Works from the config alone, so it can run before the simulator exists.
    checkPolls();
    prog_ = std::make_unique<sim::Programmer>(cfg_.sim);
    prog_->install();
    if (cfg_.traceCycles) prog_->trace().enable(true);
    // The board refers to the programmer and the host to the board, which fixes this order of
    // creation; the destructor goes the other way.
    board_ = std::make_unique<SimBoard>(*prog_, cfg_.image);
    host_ = std::make_unique<Host>(*board_, cfg_.host);
    sim::Programmer* prog = prog_.get();
    // The hooks hold the bare simulator pointer, so they must be cleared before prog_ is reset.
    // Waits made through the simulated OS move the simulator's clock forward instead of taking
    // real time.
    ose_sim::setClock([prog] { return prog->clock().us(); },
                      [prog](std::uint64_t us) { prog->clock().advanceUs(us); });
    // A fixed seed gives each bench the same random sequence, whatever an earlier one has drawn.
    rt::srand(1);
    // Old lines go before the module starts, so that anything it prints during the handshake is
    // kept.
    ose_sim::clearDebug();
    ose_sim::setDebugEcho(cfg_.echo);
    // Comes last because the module may use the host and the clock as soon as it runs.
    if (cfg_.handshake) start();
}

Harness::~Harness() {
    // Stopping comes first because it sets stopped_, without which expectClean() skips the leak
    // check. The checks in turn need prog_ and host_, so they run before the resets.
    stop();
    if (cfg_.checkAtEnd) expectClean();
    ose_sim::setClock({}, {});
    host_.reset();
    board_.reset();
    prog_.reset();
}

// Connects once; a further call returns the stored pointer without another handshake. The entry is
// chosen in the order moduleEntry, create, lm_alg_main, so a create function is ignored when
// moduleEntry is set.
ZVAlgorithm* Harness::start() {
    if (module_ != nullptr) return alg_;
    Handshake::Entry entry = &lm_alg_main;
    if (cfg_.moduleEntry != nullptr) {
        entry = cfg_.moduleEntry;
    } else if (cfg_.create) {
        // Must be set before connect(), during which the module builds its algorithm.
        g_create = cfg_.create;
        entry = &benchEntry;
    }
    module_ = std::make_unique<Module>(entry);
    alg_ = module_->handshake.connect(host_.get());
    return alg_;
}

// Does nothing when the module was never started or is already stopped, so a test may call it and
// the destructor can call it again.
void Harness::stop() {
    if (module_ == nullptr || stopped_) return;
    stopped_ = true;
    // When the module made no object there is nothing to destroy, but its process is still shut
    // down. The check is an EXPECT, so a missing reply does not skip the shutdown either.
    if (alg_ != nullptr) {
        EXPECT_TRUE(module_->handshake.destroy()) << "no reply to signal 4";
    }
    module_->handshake.shutdown();
    // Drops whatever the factory captured, so the next bench cannot build from it by accident.
    g_create = nullptr;
}

// Compares how many polls a modelled busy time takes with the number the record allows. At 500 ns
// a poll, a 3000 us erase takes 3000 * 1000 / 500 = 6000 polls, so a count of 3000 gives a
// warning. Warnings do not fail the test.
void Harness::checkPolls() {
    const sim::DeviceTiming& t = cfg_.sim.device.timing;
    // The lower limit of 1 keeps a poll time of 0 from causing a division by zero.
    const std::uint64_t poll = std::max<std::uint32_t>(1, cfg_.sim.timing.pollNs);
    struct Wait {
        const char* what;
        std::uint64_t us;
        std::uint32_t count;
    };
    for (const Wait& w : {Wait{"read", t.tR_us, cfg_.polls.read}, Wait{"reset", t.tRST_us, cfg_.polls.reset},
                          Wait{"program", t.tPROG_us, cfg_.polls.program},
                          Wait{"erase", t.tBERS_us, cfg_.polls.erase}}) {
        std::ostringstream m;
        if (w.count == 0) {
            // A zero count is reported whatever the busy time is, so it is tested before the
            // comparison.
            m << "device record: " << w.what << " poll count 0 (the poll is skipped and passes)";
        } else if (w.us * 1000u / poll > w.count) {
            m << "device timing: " << w.what << " busy " << w.us << " us needs "
              << w.us * 1000u / poll << " polls, the record allows " << w.count;
        } else {
            continue;
        }
        warnings_.push_back(m.str());
        std::fprintf(stderr, "harness warning: %s\n", warnings_.back().c_str());
    }
}

// The static_cast checks nothing at run time; only the kind the object reports decides whether the
// cast is made.
FlashAlg* Harness::flash() const {
    if (alg_ == nullptr) return nullptr;
    std::uint32_t k = kindOf(alg_);
    if (k == AlgorithmTypes::ALGO_FLASH || k == 3 || k == 4 || k == AlgorithmTypes::ALGO_FLASH64)
        return static_cast<FlashAlg*>(alg_);
    return nullptr;
}

AlgImagePaging* Harness::paging() const {
    if (alg_ == nullptr || kindOf(alg_) != AlgorithmTypes::ALGO_FLASH64) return nullptr;
    // Goes down through FlashAlg to FlashAlg64 and then converts up to the paging base. The
    // compiler adjusts the address on the way, which a direct reinterpret_cast between the two
    // faces would not do.
    return static_cast<FlashAlg64*>(static_cast<FlashAlg*>(alg_));
}

OpResult Harness::call(const char* name, const std::function<std::uint32_t()>& op,
                       std::uint32_t curOp) {
    OpResult r;
    if (alg_ == nullptr || stopped_) {
        // A call without a live algorithm fails the test and sets last_, but it is not added to
        // the history.
        ADD_FAILURE() << name << ": no algorithm object to call";
        r.rc = kNoResult;
        last_ = r;
        return r;
    }
    host_->beginOperation(curOp);
    std::uint64_t t0 = prog_->clock().ns();
    try {
        r.rc = op();
    } catch (const HostThrow& t) {
        // A HostThrow counts as an outcome, not as a test failure: its code becomes rc and the
        // test decides whether it was expected. The other two handlers fail the test at once.
        r.threw = true;
        r.rc = t.code;
        r.thrown = t;
    } catch (const sim::ProtocolError& e) {
        ADD_FAILURE() << name << ": " << e.what();
        r.threw = true;
        r.rc = kNoResult;
    } catch (const std::exception& e) {
        ADD_FAILURE() << name << ": ended by " << e.what();
        r.threw = true;
        r.rc = kNoResult;
    }
    // Taken after the handlers, so an operation that threw has its time too. Part microseconds are
    // dropped: 1999 ns gives 1.
    r.us = (prog_->clock().ns() - t0) / 1000u;
    last_ = r;
    history_.push_back(Call{name, r});
    return r;
}

OpResult Harness::initialize() {
    // The result is fixed at 0, so failure shows only as a throw. alg_ is used inside the lambda,
    // which call() runs only after its null check.
    return call("Initialize", [this] {
        alg_->Initialize();
        return 0u;
    });
}

OpResult Harness::powerUp() {
    return call("PowerUp", [this] {
        alg_->PowerUp();
        return 0u;
    });
}

OpResult Harness::powerDown() {
    return call("PowerDown", [this] {
        alg_->PowerDown();
        return 0u;
    });
}

// The kind is checked before call(), as the lambda needs the cast pointer. A refusal here
// therefore leaves last_ and the history as they were.
#define HARNESS_FLASH_OP(fn, expr)                                                  \
    OpResult Harness::fn() {                                                        \
        FlashAlg* f = flash();                                                      \
        if (f == nullptr) {                                                         \
            ADD_FAILURE() << #fn ": the algorithm is not a flash algorithm";        \
            return OpResult{kNoResult, false, {}, 0};                               \
        }                                                                           \
        return call(#fn, [f] { return static_cast<std::uint32_t>(expr); });         \
    }

// Success is 1 here, unlike the operations that return 0 for success.
HARNESS_FLASH_OP(idCheck, f->IDCheck() ? 1 : 0)
HARNESS_FLASH_OP(blankCheck, f->BlankCheck())
HARNESS_FLASH_OP(erase, f->Erase())
#undef HARNESS_FLASH_OP

std::uint32_t Harness::imageBlocks() const {
    std::uint64_t bb = blockBytes();
    // Rounds up, so a part block at the end counts: three blocks and one byte give 4. An empty
    // image gives 0.
    return static_cast<std::uint32_t>((cfg_.image.size() + bb - 1) / bb);
}

ImagePageInfo Harness::window(std::uint32_t startBlock, std::uint32_t numBlocks,
                              std::vector<std::uint8_t>& buf, bool forRead) const {
    std::uint64_t offset = std::uint64_t{startBlock} * blockBytes();
    std::size_t bytes = static_cast<std::size_t>(std::uint64_t{numBlocks} * blockBytes());
    // Filling with 0xFF first means that bytes nobody writes later look like erased flash. The
    // window keeps bare pointers into buf, so using buf for another window makes the earlier one
    // invalid.
    buf.assign(bytes, 0xFF);
    if (!forRead) cfg_.image.read(offset, buf.data(), bytes);
    ImagePageInfo ipi{};
    ipi.data_begin_p = buf.data();
    // Points at the last byte, not one past it: a 135168-byte window ends at begin + 135167. With
    // no bytes it equals the begin pointer, so it never lies before the buffer.
    ipi.data_end_p = buf.data() + (bytes == 0 ? 0 : bytes - 1);
    // The 64-bit offset is split into two words. Block 40000 of 135168 bytes starts at 5406720000,
    // which gives high word 1 and low word 1111752704.
    ipi.image_offset = static_cast<std::uint32_t>(offset);
    ipi.image_offset_hi = static_cast<std::uint32_t>(offset >> 32);
    ipi.start_blk = startBlock;
    ipi.num_blks = numBlocks;
    ipi.mode = cfg_.hyperFeedWindows ? IPI_MODE_HYPERFEED : 0;
    ipi.stream_pos_hi = 0xFFFFFFFFu;
    ipi.stream_pos_lo = 0xFFFFFFFFu;
    return ipi;
}

// kind: 0 program, 1 verify, 2 read.
OpResult Harness::paged(const char* name, int kind, std::uint32_t startBlock,
                        std::uint32_t numBlocks, std::uint32_t curOp) {
    AlgImagePaging* pg = paging();
    if (pg == nullptr) {
        ADD_FAILURE() << name << ": the algorithm has no image-paging face";
        return OpResult{kNoResult, false, {}, 0};
    }
    // With 64-block windows, 150 blocks from 0 run as 64, 64 and 22. A start at or past the image
    // end with numBlocks 0 runs no window and returns rc 0.
    std::uint32_t end = numBlocks == 0 ? imageBlocks() : startBlock + numBlocks;
    // A window size of 0 would never move the loop forward, so at least one block is taken.
    std::uint32_t step = std::max<std::uint32_t>(1, cfg_.windowBlocks);
    if (kind == 2) readBack_.clear();
    OpResult total;
    std::vector<std::uint8_t> buf;
    for (std::uint32_t b = startBlock; b < end; b += step) {
        std::uint32_t n = std::min(step, end - b);
        ImagePageInfo ipi = window(b, n, buf, kind == 2);
        OpResult r = call(name, [&] {
            int rc = kind == 0 ? pg->Program(ipi) : kind == 1 ? pg->Verify(ipi) : pg->Read(ipi);
            return static_cast<std::uint32_t>(rc);
        }, curOp);
        // Added before the result is looked at, so readBack() also holds the window in which a
        // read failed.
        if (kind == 2) readBack_.insert(readBack_.end(), buf.begin(), buf.end());
        // Time adds up over the windows; the code and the throw details are those of the last
        // window run.
        total.us += r.us;
        total.rc = r.rc;
        total.threw = r.threw;
        total.thrown = r.thrown;
        if (r.rc != 0 || r.threw) break;
    }
    // call() left the last window's result in last_; the total for the whole job replaces it.
    last_ = total;
    return total;
}

OpResult Harness::program(std::uint32_t startBlock, std::uint32_t numBlocks) {
    return paged("Program", 0, startBlock, numBlocks, cfg_.curOpProgram);
}

OpResult Harness::verify(std::uint32_t startBlock, std::uint32_t numBlocks) {
    return paged("Verify", 1, startBlock, numBlocks, cfg_.curOpVerify);
}

OpResult Harness::read(std::uint32_t startBlock, std::uint32_t numBlocks) {
    return paged("Read", 2, startBlock, numBlocks, 0);
}

// Sends the caller's window as it is, in a single call. The read variant leaves readBack() alone:
// its bytes are wherever the window points.
#define HARNESS_PAGED_OP(fn, method, curOp)                                          \
    OpResult Harness::fn(ImagePageInfo& ipi) {                                       \
        AlgImagePaging* pg = paging();                                               \
        if (pg == nullptr) {                                                         \
            ADD_FAILURE() << #fn ": the algorithm has no image-paging face";         \
            return OpResult{kNoResult, false, {}, 0};                                \
        }                                                                            \
        return call(#method, [&] { return static_cast<std::uint32_t>(pg->method(ipi)); }, curOp); \
    }

HARNESS_PAGED_OP(program, Program, cfg_.curOpProgram)
HARNESS_PAGED_OP(verify, Verify, cfg_.curOpVerify)
HARNESS_PAGED_OP(read, Read, 0)
#undef HARNESS_PAGED_OP

std::vector<std::uint8_t> Harness::page(unsigned dut, std::uint32_t block, std::uint32_t pg,
                                        unsigned dieIndex) const {
    std::vector<std::uint8_t> out(pageBytes());
    prog_->die(dut, dieIndex).readPage(block, pg, out.data());
    return out;
}

bool Harness::pageErased(unsigned dut, std::uint32_t block, std::uint32_t pg,
                         unsigned dieIndex) const {
    std::vector<std::uint8_t> p = page(dut, block, pg, dieIndex);
    // The page includes its spare bytes, so a page with nothing but a bad-block mark written
    // counts as not erased.
    return std::all_of(p.begin(), p.end(), [](std::uint8_t b) { return b == 0xFF; });
}

bool Harness::blockErased(unsigned dut, std::uint32_t block, unsigned dieIndex) const {
    for (std::uint32_t p = 0; p < cfg_.sim.device.pagesPerBlock; ++p)
        if (!pageErased(dut, block, p, dieIndex)) return false;
    return true;
}

std::vector<std::uint8_t> Harness::imagePage(std::uint32_t block, std::uint32_t pg) const {
    std::vector<std::uint8_t> out(pageBytes(), 0xFF);
    std::uint64_t offset = std::uint64_t{block} * blockBytes() + std::uint64_t{pg} * pageBytes();
    cfg_.image.read(offset, out.data(), out.size());
    return out;
}

std::vector<std::string> Harness::debugLines() const { return ose_sim::debugLines(); }

bool Harness::debugContains(const std::string& part) const {
    for (const auto& l : debugLines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

void Harness::expectClean() {
    EXPECT_TRUE(prog_->checker().clean()) << prog_->checker().summary();
    std::ostringstream errs;
    for (const auto& e : host_->errors()) errs << e << "\n";
    EXPECT_TRUE(host_->errors().empty()) << "host-side errors:\n" << errs.str();
    // While the algorithm lives it may rightly hold memory, so leaks count only after stop(). A
    // bench whose module was never started skips this check as well.
    if (stopped_ && cfg_.checkLeaks) {
        std::ostringstream leaks;
        for (const auto& a : host_->leaks())
            leaks << "Malloc call " << a.call << ": " << a.bytes << " bytes\n";
        EXPECT_TRUE(host_->leaks().empty()) << "blocks alive after the algorithm was destroyed:\n"
                                            << leaks.str();
    }
}

}  // namespace host
