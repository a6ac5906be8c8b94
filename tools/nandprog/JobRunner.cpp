/*
 * Runs a checked Job against a simulated programmer and gathers what happened into a JobResult.
 * run() builds the simulated device, board and host, obtains the algorithm object through the
 * handshake, and passes it to runOperations(), which goes from Initialize through PowerUp and the
 * job's operations to PowerDown. Host calls pass through call(), which turns exceptions into
 * fields of an OpRecord, so that later steps can still run. Afterwards finish() works out failure
 * reasons and checksums while the simulation is still alive. The simulation objects stay in sim_
 * until the runner is destroyed, which lets dump() read a device after run().
 */
#include "tools/nandprog/JobRunner.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "FlashAlg64.h"
#include "ImagePageInfo.h"
#include "ZVAlgorithm.h"
#include "bbm/BadBlockMgr.h"
#include "framework/FDX_FMN4ED2DBK-A_FBGA_130.h"
#include "framework/lm_alg.h"
#include "nand/stdnand.h"
#include "platform/host/SimBoard.h"
#include "platform/host/handshake.h"
#include "platform/ose/ose_sim.h"
#include "platform/sim/sim.h"
#include "tools/nandprog/ForwardingApi.h"
#include "tools/nandprog/Settings.h"

namespace nandprog {

namespace {

// Used both in the module's die records and in the simulated device's configuration; the two must
// name the same pin for the second die to answer.
constexpr PIN_NAME_E kSecondDieCe = static_cast<PIN_NAME_E>(11);
// The module's OTP record and the simulated device are both filled from these constants, so the
// commands sent and the commands recognised stay equal.
constexpr std::uint8_t kOtpEntry[] = {0xA5, 0x5A};
constexpr std::uint8_t kOtpReadConfirm = 0x30;
constexpr std::uint8_t kOtpProgramConfirm = 0x10;

// The records of a described device, laid out as a device file lays them out. The module's
// process builds the algorithm from them, so they live as long as the program.
struct Records {
    DEVPARMS parms = {};
    DEVPINS pins[4] = {};
    DEVSECTORS sects[2] = {};
    // Two groups are used, the blocks and the OTP sectors, followed by an all-zero one.
    DEVSECTORGROUPS groups[3] = {};
    StdNandParamsPins params = {};
    NandDieInfo dies[DeviceSpec::kMaxDies] = {};
    NAND_OTP_SECTOR otpSectors[DeviceSpec::kMaxOtpSectors] = {};
    NAND_OTP_Info otp = {};
    unsigned dieCount = 1;
    unsigned otpCount = 0;
};

// CreateDescribed() takes no arguments, so the records reach it through this global.
// BuildRecords() overwrites it, which limits the process to one described device at a time.
Records g_records;

// The described device's counterpart of AlgoCreate.
ZVAlgorithm* CreateDescribed() {
    // The contents select the CreateObj overload. OTP is tested first and passes no die table,
    // which is enough because ReadDevice refuses an OTP area on a device with more than one die.
    Records& r = g_records;
    if (r.otpCount != 0)
        return StdNand::CreateObj(&r.parms, r.pins, r.groups, &r.params, &r.otp, nullptr, nullptr,
                                  AlgorithmTypes::ALGO_FLASH64, 0, 0, 0, 0, 0, false);
    if (r.dieCount > 1)
        return StdNand::CreateObj(&r.parms, r.pins, r.sects, &r.params, nullptr, r.dies, 0, 0, 0, 0,
                                  0, false);
    return StdNand::CreateObj(&r.parms, r.pins, r.sects, &r.params, 0, 0, 0, 0, 0, false);
}

// Takes the place of lm_alg_main as the handshake's entry when the job describes its own device.
void DescribedEntry() { LmAlgRun(&CreateDescribed); }

// The compiled-in device's flags, pins and poll counts, with the job's geometry and IDs.
void BuildRecords(const DeviceSpec& d, Records& r) {
    // Clears everything first, so that no die or OTP entry of an earlier device remains.
    r = Records{};
    const unsigned wordBytes = d.busWidth / 8u;
    r.parms = _parms;
    r.parms.maker_id = d.makerId;
    // Taken from the first die, which die_ids may have set differently from device_id.
    r.parms.device_id = d.dieIds[0];
    r.parms.data_width = static_cast<std::uint8_t>(d.busWidth);
    // The narrowing loses nothing, because ReadDevice refuses described devices above 0xFFFFFFFF
    // bytes.
    r.parms.dev_size = static_cast<std::uint32_t>(d.deviceBytes());
    r.parms.num_sectors = d.blocks;
    r.parms.num_pins = 4;
    // Clears bits 8 to 12 inherited from the compiled-in device before setting them for this one.
    // Two dies set 0x0100 and 0x1000; one die leaves the field at zero.
    r.parms.layout_flags &= ~0x1F00u;
    if (d.dies() > 1) r.parms.layout_flags |= ((d.dies() - 1u) << 8) | (1u << 12);
    r.pins[0] = {PIN_CE, PIN_KIND_CONTROL};
    r.pins[1] = {PIN_VCC, PIN_KIND_SUPPLY};
    r.pins[2] = {PIN_VSS, PIN_KIND_GROUND};
    r.pins[3] = {PIN_D0, PIN_KIND_DATA};

    r.params = alg_params;
    r.params.dev_blocks = d.blocks;
    r.params.num_image_blocks = d.blocks;
    r.params.pages_per_block = d.pagesPerBlock;
    r.params.max_bad_blocks = d.maxBadBlocks;
    // Back from bytes to bus words, the unit of these records: 4096 bytes on a 16-bit bus are
    // 2048.
    r.params.main_bytes = d.mainBytes / wordBytes;
    r.params.spare_bytes = d.spareBytes / wordBytes;
    r.params.ale_style = d.aleStyle;
    r.params.pin_ce = PIN_CE;
    // With no name here, noteScheme() falls back to its default setting name.
    r.params.bb_setting_name = nullptr;

    // Counted in bus words including spare areas: 64 pages of 2112 words give 135168 words a
    // block.
    const std::uint32_t blockWords = d.pagesPerBlock * (d.pageBytes() / wordBytes);
    // The two entries are the first and the last block, with inclusive end addresses. The products
    // fit 32 bits because the size in bytes already does.
    r.sects[0] = {0, blockWords - 1u};
    r.sects[1] = {(d.blocks - 1u) * blockWords, d.blocks * blockWords - 1u};

    r.dieCount = d.dies();
    // Each die gets an inclusive range of device block numbers: 2048 blocks on two dies become 0
    // to 1023 and 1024 to 2047.
    for (unsigned i = 0; i < d.dies(); ++i)
        r.dies[i] = {d.dieIds[i],
                     i == 0 ? PIN_CE : kSecondDieCe,
                     i * d.blocksPerDie(),
                     (i + 1u) * d.blocksPerDie() - 1u,
                     {}};

    r.otpCount = d.otpSectors;
    if (d.otpSectors != 0) {
        r.groups[0] = {0, 0, blockWords, d.blocks};
        // The OTP sectors start right after the last block. The address is computed in 64 bits and
        // split into the high and low words of the group.
        const std::uint64_t otpStart = std::uint64_t{d.blocks} * blockWords;
        r.groups[1] = {static_cast<std::uint32_t>(otpStart >> 32),
                       static_cast<std::uint32_t>(otpStart), DeviceSpec::kOtpSectorWords,
                       d.otpSectors};
        r.groups[2] = {0, 0, 0, 0};
        // Sector k is named by the index after the last block and placed in page 2 + k, the layout
        // for which ReadDevice checked pages_per_block.
        for (unsigned k = 0; k < d.otpSectors; ++k) r.otpSectors[k] = {d.blocks + k, 0, 2 + k, 0};
        r.otp.count = static_cast<std::int32_t>(d.otpSectors);
        r.otp.entry_len = sizeof kOtpEntry;
        std::memcpy(r.otp.entry_cmd, kOtpEntry, sizeof kOtpEntry);
        r.otp.flags = 3;
        r.otp.read_confirm_cmd = kOtpReadConfirm;
        r.otp.prog_confirm_cmd = kOtpProgramConfirm;
        r.otp.sectors = r.otpSectors;
    }
}

// Describes the simulated chip from the same records the module works with, so that both agree on
// geometry, commands and flags. For a described device BuildRecords() must therefore run first.
sim::DeviceConfig SimDevice(const DeviceSpec& d, const DEVPARMS& parms,
                            const StdNandParamsPins& params) {
    sim::DeviceConfig c;
    const unsigned wordBytes = d.busWidth / 8u;
    c.name = d.name;
    c.dataWidth = d.busWidth;
    // The simulator counts blocks per die, whereas the module's records count them over the whole
    // device.
    c.blocks = d.blocksPerDie();
    c.pagesPerBlock = d.pagesPerBlock;
    c.mainWords = d.mainBytes / wordBytes;
    c.spareWords = d.spareBytes / wordBytes;
    c.dies.clear();
    // The die order must match the die table in BuildRecords(): the first die uses the ordinary
    // chip-enable pin, the second kSecondDieCe.
    for (unsigned i = 0; i < d.dies(); ++i)
        c.dies.push_back(sim::DieConfig{i == 0 ? static_cast<std::uint32_t>(params.pin_ce)
                                               : static_cast<std::uint32_t>(kSecondDieCe),
                                        d.makerId, d.dieIds[i]});
    c.extraIds = d.extraIds;
    c.aleStyle = d.aleStyle;
    c.cmdFlags = parms.cmd_flags;
    c.ctrlFlags = parms.ctrl_flags;
    c.layoutFlags = parms.layout_flags;
    c.bbmarkPos = parms.bbmark_pos;
    if (d.otpSectors != 0) {
        c.otp.entry.assign(kOtpEntry, kOtpEntry + sizeof kOtpEntry);
        c.otp.readConfirm = kOtpReadConfirm;
        c.otp.programConfirm = kOtpProgramConfirm;
    }
    return c;
}

sim::FpgaConfig SimFpga(FpgaKind k) {
    switch (k) {
        case FpgaKind::Plain: return sim::FpgaConfig::standard();
        case FpgaKind::Engine: return sim::FpgaConfig::accelerated(6);
        case FpgaKind::HyperFeed: return sim::FpgaConfig::hyperFeed(2);
    }
    return sim::FpgaConfig{};
}

// Removes trailing line ends only; spaces and inner line breaks are kept.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// CRC-32 (IEEE 802.3, reflected), eight bytes a step.
struct CrcTables {
    // t[k][b] is the contribution of byte b when k more bytes follow it in the same step, so eight
    // lookups can replace eight single-byte rounds.
    std::uint32_t t[8][256];
    CrcTables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        // Each table extends the one before by a further zero byte, so t[k - 1] must be complete
        // before t[k] is filled.
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
    }
};

// Can be chained: start with 0 and pass each result to the next call. The inversions at entry and
// exit cancel between calls, so the pieces give the same value as one call over all the bytes. The
// text "123456789" gives 0xCBF43926, and zero bytes leave crc unchanged.
std::uint32_t CrcUpdate(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    static const CrcTables tables;
    const auto& t = tables.t;
    crc = ~crc;
    for (; n >= 8; n -= 8, p += 8) {
        // The word is assembled byte by byte, so the result does not depend on the byte order of
        // the machine.
        const std::uint32_t lo = crc ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                        std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
        // The first byte uses t[7] because seven bytes follow it, and the last uses t[0].
        crc = t[7][lo & 0xFFu] ^ t[6][(lo >> 8) & 0xFFu] ^ t[5][(lo >> 16) & 0xFFu] ^
              t[4][lo >> 24] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    while (n-- > 0) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFFu];
    return ~crc;
}

// First block in [from, to) of the image holding a byte other than 0xFF; `to` when none.
std::uint32_t FirstDataBlock(const host::Image& image, std::uint32_t from, std::uint32_t to,
                             std::uint64_t blockBytes) {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(blockBytes));
    for (std::uint32_t b = from; b < to; ++b) {
        const std::uint8_t* p = image.mapped();
        std::size_t n = 0;
        if (p != nullptr) {
            const std::uint64_t off = std::uint64_t{b} * blockBytes;
            p += off;
            // The last block may be cut short by the end of the file. The subtraction needs off to
            // lie inside the file, which holds because the caller stops at imageBlocks(), a count
            // of blocks that begin within it.
            n = static_cast<std::size_t>(std::min<std::uint64_t>(blockBytes, image.size() - off));
        } else {
            n = image.read(std::uint64_t{b} * blockBytes, buf.data(), buf.size());
            p = buf.data();
        }
        // Only bytes the file really holds are examined; the missing tail of a partial block
        // counts as erased.
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] != 0xFF) return b;
    }
    return to;
}

