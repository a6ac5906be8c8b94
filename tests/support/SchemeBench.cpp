/*
 * Gives tests two ways to exercise a bad-block scheme on a small made-up NAND device. SchemeBench
 * runs whole jobs through a Harness and a StdNand algorithm, then tells from the first page of a
 * physical block which image block it holds. SchemeUnit builds only the scheme object and calls
 * its methods directly, with the harness supplying just the host and the simulated device. Both
 * derive their device records from one Geometry and reset the module-wide state before and after
 * use. As that state is shared, a lease lets only one of them live at a time.
 */
#include "tests/support/SchemeBench.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "framework/LM_Phapi.h"
#include "framework/ScratchHeap.h"
#include "nand/stdnand.h"

namespace bench {

namespace {

// The bench device's mark: spare word Geometry::markWord (bbmark_pos bit 15 with the offset).
constexpr std::uint32_t kMarkPos = 0x8000;

// A freshly loaded module: wrapper state, scratch heap and the algorithm's module-wide state.
void FreshModule() {
    // Only overwrites the module's globals and frees nothing, so objects that those pointers refer
    // to must already be gone or be deleted by their owner.
    theLM_Phapi = LM_Phapi();
    LM_Phapi::m_initialized = false;
    LM_Phapi::m_flashapi_p = nullptr;
    LM_Phapi::m_BBMgr_p = nullptr;
    pQXCurPtrNum = 0;
    StdNand::ResetModuleStateForTests();
}


host::HarnessConfig BaseConfig(const DEVPARMS& parms, const StdNandParamsPins& params,
                               const SocketLists& bad, const host::Image& image,
                               const std::map<std::string, std::uint32_t>& settings,
                               std::uint8_t jobSockets, const std::vector<host::FailRule>& rules) {
    host::HarnessConfig cfg = host::HarnessConfig::fromRecord(parms, params);
    // One list per DUT. Missing lists mean no bad blocks there, and lists beyond the fourth are
    // ignored.
    for (unsigned dut = 0; dut < 4 && dut < bad.size(); ++dut)
        for (std::uint32_t b : bad[dut]) cfg.sim.faults.factoryBadBlock(dut, b);
    cfg.image = image;
    for (const auto& [name, value] : settings) cfg.setting(name, value);
    cfg.jobSockets(jobSockets);
    cfg.host.failRules = rules;
    return cfg;
}

// Copies by range, so zero bytes inside a page stay part of the key.
std::string Key(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// The caller provides room for four pins and two sectors. Both records are reset before they are
// filled, so uninitialised ones may be passed in.
void FillRecords(const Geometry& g, DEVPARMS& p, DEVPINS* pins, DEVSECTORS* sects,
                 StdNandParamsPins& a) {
    p = DEVPARMS{};
    p.host_param0 = 1;
    p.adapter_num = 4130;
    p.maker_id = 0xAD;
    p.device_id = 0xAC;
    p.data_width = g.busWidth;
    p.dev_size = g.blocks * g.blockBytes();
    p.num_sectors = g.blocks;
    p.num_pins = 4;
    p.supply1_level = 180;
    p.supply2_level = 800;
    p.supply3_level = 175;
    p.erase_timeout = 3000;
    p.prog_timeout = 500;
    // The offset shares the word with the flag bit: mark word 5 gives 0x8005.
    p.bbmark_pos = kMarkPos | g.markWord;
    p.cmd_flags = 1;
    p.ctrl_flags = 4;
    p.layout_flags = 0x2040;  // marks in pages 0 and 1
    pins[0] = {PIN_CE, PIN_KIND_CONTROL};
    pins[1] = {PIN_VCC, PIN_KIND_SUPPLY};
    pins[2] = {PIN_VSS, PIN_KIND_GROUND};
    pins[3] = {static_cast<PIN_NAME_E>(32), PIN_KIND_DATA};
    // Counts device words, not bytes: with 64 pages of 2048 + 64 words, a block has 135168.
    const std::uint32_t blockWords = g.pagesPerBlock * (g.mainBytes + g.spareBytes);
    // The two entries are the first and the last block, as ranges that include their end. For 1024
    // blocks of 135168 words they are 0 to 135167 and 138276864 to 138412031.
    sects[0] = {0, blockWords - 1u};
    sects[1] = {(g.blocks - 1u) * blockWords, g.blocks * blockWords - 1u};

    a = StdNandParamsPins{};
    a.dev_blocks = g.blocks;
    a.num_image_blocks = g.imageBlocks;
    a.pages_per_block = g.pagesPerBlock;
    a.max_bad_blocks = g.maxBad;
    a.main_bytes = g.mainBytes;
    a.spare_bytes = g.spareBytes;
    a.ale_style = 5;
    a.read_timeout = 500;
    a.reset_timeout = 500;
    a.pin_we = static_cast<PIN_NAME_E>(10);
    a.pin_oe = PIN_A27;
    a.pin_ale = PIN_A28;
    a.pin_cle = PIN_A29;
    a.pin_ce = PIN_CE;
    a.pin_se = static_cast<PIN_NAME_E>(0);
    a.bb_setting_name = nullptr;
}

// Every device block is also an image block, which leaves no reserve; a test that needs one must
// lower imageBlocks. Fields not set here keep their Geometry defaults.
Geometry LargePage(std::uint32_t blocks) {
    Geometry g;
    g.blocks = blocks;
    g.imageBlocks = blocks;
    g.mainBytes = 2048;
    g.spareBytes = 64;
    g.maxBad = 20;
    return g;
}

// Takes the first n blocks from the start block on that are not in the bad list: bad {2, 3}, n 4,
// from 1 gives 1, 4, 5, 6. It does not know the device size, so the caller must choose n and from
// such that the result stays inside it.
std::vector<std::uint32_t> GoodBlocks(const BlockList& bad, std::uint32_t n, std::uint32_t from) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t b = from; out.size() < n; ++b)
        if (std::find(bad.begin(), bad.end(), b) == bad.end()) out.push_back(b);
    return out;
}

// Uses the same coding as contents(), so the two can be compared directly. Five blocks with bad
// {1} and placed {0, 2, 3} give 0, kOther, 1, 2, kErased. Block numbers must be below the block
// count, as the indexing is not checked.
std::vector<int> ExpectedContents(std::uint32_t blocks, const BlockList& bad,
                                  const std::vector<std::uint32_t>& placed) {
    std::vector<int> out(blocks, kErased);
    for (std::size_t k = 0; k < placed.size(); ++k) out[placed[k]] = static_cast<int>(k);
    // Written last, so a block that is both placed and bad is expected as kOther.
    for (std::uint32_t b : bad) out[b] = kOther;
    return out;
}

// Number of leases alive, 0 or 1.
int ModuleLease::live_ = 0;

ModuleLease::ModuleLease() {
    // Throws before counting. The destructor does not run for an object whose constructor threw,
    // so the count stays right.
    if (live_ != 0)
        throw std::logic_error(
            "a SchemeBench or SchemeUnit is still alive: one at a time (they share the module)");
    ++live_;
}

ModuleLease::~ModuleLease() { --live_; }

// Sets the mark bytes to 0xFF in every page, not just in the pages that hold marks, so the image
// does not depend on which pages a scheme looks at.
host::Image MarkSafeImage(const Geometry& g, std::uint32_t blocks, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(std::size_t{blocks} * g.blockBytes());
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = host::Image::patternByte(seed, i);
    // Main size and mark offset are in words. On a 16-bit device with 1024 main words and mark
    // word 5 the mark starts at byte (1024 + 5) * 2 = 2058 and is two bytes long.
    const std::uint32_t mark = (g.mainBytes + g.markWord) * g.wordBytes();
    for (std::size_t p = 0; p < std::size_t{blocks} * g.pagesPerBlock; ++p)
        for (std::uint32_t k = 0; k < g.wordBytes(); ++k)
            bytes[p * g.pageBytes() + mark + k] = 0xFF;
    return host::Image::fromBytes(std::move(bytes));
}

// ---------------------------------------------------------------------------------------------

SchemeBench::SchemeBench(SchemeJob job) : job_(std::move(job)) {
    // Must come before the harness is made, because the handshake already builds the algorithm on
    // the module's globals.
    FreshModule();
    const Geometry& g = job_.geometry;
    FillRecords(g, parms_, pins_, sects_, params_);
    if (job_.image.size() == 0) job_.image = MarkSafeImage(g, g.imageBlocks);
    std::map<std::string, std::uint32_t> settings = job_.settings;
    // Set after the job's own settings are copied, so schemeId wins over an entry of the same
    // name.
    settings["Bad block handling type"] = job_.schemeId;
    host::HarnessConfig cfg = BaseConfig(parms_, params_, job_.bad, job_.image, settings,
                                         job_.jobSockets, job_.failRules);
    cfg.sim.fpga.version = job_.fpgaVersion;
    cfg.sim.fpga.revision = job_.fpgaRevision;
    // Hands out pointers to the record members, so they must be filled before the harness starts
    // and the bench must stay at its address while the algorithm lives.
    cfg.create = [this]() -> ZVAlgorithm* {
        return StdNand::CreateObj(&parms_, pins_, sects_, &params_, 0, 0, 0, 0, 0, false);
    };
    // Runs last, so a test can override anything set above.
    if (job_.tweak) job_.tweak(cfg);
    h_ = std::make_unique<host::Harness>(cfg);

    // Image blocks by the bytes of their first page (pattern pages are all different).
    const std::uint32_t imgBlocks =
        static_cast<std::uint32_t>(job_.image.size() / std::max<std::uint32_t>(1, g.blockBytes()));
    // The block count is rounded down, so a part block at the image end is not indexed. If two
    // blocks have equal first pages, emplace keeps the lower number.
    for (std::uint32_t b = 0; b < imgBlocks; ++b) imageIndex_.emplace(Key(imagePage(b, 0)), b);
}

SchemeBench::~SchemeBench() {
    // The harness goes first, since it destroys the algorithm; clearing the globals earlier would
    // take them from under an object still in use.
    h_.reset();
    FreshModule();
}

std::uint32_t SchemeBench::hostBlocks() const {
    // A count given by the job is used as it is; otherwise the image size is rounded up to whole
    // blocks.
    if (job_.hostBlocks != 0) return job_.hostBlocks;
    const std::uint64_t bb = job_.geometry.blockBytes();
    return static_cast<std::uint32_t>((job_.image.size() + bb - 1) / bb);
}

host::OpResult SchemeBench::initialize() { return h_->initialize(); }
host::OpResult SchemeBench::powerUp() { return h_->powerUp(); }
host::OpResult SchemeBench::program() { return h_->program(0, hostBlocks()); }
host::OpResult SchemeBench::verify() { return h_->verify(0, hostBlocks()); }
host::OpResult SchemeBench::powerDown() { return h_->powerDown(); }

// Stops at the first step that throws or returns non-zero and hands back that step's result, so
// after a failure the later steps, powerDown included, do not run. A full run returns powerDown's
// result, with the time of that step alone.
host::OpResult SchemeBench::run() {
    host::OpResult r;
    for (auto step : {&SchemeBench::initialize, &SchemeBench::powerUp, &SchemeBench::program,
                      &SchemeBench::verify, &SchemeBench::powerDown}) {
        r = (this->*step)();
        if (r.threw || r.rc != 0) return r;
    }
    return r;
}

// Reads the module's current pointer on each call; the scheme belongs to the module and must not
// be deleted by the test.
BadBlockMgr* SchemeBench::scheme() const { return LM_Phapi::m_BBMgr_p; }

// Asks the scheme for each logical block it will program and keeps the answer for one DUT, so
// entry k is the physical block of logical block k. Without a scheme the list is empty. dut must
// be below 4.
std::vector<std::uint32_t> SchemeBench::map(unsigned dut) const {
    std::vector<std::uint32_t> out;
    BadBlockMgr* mgr = scheme();
    if (mgr == nullptr) return out;
    const std::uint32_t n = mgr->NumBlocksProgGet();
    for (std::uint32_t b = 0; b < n; ++b) {
        std::uint32_t phys[4] = {};
        mgr->BlockNumTranslate(b, phys);
        out.push_back(phys[dut]);
    }
    return out;
}

std::vector<std::uint8_t> SchemeBench::page(unsigned dut, std::uint32_t block,
                                            std::uint32_t pg) const {
    return h_->page(dut, block, pg);
}

bool SchemeBench::blockErased(unsigned dut, std::uint32_t block) const {
    return h_->blockErased(dut, block);
}

std::vector<std::uint8_t> SchemeBench::imagePage(std::uint32_t block, std::uint32_t pg) const {
    return h_->imagePage(block, pg);
}

// Page 0 picks the candidate image block, and the remaining pages must then match it as well; a
// single different page gives kOther. The erased test comes first, so a block programmed with
// nothing but 0xFF is reported as kErased.
int SchemeBench::holds(unsigned dut, std::uint32_t block) const {
    if (h_->blockErased(dut, block)) return kErased;
    auto it = imageIndex_.find(Key(page(dut, block, 0)));
    if (it == imageIndex_.end()) return kOther;
    for (std::uint32_t p = 1; p < job_.geometry.pagesPerBlock; ++p)
        if (page(dut, block, p) != imagePage(it->second, p)) return kOther;
    return static_cast<int>(it->second);
}

std::vector<int> SchemeBench::contents(unsigned dut) const {
    std::vector<int> out(job_.geometry.blocks);
    for (std::uint32_t b = 0; b < job_.geometry.blocks; ++b) out[b] = holds(dut, b);
    return out;
}

// ---------------------------------------------------------------------------------------------

SchemeUnit::SchemeUnit(std::uint32_t schemeId, const Geometry& g,
                       const std::map<std::string, std::uint32_t>& settings,
                       std::uint8_t jobSockets, std::vector<host::FailRule> failRules,
                       std::function<void(host::HarnessConfig&)> tweak)
    : geometry_(g) {
    FreshModule();
    DEVPARMS parms;
    DEVPINS pins[4];
    DEVSECTORS sects[2];
    StdNandParamsPins params;
    // These records can be locals, unlike those of SchemeBench: the config copies their values and
    // no algorithm is built on them.
    FillRecords(g, parms, pins, sects, params);
    std::map<std::string, std::uint32_t> all = settings;
    all["Bad block handling type"] = schemeId;
    // No bad blocks are put on the simulated device; powerUp() reports them to the scheme instead.
    host::HarnessConfig cfg = BaseConfig(parms, params, {}, MarkSafeImage(g, g.imageBlocks), all,
                                         jobSockets, failRules);
    // No module process is started, so the harness has no algorithm and its operation calls would
    // fail the test.
    cfg.handshake = false;
    if (tweak) tweak(cfg);
    h_ = std::make_unique<host::Harness>(cfg);
    // Without a handshake the host has to be registered by hand, and before Construct, so that
    // scheme code going through the wrapper finds it.
    LM_Phapi::LMRegisterAPI(&h_->host());

    // ipi_ points into window_, so window_ must not be resized or refilled while the unit is in
    // use.
    ipi_ = h_->window(0, g.imageBlocks, window_);
    // Construct receives the address of params_, which is why it is a member and is filled
    // completely first.
    params_.dev_blks = g.blocks;
    params_.img_blks = g.imageBlocks;
    params_.pages_per_blk = g.pagesPerBlock;
    params_.blk_bad_max = g.maxBad;
    params_.page_size = g.mainBytes;
    params_.spare_size = g.spareBytes;
    params_.flashapi_p = &h_->host();
    params_.dev_width = g.busWidth;
    try {
        // If Construct returns null, mgr_ stays null and the unit still exists; the methods below
        // use mgr_ without a check.
        mgr_ = BadBlockMgr::Construct(&params_, nullptr);
        if (mgr_ != nullptr) mgr_->Initialize();
    } catch (...) {
        // A throwing Initialize leaves no SchemeUnit to clean up after it.
        BadBlockMgr::DeleteObj(mgr_);
        mgr_ = nullptr;
        h_.reset();
        FreshModule();
        throw;
    }
}

SchemeUnit::~SchemeUnit() {
    // The scheme goes before the harness, because its parameters point at the harness's host.
    BadBlockMgr::DeleteObj(mgr_);
    h_.reset();
    FreshModule();
}

// Plays a power-up's calls to the scheme in a fixed order: marks to write, new devices, single bad
// blocks, the whole table, then the closing notices. The outputs of the first call are not used.
// The return value is the scheme's answer to the last notice.
bool SchemeUnit::powerUp(const SocketLists& bad) {
    int counts[4] = {};
    std::uint32_t* lists[4] = {};
    int pages = 0;
    std::vector<std::uint8_t> pageBuf(geometry_.pageBytes(), 0xFF);
    mgr_->GetBlocksToMarkBad(counts, lists, pageBuf.data(), &pages);
    mgr_->NewDevicesNotify();
    // One byte per block, with bit n for DUT n: block 5 bad on DUTs 0 and 2 gives 0x05. Block
    // numbers past the device end are dropped.
    std::vector<std::uint8_t> table(geometry_.blocks, 0);
    for (unsigned dut = 0; dut < 4 && dut < bad.size(); ++dut)
        for (std::uint32_t b : bad[dut])
            if (b < geometry_.blocks) table[b] = static_cast<std::uint8_t>(table[b] | (1u << dut));
    // Gathering the table first means one report per block with all its DUTs, in rising block
    // order, however the lists were sorted and even if they hold duplicates.
    for (std::uint32_t b = 0; b < geometry_.blocks; ++b)
        if (table[b] != 0) mgr_->ReportBadBlock(table[b], b);
    mgr_->ReportBackBadBlock(table.data());
    mgr_->PostBadBlockInfo();
    return mgr_->BadBlocksReadNotify();
}

std::array<std::uint32_t, 4> SchemeUnit::translate(std::uint32_t logical) {
    std::uint32_t phys[4] = {};
    mgr_->BlockNumTranslate(logical, phys);
    return {phys[0], phys[1], phys[2], phys[3]};
}

SchemeUnit::PageData SchemeUnit::pageData(std::uint32_t block, std::uint32_t page) {
    PageData out;
    std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    // The pointers start as null, so a socket for which the scheme sets none is reported as not
    // present and has no bytes.
    mgr_->PageDataGet(block, page, out.mode, data, ipi_);
    for (unsigned s = 0; s < 4; ++s) {
        out.present[s] = data[s] != nullptr;
        // Copied, so the result stays valid after later calls reuse the scheme's buffers. Each
        // pointer must have a full page, main and spare, behind it.
        if (data[s] != nullptr) out.bytes[s].assign(data[s], data[s] + geometry_.pageBytes());
    }
    return out;
}

::testing::AssertionResult Registered(std::uint32_t id, const char* name, const char* file) {
    BB_QUERY_FUNC query = nullptr;
    if (!BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(id), &query))
        return ::testing::AssertionFailure() << "ID " << id << " is not registered";
    // The two arrays go together by index: each query code is checked against the text at the same
    // place.
    const char* const asked[2] = {name, file};
    const BadBlockMgr::BB_SUPPORT_QUERY_E codes[2] = {BadBlockMgr::BB_QUERY_NAME,
                                                       BadBlockMgr::BB_QUERY_FILE_NAME};
    for (int i = 0; i < 2; ++i) {
        void* answer = nullptr;
        // A query has to return true and also set a pointer, which is then read as a
        // zero-terminated string. The first mismatch ends the check, with the ID in the message.
        if (!query(codes[i], &answer) || answer == nullptr)
            return ::testing::AssertionFailure() << "ID " << id << " does not answer query " << codes[i];
        if (std::strcmp(static_cast<const char*>(answer), asked[i]) != 0)
            return ::testing::AssertionFailure()
                   << "ID " << id << " answers \"" << static_cast<const char*>(answer)
                   << "\", expected \"" << asked[i] << "\"";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace bench
