// Polls and register-path compares the model answers without making every access: each case
// runs read by read (a bus hook makes the model take every access), traced, and untraced, and
// all three must agree on values, read counts, time, accesses and register state, the traced
// one's waits standing for the reads of the first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nand_bus.h"
#include "platform/sim/checker.h"

using namespace simtest;

namespace {

// The values 0, 1 and 2 index the o[3] arrays in both tests, so reordering the enumerators changes
// which run is compared with which.
enum class Mode { ReadByRead, Traced, Quiet };

struct Outcome {
    std::vector<std::uint32_t> values;  // poll: value, reads; compare: (words, mask) per run
    std::uint64_t ns = 0, accesses = 0;
    std::vector<std::uint32_t> regs;    // DUT_DATA 1-4, CMPDATA
    std::vector<std::string> trace;     // every record, waits expanded
    std::size_t waits = 0;
    bool threw = false;
};

// Measures act alone on a rig the caller has already prepared: time and accesses are differences,
// so setup traffic doesn't count. A ProtocolError is caught rather than passed on, so a poll cut
// short still yields a full Outcome to compare.
Outcome observe(Rig& r, Mode mode, const std::function<void(Outcome&)>& act) {
    sim::Trace& t = r.prog.trace();
    if (mode != Mode::Quiet) {
        t.setLimit(0);
        // Records from before this point are dropped, so that the compared trace covers act alone.
        t.clear();
        t.enable(true, true);
    }
    if (mode == Mode::ReadByRead) t.setBusHook([](const sim::TraceRecord&) {});
    Outcome o;
    const std::uint64_t t0 = r.prog.clock().ns(), a0 = r.prog.bus().accesses();
    try {
        act(o);
    } catch (const sim::ProtocolError&) {
        o.threw = true;
    }
    o.ns = r.prog.clock().ns() - t0;
    o.accesses = r.prog.bus().accesses() - a0;
    // Taken after the time and access differences, so that looking at the registers cannot enter
    // either figure.
    for (unsigned i : {13u, 14u, 15u, 16u, 27u}) o.regs.push_back(r.prog.fpga().reg(i));
    // Quiet skips the clear and enable above, so trace and waits mean nothing for that mode and
    // the tests leave them out of its comparison.
    for (const auto& rec : sim::Trace::expand(t.records())) o.trace.push_back(sim::Trace::format(rec));
    for (const auto& rec : t.records()) o.waits += rec.kind == sim::TraceKind::Wait;
    t.setBusHook(nullptr);
    t.enable(false, false);
    return o;
}

// Leaves out trace and waits, which differ between modes by design; the poll test checks those
// separately.
void expectSame(const Outcome& a, const Outcome& b, const char* what) {
    EXPECT_EQ(a.values, b.values) << what;
    EXPECT_EQ(a.ns, b.ns) << what;
    EXPECT_EQ(a.accesses, b.accesses) << what;
    EXPECT_EQ(a.regs, b.regs) << what;
    EXPECT_EQ(a.threw, b.threw) << what;
}

// Keeps the low byte of each word, so 0x1234 becomes 0x34: on the 8-bit bus a page word carries
// one byte.
std::vector<std::uint8_t> bytesOf(const std::vector<std::uint16_t>& w) {
    return std::vector<std::uint8_t>(w.begin(), w.end());
}

// ---- polls ----

struct PollCase {
    const char* name;
    std::function<void(sim::ProgrammerConfig&)> config;
    std::function<void(Rig&)> start;  // leaves the register to poll changing with time
    plat::addr_t addr;
    // Access size in bytes: 2 selects the 16-bit poll, any other value the 32-bit one.
    unsigned width;
    std::uint32_t mask, want;
    unsigned long maxReads;
    // Looked at only when the poll returns; a case that ends in a ProtocolError is checked by its
    // name instead.
    bool timesOut;
};

// Programs page 1 of block 3 (64 * 3 + 1 = 193) and leaves the status command active. The compare
// mask ~0x40 excludes everything but bit 6, the NAND ready bit, so the gang port reads as a mask
// of the sockets still busy and reaches 0 once all are ready.
void programAll(Rig& r) {
    r.bus.program(64 * 3 + 1, pattern(2112, 3));
    r.bus.compare(0x40, static_cast<std::uint16_t>(~0x40));
    r.bus.cmd(0x70);
}

void engineProgram(Rig&) {
    plat::wr<std::uint32_t>(sim::addr::kSmControl, 0x0315);
    plat::wr<std::uint32_t>(sim::addr::kSmLength, 2112);
    plat::wr<std::uint32_t>(sim::addr::kSmDataMask, 0xFF);
    // This write starts the engine, so it must follow the control, length and mask settings. The
    // poll then waits for the low byte of the same register to become 0.
    plat::wr<std::uint32_t>(sim::addr::kSmCmd, 0x100);
}

TEST(Poll, SkippedReadsCountAndCostAsTheReadsTheyStandFor) {
    const auto none = [](sim::ProgrammerConfig&) {};
    const PollCase cases[] = {
        {"program on four sockets", none, programAll, sim::addr::kGangPort, 2, 0xFFFF, 0, 500, false},
        {"one socket ready later",
         [](sim::ProgrammerConfig& c) { c.faults.slowBusy(sim::Loc{2, sim::kAny, sim::kAny, sim::kAny}, sim::OpKind::Program, 37); },
         programAll, sim::addr::kGangPort, 2, 0xFFFF, 0, 500, false},
        {"stuck busy times out",
         [](sim::ProgrammerConfig& c) { c.faults.stuckBusy(sim::Loc{1, sim::kAny, sim::kAny, sim::kAny}, sim::OpKind::Program); },
         programAll, sim::addr::kGangPort, 2, 0xFFFF, 0, 300, true},
        {"watchdog read stays real",
         [](sim::ProgrammerConfig& c) {
             // The limit lies below the 5000 reads the poll may make, so with socket 0 stuck the
             // watchdog throws before the poll can give up.
             c.timing.watchdogReads = 1000;
             c.faults.stuckBusy(sim::Loc{0, sim::kAny, sim::kAny, sim::kAny}, sim::OpKind::Program);
         },
         programAll, sim::addr::kGangPort, 2, 0xFFFF, 0, 5000, false},
        {"engine program", none, engineProgram, sim::addr::kSmCmd, 4, 0xFF, 0, 1000001, false},
        {"engine never idle", [](sim::ProgrammerConfig& c) { c.faults.engineNeverIdle = true; }, engineProgram,
         sim::addr::kSmCmd, 4, 0xFF, 0, 100001, true},
        {"mass-storage load", [](sim::ProgrammerConfig& c) { c.fpga = sim::FpgaConfig::hyperFeed(); },
         [](Rig&) { plat::wr<std::uint32_t>(sim::addr::kHfMsCtrl, (15u << 24) | (1u << 17)); },
         sim::addr::kHfMsCtrl, 4, 0x400, 0, 750001, false},
    };
    for (const PollCase& c : cases) {
        Outcome o[3];
        for (Mode m : {Mode::ReadByRead, Mode::Traced, Mode::Quiet}) {
            sim::ProgrammerConfig cfg;
            c.config(cfg);
            // Every mode gets a fresh rig with the same config and start, so that a difference can
            // come only from how the reads were made.
            Rig r(cfg);
            c.start(r);
            o[static_cast<int>(m)] = observe(r, m, [&](Outcome& out) {
                unsigned long reads = 0;
                const std::uint32_t v =
                    c.width == 2 ? plat::pollUntil<std::uint16_t>(c.addr, static_cast<std::uint16_t>(c.mask),
                                                                  static_cast<std::uint16_t>(c.want), c.maxReads, 10, &reads)
                                 : plat::pollUntil<std::uint32_t>(c.addr, c.mask, c.want, c.maxReads, 0, &reads);
                // Not reached when the poll throws: values then stays empty in each mode and still
                // compares equal.
                out.values = {v, static_cast<std::uint32_t>(reads)};
            });
        }
        const Outcome& single = o[0];
        expectSame(single, o[1], c.name);
        expectSame(single, o[2], c.name);
        EXPECT_EQ(o[1].trace, single.trace) << c.name;
        // Read by read must record no wait and the traced run at least one; without the second
        // check the case could pass with no read skipped at all.
        EXPECT_EQ(single.waits, 0u) << c.name;
        EXPECT_GT(o[1].waits, 0u) << c.name << ": nothing was skipped";
        if (!single.threw) {
            ASSERT_EQ(single.values.size(), 2u) << c.name;
            // Using up maxReads counts as a timeout. The stuck socket must give exactly 300 reads
            // with some masked bit still set, while a case that ends normally must stop earlier
            // with the wanted value.
            EXPECT_EQ(single.values[1] == c.maxReads, c.timesOut) << c.name << " reads " << single.values[1];
            EXPECT_EQ((single.values[0] & c.mask) == c.want, !c.timesOut) << c.name;
        } else {
            // Only this case may throw, and it is recognised by its text, so renaming it in the
            // table means changing it here too.
            EXPECT_EQ(std::string(c.name), "watchdog read stays real");
        }
    }
}

// ---- register-path compare ----

struct CompareCase {
    const char* name;
    unsigned width;             // bus bits
    // Set bits are left out of the compare: 0xFF00 compares the low byte only, 0x0000 all 16 bits.
    std::uint16_t cmpMask;
    struct Diff {
        unsigned dut;
        std::uint32_t word;
    };
    std::vector<Diff> diffs;    // a bit cleared on that DUT at that word
    // Counted from the start of the page. Fewer than a full page leaves a word for one further
    // read after the compare; a full page gets none, as that would be a read past the end.
    std::size_t words;
};

TEST(CompareRun, PageRegistersAnswerAsTheWordLoop) {
    const CompareCase cases[] = {
        {"equal page", 8, 0xFF00, {}, 2112},
        {"equal start of a page", 8, 0xFF00, {}, 1000},
        {"two sockets differ apart", 8, 0xFF00, {{2, 700}, {0, 1500}}, 2112},
        {"two sockets differ at one word", 8, 0xFF00, {{1, 5}, {3, 5}}, 2112},
        {"high byte compared", 8, 0x0000, {}, 16},
        {"16-bit bus", 16, 0x0000, {{3, 300}}, 1056},
    };
    for (const CompareCase& c : cases) {
        sim::ProgrammerConfig cfg;
        if (c.width == 16) {
            cfg.device.dataWidth = 16;
            cfg.device.mainWords = 1024;
            cfg.device.spareWords = 32;
        }
        const std::vector<std::uint16_t> img = pattern(cfg.device.pageWords(), 9, c.width == 8);
        Outcome o[3];
        // The traced mode is not run here, so o[1] stays empty and only o[0] and o[2] are
        // compared.
        for (Mode m : {Mode::ReadByRead, Mode::Quiet}) {
            Rig r(cfg);
            for (unsigned s = 0; s < 4; ++s) {
                std::vector<std::uint16_t> page = img;
                // Each socket starts from the same image, and a diff shows only at a word where
                // the pattern has bit 0 set.
                for (const auto& d : c.diffs)
                    if (d.dut == s) page[d.word] = static_cast<std::uint16_t>(page[d.word] & ~1u);
                // Stored straight into each die rather than over the gang bus, so that the sockets
                // can hold different pages.
                if (c.width == 8)
                    r.prog.die(s).programPage(5, 2, bytesOf(page).data());
                else
                    r.prog.die(s).programPage(5, 2, reinterpret_cast<const std::uint8_t*>(page.data()));
            }
            // Page 64 * 5 + 2 = 322 is the page 2 of block 5 written above.
            r.bus.readPage(64 * 5 + 2);
            plat::wr<std::uint16_t>(sim::addr::kCmpMask, c.cmpMask);
            const std::vector<std::uint8_t> bytes = bytesOf(img);
            o[static_cast<int>(m)] = observe(r, m, [&](Outcome& out) {
                // A run may end before the remaining words are done, and the next one resumes
                // after the k words it covered. Recording each pair means that both modes must
                // break at the same places, not merely agree on the total. The loop ends only if
                // every run covers at least one word.
                for (std::size_t i = 0; i < c.words;) {
                    std::uint16_t mask = 0;
                    const std::size_t k = c.width == 8
                                              ? plat::compareRun(sim::addr::kCmpData, sim::addr::kGangPort,
                                                                 bytes.data() + i, c.words - i, &mask)
                                              : plat::compareRun(sim::addr::kCmpData, sim::addr::kGangPort,
                                                                 img.data() + i, c.words - i, &mask);
                    out.values.push_back(static_cast<std::uint32_t>(k));
                    out.values.push_back(mask);
                    i += k;
                }
                // The next read takes the word after the last compared.
                if (c.words < cfg.device.pageWords()) out.values.push_back(r.bus.gangRead());
                // The dies' read positions must come out the same even where the model answered
                // without making each access.
                for (unsigned s = 0; s < 4; ++s) out.values.push_back(r.prog.die(s).column());
            });
            EXPECT_TRUE(r.prog.checker().clean()) << c.name << ": " << r.violations();
        }
        expectSame(o[0], o[2], c.name);
    }
}

}  // namespace