// These casts make no run-time check. run() compares the algorithm type before any code that comes
// here is reached.
StdNand* AsStdNand(ZVAlgorithm* alg) {
    return static_cast<StdNand*>(static_cast<FlashAlg64*>(static_cast<FlashAlg*>(alg)));
}

}  // namespace

// A throw that came from losing the last socket to a device fault is a failed job, not a broken
// run, so it does not count. An unexpected exception counts in any case.
bool JobResult::threw() const {
    for (const OpRecord& op : ops)
        if ((op.thrown && !op.deviceFault) || !op.runError.empty()) return true;
    return false;
}

// Skipped operations have ran false and are passed over. A failed socket fails the job even when
// the operations themselves passed.
bool JobResult::failed() const {
    for (const OpRecord& op : ops)
        if (op.ran && !op.passed) return true;
    for (const SocketRecord& s : sockets)
        if (s.failed) return true;
    return false;
}

// 2 means the job could not be run properly, 1 that it ran but failed, was stopped or had unplaced
// data, and 0 that it succeeded. The test for 2 comes first, so it wins when both apply.
int JobResult::exitCode() const {
    if (!ran || threw() || !settingsError.empty()) return 2;
    return failed() || stopped || !unplacedError.empty() ? 1 : 0;
}

// The members build on one another: the board refers to the programmer, the host to the board, the
// API to the host, and the handshake is given the API. They are created in that order and released
// in reverse.
struct JobRunner::Sim {
    sim::ProgrammerConfig cfg;
    host::Image image;
    std::unique_ptr<sim::Programmer> prog;
    std::unique_ptr<host::SimBoard> board;
    std::unique_ptr<host::Host> host;
    std::unique_ptr<ForwardingApi> api;
    std::unique_ptr<host::Handshake> handshake;
    // Obtained from the handshake and ended through it, so it is not deleted here; run() sets it
    // back to null afterwards.
    ZVAlgorithm* alg = nullptr;
    // Block checks answered since the current operation began; the stop condition and the progress
    // display both use it.
    std::uint32_t ticks = 0;
    std::string op;          // the operation running, as the job file names it
    bool poweringDown = false;
};

JobRunner::JobRunner(const Job& job) : job_(job) {}

JobRunner::~JobRunner() {
    // Without a call to run() there is nothing to release. After a failed image load the handshake
    // is still null, hence the separate test below.
    if (!sim_) return;
    if (sim_->handshake) sim_->handshake->shutdown();
    // The clock callbacks hold a raw pointer to the programmer, so they are removed before it is
    // destroyed.
    ose_sim::setClock({}, {});
    sim_->handshake.reset();
    sim_->api.reset();
    sim_->host.reset();
    sim_->board.reset();
    sim_->prog.reset();
}

// Returns a reference to the stored result, which stays valid as long as the runner. A failure in
// setup leaves ran unset and fills setupError, which exitCode() turns into 2.
const JobResult& JobRunner::run() {
    sim_ = std::make_unique<Sim>();
    Sim& s = *sim_;
    const DeviceSpec& d = job_.device;

    host::Handshake::Entry entry = &lm_alg_main;
    if (d.builtIn) {
        s.cfg.device = SimDevice(d, _parms, alg_params);
        result_.areaBlocks = alg_params.num_image_blocks;
    } else {
        // Must come before SimDevice(), which copies flags and pins out of these records.
        BuildRecords(d, g_records);
        s.cfg.device = SimDevice(d, g_records.parms, g_records.params);
        result_.areaBlocks = g_records.params.num_image_blocks;
        entry = &DescribedEntry;
    }
    s.cfg.fpga = SimFpga(job_.fpga);
    // Holds the sockets with a device in them. The host is given jobMask() further down, which
    // includes the empty ones, so an empty socket takes part in the job without a chip to answer.
    s.cfg.present = job_.presentMask();
    s.cfg.faults = job_.faults;

    try {
        s.image = host::Image::mapFile(job_.imagePath);
    } catch (const std::exception& e) {
        result_.setupError = "image: cannot read '" + job_.imagePath + "': " + e.what();
        // Nothing else has been built at this point, so finish() is skipped and the result carries
        // just the setup error.
        return result_;
    }

    s.prog = std::make_unique<sim::Programmer>(s.cfg);
    s.prog->checker().setQuiet(true);
    s.prog->install();
    s.board = std::make_unique<host::SimBoard>(*s.prog, s.image);
    host::HostConfig hc;
    hc.jobSockets = job_.jobMask();
    hc.values = job_.values;
    hc.strings = job_.strings;
    hc.image = s.image;
    hc.workspaceBytes = job_.workAreaBytes;
    s.host = std::make_unique<host::Host>(*s.board, hc);
    s.api = std::make_unique<ForwardingApi>(*s.host);
    // Called at the module's stop checks, where returning true asks it to stop. Once
    // result_.stopped is set, later checks outside power-down get the same answer.
    s.api->onBlockCheck([this] {
        Sim& m = *sim_;
        // Counted before the comparison below, so the first check has the value 1. A stop at block
        // 0 therefore triggers on the first check, and one at block 5 on the sixth.
        ++m.ticks;
        if (progress_) progress_("", m.ticks, 0, m.host->failedMask(), false);
        // Comes before the stop tests so that a stopped job can still complete its power-down.
        if (m.poweringDown) return false;
        if (!result_.stopped && interrupt_ != nullptr && interrupt_->load() != 0) {
            result_.stopped = true;
            result_.stopReason = "interrupted by the operator in " + m.op;
        }
        if (!result_.stopped && job_.stop.set && m.op == job_.stop.operation &&
            m.ticks > job_.stop.block) {
            result_.stopped = true;
            result_.stopReason = "stop requested by the job file at " + m.op + " block " +
                                 std::to_string(job_.stop.block);
        }
        return result_.stopped;
    });
    sim::Programmer* prog = s.prog.get();
    // The module's notion of time is the simulated clock, so its waits advance simulated
    // microseconds.
    ose_sim::setClock([prog] { return prog->clock().us(); },
                      [prog](std::uint64_t us) { prog->clock().advanceUs(us); });
    // A fixed seed starts this generator from the same sequence in each run, so results can be
    // repeated.
    rt::srand(1);
    ose_sim::clearDebug();

    s.handshake = std::make_unique<host::Handshake>(entry);
    s.alg = s.handshake->connect(s.api.get());
    // The aligned-buffer bit is masked off before comparing the type, so algorithms with and
    // without it are accepted. Other types are turned away because the paged operations cast the
    // object to FlashAlg64.
    if (s.alg == nullptr) {
        result_.setupError = "the module made no algorithm object (see debug.txt)";
    } else if ((static_cast<std::uint32_t>(s.alg->AlgoTypeGet()) &
                ~AlgorithmTypes::ALGO_TYPE_ALIGNEDBUF) != AlgorithmTypes::ALGO_FLASH64) {
        result_.setupError = "the module's algorithm has no image-paging face";
    } else {
        result_.ran = true;
        runOperations();
    }
    // Destroyed even when its type was refused, and before the leaks are read, so that memory
    // released by the destruction is not reported as leaked.
    if (s.alg != nullptr && !s.handshake->destroy())
        result_.hostErrors.push_back("the module did not answer signal 4");
    s.handshake->shutdown();
    s.alg = nullptr;

    host::Host& h = *s.host;
    result_.reports = h.failReports();
    for (const std::string& line : h.eventLog()) result_.eventLog.push_back(Trimmed(line));
    result_.debug = ose_sim::debugLines();
    // Text written without a closing line end is still pending; it is added so that the last
    // message is not lost.
    std::string pending = ose_sim::debugPending();
    if (!pending.empty()) result_.debug.push_back(pending);
    // Warnings and violations provoked by the job's injected faults are left out, so what remains
    // points at the module's own behaviour.
    for (const sim::Violation& v : s.prog->checker().violations())
        if (!v.warning && !v.faultInduced)
            result_.violations.push_back(sim::ProtocolChecker::format(v));
    // Appended rather than assigned, because a failed destroy may already have added an entry.
    result_.hostErrors.insert(result_.hostErrors.end(), h.errors().begin(), h.errors().end());
    for (const host::Allocation& a : h.leaks()) {
        std::ostringstream m;
        m << "Malloc call " << a.call << ": " << a.bytes << " bytes";
        result_.leaks.push_back(m.str());
    }
    result_.totalUs = s.prog->clock().us();
    // Needs the reports and event log copied above, and the host, image and programmer still
    // alive.
    finish();
    return result_;
}

// Per socket: its result, its failure reports, the event-log lines that say why, and the CRC of
// its device; the image's CRC; settings the module never asked for.
void JobRunner::finish() {
    Sim& s = *sim_;
    host::Host& h = *s.host;
    const DeviceSpec& d = job_.device;
    std::vector<std::string> names;
    for (const auto& kv : job_.values) names.push_back(kv.first);
    for (const auto& kv : job_.strings) names.push_back(kv.first);
    std::sort(names.begin(), names.end());
    // Only a job that got past Initialize has been asked for its settings.
    if (!result_.ops.empty() && result_.ops.front().passed)
        result_.settingWarnings = UnaskedSettings(names, h.settingsAsked());
    // These are added whether or not Initialize passed, each name once, even if it is already
    // among the warnings.
    for (const std::string& k : h.settingKindErrors())
        if (std::find(result_.settingWarnings.begin(), result_.settingWarnings.end(), k) ==
            result_.settingWarnings.end())
            result_.settingWarnings.push_back(k);

    for (SocketRecord& sr : result_.sockets) {
        // The host's masks are indexed by DUT, not by the socket number shown to the user.
        sr.failed = (h.failedMask() >> sr.dut) & 1u;
        // Stores indexes into result_.reports instead of copies. One report can cover several
        // sockets and is then listed under each.
        for (std::size_t i = 0; i < result_.reports.size(); ++i)
            if (result_.reports[i].mask & (1u << sr.dut)) sr.reports.push_back(i);
        if (sr.failed) {
            const std::string tag = "Skt" + std::to_string(sr.number);
            for (const std::string& line : result_.eventLog) {
                // The character after the tag must not be a digit, so "Skt1" does not match a line
                // about "Skt12".
                const std::size_t at = line.find(tag);
                const bool names = at != std::string::npos &&
                                   (at + tag.size() == line.size() ||
                                    !std::isdigit(static_cast<unsigned char>(line[at + tag.size()])));
                // Lines with "bad blocks=" or "BitErrors" are statistics rather than causes and
                // are ignored. A line starting with "Datafile has invalid" names no socket, so it
                // counts for each failed one.
                const bool why = (names && line.find("bad blocks=") == std::string::npos &&
                                  line.find("BitErrors") == std::string::npos) ||
                                 line.rfind("Datafile has invalid", 0) == 0;
                // Keeps the first three matching lines in log order.
                if (why && sr.reasons.size() < 3) sr.reasons.push_back(line);
            }
        }
        // Without a device there is no content to sum, so hasCrc is not set for this socket.
        if (sr.empty || !s.prog->present(sr.dut)) continue;
        std::vector<std::uint8_t> page(d.pageBytes());
        std::uint32_t crc = 0;
        for (std::uint32_t b = 0; b < d.blocks; ++b)
            for (std::uint32_t p = 0; p < d.pagesPerBlock; ++p) {
                // Blocks are visited in device order and translated to a die and a block within
                // it. Pages include their spare area, so this sum covers the same bytes as a
                // dump() of the whole device.
                s.prog->die(sr.dut, b / d.blocksPerDie()).readPage(b % d.blocksPerDie(), p, page.data());
                crc = CrcUpdate(crc, page.data(), page.size());
            }
        sr.hasCrc = true;
        sr.deviceCrc = crc;
    }
    // Covers the bytes of the file alone; for an image shorter than the device this is a sum over
    // less data than deviceCrc.
    std::uint32_t crc = 0;
    if (const std::uint8_t* m = s.image.mapped()) {
        crc = CrcUpdate(0, m, static_cast<std::size_t>(s.image.size()));
    } else {
        std::vector<std::uint8_t> buf(1u << 20);
        // read() returns the number of bytes it delivered, so a short last chunk adds no stale
        // bytes from the buffer.
        for (std::uint64_t off = 0; off < s.image.size(); off += buf.size())
            crc = CrcUpdate(crc, buf.data(), s.image.read(off, buf.data(), buf.size()));
    }
    result_.imageCrc = crc;
}

// Runs one host call and reports whether it returned normally. The returned code goes to
// rec.result without being judged, since callers differ in what counts as success. Exceptions end
// here and are described in rec.
bool JobRunner::call(const std::string& name, const std::function<std::uint32_t()>& op,
                     std::uint32_t curOp, std::uint32_t total, OpRecord& rec) {
    Sim& s = *sim_;
    s.op = name;
    s.host->beginOperation(curOp);
    const std::uint64_t t0 = s.prog->clock().ns();
    if (progress_) progress_(name, s.ticks, total, s.host->failedMask(), false);
    try {
        rec.result = op();
    } catch (const host::HostThrow& t) {
        rec.thrown = Thrown{t.code, t.line, t.file, t.msg};
        // The module ends an operation with a throw when no socket is left: a lone socket's
        // device fault, not a job that could not run.
        rec.deviceFault = s.host->failedMask() != 0 && (s.host->activeMask() & s.host->jobMask()) == 0;
    } catch (const std::exception& e) {
        rec.runError = e.what();
    } catch (...) {
        rec.runError = "ended by an unknown exception";
    }
    // Added, not assigned, because a paged operation calls this once per window with the same
    // record. The division drops fractions of a microsecond on each call.
    rec.us += (s.prog->clock().ns() - t0) / 1000u;
    return !rec.thrown && rec.runError.empty();
}

// Returns 0 both when there is no scheme and when the module throws on being asked, so callers
// must treat 0 as "not known".
std::uint32_t JobRunner::schemeCount(bool read) const {
    BadBlockMgr* scheme = AsStdNand(sim_->alg)->Scheme();
    if (scheme == nullptr) return 0;
    try {
        return read ? scheme->NumBlocksReadGet() : scheme->NumBlocksProgGet();
    } catch (const host::HostThrow&) {
        return 0;
    }
}

// One pass of windows over [first, end) of the image area. Program and Verify take their data
// in place from the mapped image; past the file's end a window is erased data, as in a host
// buffer the file did not fill. Read fills a window of its own and appends the blocks the
// scheme read to readOut.
bool JobRunner::pagedPass(const OpSpec& spec, std::uint32_t curOp, std::uint32_t end,
                          OpRecord& rec, std::ofstream* readOut, std::uint32_t readEnd) {
    Sim& s = *sim_;
    AlgImagePaging* pg = static_cast<FlashAlg64*>(static_cast<FlashAlg*>(s.alg));
    const std::uint64_t blockBytes = job_.device.blockBytes();
    // At least 1, because a step of zero would keep the loop below from advancing.
    const std::uint32_t step = std::max<std::uint32_t>(1, job_.windowBlocks);
    // The progress count ends at the scheme's count within the range.
    const std::uint32_t last =
        std::min(end, spec.kind == OpKind::Read ? readEnd : schemeCount(false));
    // Guards the unsigned subtraction: a range starting past the scheme's count gives 0 instead of
    // wrapping round.
    const std::uint32_t total = last > spec.firstBlock ? last - spec.firstBlock : 0;
    std::uint8_t* mapped = s.image.mapped();
    const std::uint64_t fileBytes = s.image.size();
    std::vector<std::uint8_t> buf;
    // Reset once per pass, not per window, so the progress and the job's stop block count on
    // across windows.
    s.ticks = 0;
    // The last window may be smaller: blocks 0 to 100 with a step of 64 give one window of 64
    // blocks and one of 36.
    for (std::uint32_t b = spec.firstBlock; b < end; b += step) {
        const std::uint32_t n = std::min(step, end - b);
        const std::uint64_t offset = std::uint64_t{b} * blockBytes;
        const std::size_t bytes = static_cast<std::size_t>(n * blockBytes);
        std::uint8_t* data = nullptr;
        // The mapping is used in place only if the whole window lies inside the file; otherwise
        // the tail would point past the mapping.
        if (spec.kind != OpKind::Read && mapped != nullptr && offset + bytes <= fileBytes) {
            data = mapped + offset;
        } else {
            // Refilled for each window, so neither data from the previous window nor a gap left by
            // a short read shows up; untouched bytes look erased.
            buf.assign(bytes, 0xFF);
            if (spec.kind != OpKind::Read) s.image.read(offset, buf.data(), bytes);
            data = buf.data();
        }
        ImagePageInfo ipi{};
        ipi.data_begin_p = data;
        // The end pointer is inclusive: it addresses the last byte, not the one after it.
        ipi.data_end_p = data + bytes - 1;
        // The 64-bit file offset is handed over as two 32-bit halves.
        ipi.image_offset = static_cast<std::uint32_t>(offset);
        ipi.image_offset_hi = static_cast<std::uint32_t>(offset >> 32);
        ipi.start_blk = b;
        ipi.num_blks = n;
        ipi.mode = job_.fpga == FpgaKind::HyperFeed ? IPI_MODE_HYPERFEED : 0;
        ipi.stream_pos_hi = 0xFFFFFFFFu;
        ipi.stream_pos_lo = 0xFFFFFFFFu;
        const bool ok = call(
            rec.name,
            [&] {
                int rc = spec.kind == OpKind::Program  ? pg->Program(ipi)
                         : spec.kind == OpKind::Verify ? pg->Verify(ipi)
                                                       : pg->Read(ipi);
                return static_cast<std::uint32_t>(rc);
            },
            curOp, total, rec);
        // Written before the outcome is checked, so the file also holds the window in which a read
        // failed. With readEnd 80, a window of blocks 64 to 99 contributes just its first 16.
        if (readOut != nullptr && b < readEnd) {
            const std::uint32_t keep = std::min(n, readEnd - b);
            readOut->write(reinterpret_cast<const char*>(data),
                           static_cast<std::streamsize>(keep * blockBytes));
        }
        // The first window that throws or returns a nonzero code ends the pass; rec keeps the
        // result of that window.
        if (!ok || rec.result != 0) return false;
    }
    return true;
}

// Program and Verify make one pass for the sockets together, while Read repeats the pass per
// socket. The record's report range is filled in by the caller, which knows the count from before
// the call.
OpRecord JobRunner::paged(const OpSpec& spec, std::uint32_t curOp) {
    Sim& s = *sim_;
    host::Host& h = *s.host;
    OpRecord rec;
    rec.name = OpKindName(spec.kind);
    // The whole image area; the scheme decides how far to go. OTP data after the device's
    // blocks is named by the sector indexes after the last block.
    std::uint32_t area = result_.areaBlocks;
    if (job_.device.otpSectors != 0 && job_.imageBytes > job_.device.deviceBytes())
        area = job_.device.blocks + job_.device.otpSectors;
    // A block count of 0 in the job means up to the end of the area.
    const std::uint32_t end = spec.blocks == 0 ? area : spec.firstBlock + spec.blocks;
    rec.passed = true;
    if (spec.kind != OpKind::Read) {
        rec.passed = pagedPass(spec, curOp, end, rec, nullptr, 0);
        return rec;
    }
    // Read runs once per socket, each read through the single data port, so that every
    // socket's data comes back.
    const std::uint32_t readEnd = std::min(end, std::max(schemeCount(true), spec.firstBlock));
    for (SocketRecord& sr : result_.sockets) {
        // Sockets that are empty or have dropped out of the active set cannot deliver data.
        if (sr.empty || ((h.activeMask() >> sr.dut) & 1u) == 0) continue;
        std::ofstream out;
        // Stays null without an output folder; the read itself still runs and can still fail.
        std::ofstream* sink = nullptr;
        if (!outDir_.empty()) {
            sr.readFile = "read-socket-" + std::to_string(sr.number) + ".bin";
            out.open(outDir_ + "/" + sr.readFile, std::ios::binary | std::ios::trunc);
            sink = &out;
        }
        // Restricts the host to this socket for one pass and must be set back to -1 afterwards.
        // call() turns exceptions into record fields, so the reset is reached even when a window
        // throws.
        h.config().singleDut = static_cast<int>(sr.dut);
        const bool ok = pagedPass(spec, curOp, end, rec, sink, readEnd);
        h.config().singleDut = -1;
        if (sink != nullptr) {
            sr.readBytes = static_cast<std::uint64_t>(out.tellp());
            out.close();
            // Tested after close(), because buffered data is flushed there and a full disk may
            // show up no earlier.
            if (!out) result_.hostErrors.push_back("cannot write " + outDir_ + "/" + sr.readFile);
        }
        // A failed read ends the operation; the remaining sockets are not read.
        if (!ok) {
            rec.passed = false;
            break;
        }
    }
    return rec;
}

// Initialize and the settings check can end the job early, since no supply has been switched on
// yet. From PowerUp on there is no early return: a failure clears `going`, the remaining
// operations are recorded as skipped, and PowerDown still runs.
void JobRunner::runOperations() {
    Sim& s = *sim_;
    host::Host& h = *s.host;
    FlashAlg* flash = static_cast<FlashAlg*>(s.alg);
    StdNand* alg = AsStdNand(s.alg);
    // Created before the first call, so that finish() has socket records to fill even when
    // Initialize fails.
    for (const SocketSpec& spec : job_.sockets) {
        SocketRecord r;
        r.number = spec.number;
        r.dut = spec.dut();
        r.empty = spec.empty;
        result_.sockets.push_back(r);
    }

    // One host call; IDCheck passes on a true answer, the others on 0 (or no result at all).
    enum class Pass { Zero, True };
    auto simple = [&](const std::string& name, std::uint32_t total,
                      const std::function<std::uint32_t()>& op, Pass pass) {
        OpRecord rec;
        rec.name = name;
        // firstReport and endReport enclose the reports made during this operation; the end is
        // exclusive, so equal values mean there were none.
        rec.firstReport = h.failReports().size();
        s.ticks = 0;
        const bool ok = call(name, op, 0, total, rec);
        rec.passed = ok && (pass == Pass::True ? rec.result == 1 : rec.result == 0);
        rec.endReport = h.failReports().size();
        if (progress_) progress_(name, s.ticks, total, h.failedMask(), true);
        result_.ops.push_back(rec);
        return rec.passed;
    };
    // For calls that return nothing: the wrapper supplies 0, so such a step passes unless it
    // throws.
    auto noResult = [&](const std::string& name, std::uint32_t total, void (ZVAlgorithm::*fn)()) {
        ZVAlgorithm* face = s.alg;
        return simple(
            name, total,
            [face, fn] {
                (face->*fn)();
                return 0u;
            },
            Pass::Zero);
    };
    auto code = [](int rc) { return static_cast<std::uint32_t>(rc); };

    if (!noResult("Initialize", 0, &ZVAlgorithm::Initialize)) return;
    // Needs the scheme object, so it follows a successful Initialize.
    noteScheme(alg);
    if (!checkSettings()) return;
    // Catches an interrupt that arrives between operations, when the module makes no stop check.
    // It also returns true for a stop already recorded by the block check.
    auto interrupted = [&] {
        if (!result_.stopped && interrupt_ != nullptr && interrupt_->load() != 0) {
            result_.stopped = true;
            result_.stopReason = "interrupted by the operator after " + s.op;
        }
        return result_.stopped;
    };
    if (interrupted()) return;

    const std::uint32_t devBlocks = job_.device.blocks;
    bool going = noResult("PowerUp", devBlocks, &ZVAlgorithm::PowerUp);
    result_.schemeBlocks = schemeCount(false);
    // Uses the scheme's count taken on the line above, and runs before the first operation so that
    // unplaceable data is found while the devices are still unchanged.
    if (going && !interrupted()) going = checkPlacement();
    bool programmed = false;
    for (const OpSpec& spec : job_.ops) {
        // The module may ask for a setting of the wrong kind as late as during an operation, so
        // the host's list is looked at again before each one.
        if (going && result_.settingsError.empty() && !h.settingKindErrors().empty()) {
            result_.settingsError = h.settingKindErrors().front();
            going = false;
        }
        if (!going || interrupted() || (h.activeMask() & h.jobMask()) == 0) {
            // Skipped operations still get a record, so the results keep one entry per operation
            // of the job, in the same order.
            OpRecord skipped;
            skipped.name = OpKindName(spec.kind);
            skipped.ran = false;
            skipped.firstReport = skipped.endReport = h.failReports().size();
            result_.ops.push_back(skipped);
            continue;
        }
        switch (spec.kind) {
            case OpKind::IDCheck:
                // The boolean is turned into 1 or 0, and Pass::True accepts 1, the reverse of the
                // other operations, where 0 is success.
                going = simple(
                    "IDCheck", 0, [&] { return flash->IDCheck() ? 1u : 0u; }, Pass::True);
                break;
            case OpKind::Erase:
                going = simple(
                    "Erase", devBlocks, [&] { return code(flash->Erase()); }, Pass::Zero);
                break;
            case OpKind::BlankCheck:
                going = simple(
                    "BlankCheck", devBlocks, [&] { return code(flash->BlankCheck()); }, Pass::Zero);
                break;
            case OpKind::Protect:
                going = simple(
                    "Protect", 0, [&] { return code(flash->Protect()); }, Pass::Zero);
                break;
            case OpKind::Program:
            case OpKind::Verify:
            case OpKind::Read: {
                // The host's current-operation word: 3 program, 10 verify after programming,
                // 13 a verify on its own.
                std::uint32_t curOp = 0;
                if (spec.kind == OpKind::Program) curOp = 3;
                // For the operations Verify, Program, Verify the words are 13, 3 and 10.
                if (spec.kind == OpKind::Verify) curOp = programmed ? 10 : 13;
                // Taken before paged() runs, because that function returns a fresh record and
                // would lose an earlier value.
                const std::size_t first = h.failReports().size();
                OpRecord rec = paged(spec, curOp);
                rec.firstReport = first;
                rec.endReport = h.failReports().size();
                if (progress_) progress_(rec.name, s.ticks, 0, h.failedMask(), true);
                result_.ops.push_back(rec);
                going = rec.passed;
                if (spec.kind == OpKind::Program) programmed = true;
                break;
            }
        }
    }

    // Taken while the supplies are still on and whether or not the operations passed, so a failed
    // job also shows its bad blocks and block map.
    snapshot();
    // The supplies go off whenever power-up was attempted, as the programmer does at job end,
    // a stopped job too; power-down's own checks are not answered with stop.
    s.poweringDown = true;
    noResult("PowerDown", devBlocks, &ZVAlgorithm::PowerDown);
}

// Once Initialize has run, the module has asked for the settings it reads up front. A job
// setting it has not asked for, that its sources never name, and that lies close to one it
// asked for is a misspelling: the job would run with the default instead.
bool JobRunner::checkSettings() {
    const host::Host& h = *sim_->host;
    std::vector<std::string> names;
    for (const auto& kv : job_.values) names.push_back(kv.first);
    for (const auto& kv : job_.strings) names.push_back(kv.first);
    std::sort(names.begin(), names.end());
    // An empty text means no misspelling was found. A setting of the wrong kind is looked at only
    // then, so the misspelling is the one reported.
    result_.settingsError = MisspeltSetting(names, h.settingsAsked());
    if (result_.settingsError.empty() && !h.settingKindErrors().empty())
        result_.settingsError = h.settingKindErrors().front();
    return result_.settingsError.empty();
}

// Image blocks past the scheme's count are never written. Erased ones are only left out;
// data there fails the job before anything is programmed.
bool JobRunner::checkPlacement() {
    bool paged = false;
    for (const OpSpec& op : job_.ops)
        paged = paged || op.kind == OpKind::Program || op.kind == OpKind::Verify;
    const std::uint32_t count = result_.schemeBlocks;
    const std::uint32_t image = job_.imageBlocks();
    // Nothing needs checking if the job neither programs nor verifies, if the scheme gives no
    // count, or if the whole image fits.
    if (!paged || count == 0 || image <= count) return true;
    const std::uint32_t first =
        FirstDataBlock(sim_->image, count, image, job_.device.blockBytes());
    // With a count of 1000 and an image of 1024 blocks, blank blocks 1000 to 1023 give leftOut 24.
    // Data in block 1010 would instead set unplacedError and skip the operations.
    if (first == image) {
        result_.leftOut = image - count;
        return true;
    }
    std::ostringstream m;
    m << "image block " << first << " holds data, but the scheme places only " << count
      << " image blocks (0-" << count - 1 << "); image blocks " << count << "-" << image - 1
      << " would never be written";
    result_.unplacedError = m.str();
    return false;
}

// Purely informative: the scheme fields are filled only if the job gives the setting and both
// lookups succeed, and no failure here stops the job.
void JobRunner::noteScheme(StdNand* alg) {
    if (alg->Scheme() == nullptr) return;
    const char* setting =
        job_.device.builtIn ? alg_params.bb_setting_name : g_records.params.bb_setting_name;
    auto it = job_.values.find(setting != nullptr ? setting : "Bad block handling type");
    BB_QUERY_FUNC q = nullptr;
    const char* name = nullptr;
    // The order of the conditions matters: the first lookup fills q, which the second uses to find
    // the name.
    if (it != job_.values.end() &&
        BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(it->second), &q) &&
        BadBlockMgr::BBSchemeGetName(q, &name)) {
        result_.schemeKnown = true;
        result_.schemeId = it->second;
        result_.schemeName = name;
    }
}

void JobRunner::snapshot() {
    Sim& s = *sim_;
    StdNand* alg = AsStdNand(s.alg);
    const std::uint8_t* table = alg->PrimaryBadBlockInfo();
    BadBlockMgr* scheme = alg->Scheme();
    // Stays 0 without a scheme, which also keeps the translation loop below from using a null
    // pointer.
    std::uint32_t mapped = 0;
    if (scheme != nullptr) {
        try {
            mapped = scheme->NumBlocksProgGet();
        } catch (const host::HostThrow&) {
            mapped = 0;
        }
    }
    for (SocketRecord& r : result_.sockets) {
        r.badBlocks.clear();
        if (table != nullptr)
            for (std::uint32_t b = 0; b < job_.device.blocks; ++b)
                if (table[b] & (1u << r.dut)) r.badBlocks.push_back(b);
        // -1 stands for "no physical block" until a translation replaces it.
        r.blockMap.assign(mapped, -1);
    }
    for (std::uint32_t l = 0; l < mapped; ++l) {
        // One physical block per DUT comes back for a logical block, since sockets with different
        // bad blocks map it differently.
        std::uint32_t phys[4] = {};
        try {
            // A throw ends the map for all sockets at this block, including those with good blocks
            // left; the remaining entries keep -1.
            scheme->BlockNumTranslate(l, phys);
        } catch (const host::HostThrow&) {
            break;  // beyond the good blocks of some socket
        }
        for (SocketRecord& r : result_.sockets) r.blockMap[l] = phys[r.dut];
    }
}

// Reads the simulated device directly, without the module, so it works after run() while the
// runner exists. `last` is inclusive, and a first above it creates an empty file. On failure
// *error is written, so the pointer must not be null.
bool JobRunner::dump(unsigned dut, std::uint32_t first, std::uint32_t last, const std::string& path,
                     std::string* error) const {
    if (!sim_ || !sim_->prog || !sim_->prog->present(dut)) {
        *error = "no device in the socket";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        *error = "cannot create '" + path + "'";
        return false;
    }
    const DeviceSpec& d = job_.device;
    std::vector<std::uint8_t> page(d.pageBytes());
    for (std::uint32_t b = first; b <= last; ++b) {
        // With 1024 blocks per die, device block 1500 is block 476 of die 1.
        const unsigned die = b / d.blocksPerDie();
        const std::uint32_t block = b % d.blocksPerDie();
        for (std::uint32_t p = 0; p < d.pagesPerBlock; ++p) {
            sim_->prog->die(dut, die).readPage(block, p, page.data());
            out.write(reinterpret_cast<const char*>(page.data()),
                      static_cast<std::streamsize>(page.size()));
        }
    }
    // Closed before the stream is tested, so that an error while flushing the last data is
    // reported too.
    out.close();
    if (!out) {
        *error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace nandprog
