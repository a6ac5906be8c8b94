// FPGA identification: which loaded FPGA is accepted, refused or ignored, what the operator is
// told, and which bus paths each one enables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ose/ose_sim.h"
#include "tests/nand/api/rig.h"

namespace nandtest {
namespace {

// A refused row carries the code and message of the throw; an accepted one has code 0 and no
// message. The flags are the driver's expected answers after init(), for refused rows as well,
// except records, which is compared only after acceptance.
struct IdCase {
    const char* name;
    std::uint16_t version;
    std::uint8_t revision;  // register 12 bits 24-31
    std::uint32_t code;     // 0 = accepted
    const char* message;    // of the throw
    const char* logLine;    // identification line in the event log; nullptr = none
    bool engine, hyperFeed, dutCe, records;
};

// Version 7 is refused, while 8 and 0xFFF pass as standard; 0x1234 passes without an
// identification line or an extra path. On 0xF110 the per-DUT chip enable is absent at revision 3
// and present at 6. The lowest Hyper-Feed revision depends on the version: 1 is refused on 0xF112
// but accepted on 0xF117. A refused 0xF112 already reports the engine as installed, a refused
// 0xF111 does not.
const IdCase kIdCases[] = {
    {"V7Refused", 0x0007, 0, 553, "wrong FPGA version",
     "I expect to see a standard FPGA version 8 or higher, but this is version 0x7", false, false,
     false, false},
    {"V8Standard", 0x0008, 0, 0, nullptr, "Using standard FPGA (0x8)", false, false, false, false},
    {"VFFFStandard", 0x0FFF, 9, 0, nullptr, "Using standard FPGA (0xFFF)", false, false, false,
     false},
    {"V1234Silent", 0x1234, 0, 0, nullptr, nullptr, false, false, false, false},
    {"TsopX16", 0xF019, 0, 0, nullptr, "Using Nandx16 TSOP FPGA (0xF019)", false, false, false,
     false},
    {"F110Rev3", 0xF110, 3, 0, nullptr, "Using Nand accelerated FPGA (0xF110; revision 3)", true,
     false, false, false},
    {"F110Rev6", 0xF110, 6, 0, nullptr, "Using Nand accelerated FPGA (0xF110; revision 6)", true,
     false, true, false},
    {"F111Rev2Refused", 0xF111, 2, 32, "obsolete FPGA revision 0x2",
     "Using Nand accelerated FPGA (0xF111; revision 2)", false, false, false, false},
    {"F116Rev1", 0xF116, 1, 0, nullptr, "Using Nand accelerated FPGA (0xF116; revision 1)", true,
     false, false, true},
    {"F112Hf2", 0xF112, 2, 0, nullptr, "Using Nand-HF FPGA (0xF112; revision 2)", true, true, false,
     false},
    {"F112Hf1Refused", 0xF112, 1, 32, "obsolete FPGA revision 0x1",
     "Using Nand-HF FPGA (0xF112; revision 1)", true, false, false, false},
    {"F117Hf1", 0xF117, 1, 0, nullptr, "Using Nand-HF FPGA (0xF117; revision 1)", true, true, false,
     true},
};

class Identify : public ::testing::TestWithParam<IdCase> {};

TEST_P(Identify, AcceptsOrRefusesAndEnablesPaths) {
    const IdCase& c = GetParam();
    RigConfig cfg;
    cfg.sim.fpga.version = c.version;
    cfg.sim.fpga.revision = c.revision;
    Rig rig(cfg);
    const Outcome o = rig.init();

    char first[64];
    // This line is expected for every version, refused ones included, and shows the revision byte
    // as loaded, even where the driver then moves it to the Hyper-Feed revision.
    std::snprintf(first, sizeof first, "FPGA version (0x%X; revision %d)", c.version, c.revision);
    EXPECT_TRUE(rig.host().eventLogContains(first)) << rig.host().eventLogText();
    if (c.logLine != nullptr) {
        EXPECT_TRUE(rig.host().eventLogContains(c.logLine)) << rig.host().eventLogText();
    } else {
        EXPECT_FALSE(rig.host().eventLogContains("Using ")) << rig.host().eventLogText();
    }

    if (c.code == 0) {
        EXPECT_FALSE(o.threw) << o.thrown.code << " " << o.thrown.msg;
    } else {
        ASSERT_TRUE(o.threw);
        EXPECT_EQ(o.thrown.code, c.code);
        EXPECT_EQ(o.thrown.msg, c.message);
    }
    // Checked after a throw too, because these answers depend on how far Initialize got before it
    // refused the FPGA.
    EXPECT_EQ(rig.nand().SpeedUpInstalled(), c.engine);
    EXPECT_EQ(rig.nand().IsHFSupported(), c.hyperFeed);
    EXPECT_EQ(rig.nand().IsDUTSpecificCESupported(), c.dutCe);
    if (c.code == 0) {
        EXPECT_EQ(rig.nand().HasBitErrRecords(), c.records);
    }
    EXPECT_EQ(rig.nand().FPGAVerGet(), c.version);
}

INSTANTIATE_TEST_SUITE_P(Versions, Identify, ::testing::ValuesIn(kIdCases),
                         [](const ::testing::TestParamInfo<IdCase>& i) { return i.param.name; });

// The refusal text goes to the debug output exactly as it is thrown.
TEST(Identify, ObsoleteRevisionIsWrittenToTheDebugOutput) {
    const struct {
        std::uint16_t version;
        std::uint8_t revision;
        const char* text;
    } cases[] = {{0xF111, 2, "obsolete FPGA revision 0x2"},
                 {0xF112, 1, "obsolete FPGA revision 0x1"}};
    for (const auto& c : cases) {
        RigConfig cfg;
        cfg.sim.fpga.version = c.version;
        cfg.sim.fpga.revision = c.revision;
        Rig rig(cfg);
        ASSERT_TRUE(rig.init().threw);
        std::string text;
        // The message carries no line feed, so it may still sit in the pending text instead of a
        // finished line; both are joined before the search.
        for (const std::string& l : rig.debugLines()) text += l;
        text += ose_sim::debugPending();
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_EQ(text.find(std::string(c.text) + "\n"), std::string::npos) << text;
    }
}

TEST(Identify, HyperFeedRevisionMovesOutOfTheRevisionField) {
    RigConfig cfg;
    cfg.sim.fpga = sim::FpgaConfig::hyperFeed(5);
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    // Revision 5 is answered by FPGAHFRevGet while FPGARevGet drops to 0, so a minimum-revision
    // check on FPGARevGet sees 0 on this FPGA.
    EXPECT_EQ(rig.nand().FPGAHFRevGet(), 5);
    EXPECT_EQ(rig.nand().FPGARevGet(), 0);
    // Revision 0 means the per-DUT chip enable is never offered on a Hyper-Feed FPGA.
    EXPECT_FALSE(rig.nand().IsDUTSpecificCESupported());
}

TEST(Identify, NullHostReturnsOneAndTouchesNothing) {
    Rig rig;
    // The count is taken first because building the rig may already have used the bus; the null
    // host must be turned away before the first register access.
    const std::uint64_t before = rig.sim().bus().accesses();
    EXPECT_EQ(rig.nand().Initialize(nullptr, false), 1);
    EXPECT_EQ(rig.sim().bus().accesses(), before);
}

// The host's register fetches of Initialize, in order, on each kind of FPGA. The two data
// ports may come either way round; everything after them is fixed.
TEST(Identify, FetchesTheRegistersInOrder) {
    const sim::FpgaConfig fpgas[] = {sim::FpgaConfig::standard(), sim::FpgaConfig::accelerated(),
                                     sim::FpgaConfig::hyperFeed()};
    // One list serves all three kinds of FPGA: the fetches must not depend on which one is loaded.
    const std::vector<std::string> afterPorts = {
        "CompareDataRegGet()", "FPGARegPtrGet(4)",  "FPGARegPtrGet(0)",  "FPGARegPtrGet(1)",
        "FPGARegPtrGet(2)",    "FPGARegPtrGet(3)",  "FPGARegPtrGet(13)", "FPGARegPtrGet(14)",
        "FPGARegPtrGet(15)",   "FPGARegPtrGet(16)", "FPGARegPtrGet(7)",  "FPGARegPtrGet(26)",
        "FPGARegPtrGet(21)",   "FPGARegPtrGet(8)",  "FPGARegPtrGet(9)",  "FPGARegPtrGet(5)",
    };
    for (const sim::FpgaConfig& fpga : fpgas) {
        SCOPED_TRACE(fpga.version);
        RigConfig cfg;
        cfg.sim.fpga = fpga;
        Rig rig(cfg);
        // Calls logged while the rig was being built are skipped.
        const std::size_t start = rig.host().calls().size();
        ASSERT_FALSE(rig.init().threw);
        // A log that dropped entries could hide a missing or extra fetch, so the order check needs
        // zero drops.
        ASSERT_EQ(rig.host().callsDropped(), 0u);

        std::vector<std::string> fetched;
        const std::vector<std::string>& calls = rig.host().calls();
        for (std::size_t i = start; i < calls.size(); ++i) {
            const std::string& c = calls[i];
            // The filter keeps the register pointers, the two socket base addresses and
            // CompareDataRegGet(); other host calls in between do not matter.
            if (c.rfind("FPGARegPtrGet(", 0) == 0 || c.find("AddrGet()") != std::string::npos ||
                c.find("RegGet()") != std::string::npos)
                fetched.push_back(c);
        }
        // Two ports and 16 registers make 18. The check is fatal because begin() + 2 below would
        // be invalid on a list of fewer than two entries.
        ASSERT_EQ(fetched.size(), 2 + afterPorts.size()) << ::testing::PrintToString(fetched);
        std::vector<std::string> ports(fetched.begin(), fetched.begin() + 2);
        std::sort(ports.begin(), ports.end());
        EXPECT_EQ(ports,
                  (std::vector<std::string>{"GangSktBaseAddrGet()", "SingleSktBaseAddrGet()"}));
        EXPECT_EQ(std::vector<std::string>(fetched.begin() + 2, fetched.end()), afterPorts);
    }
}

// With code 0 the text must appear in the debug output; otherwise it must equal the thrown
// message.
struct SectorCase {
    const char* name;
    sim::FpgaConfig fpga;
    std::uint32_t perSector;
    std::uint32_t structure;
    std::uint32_t code;
    const char* text;  // throw message or debug line
};

// With 0 bits allowed the structure is not judged, so 9 passes, while the unknown value 4 is
// refused once a limit of 3 is set. 0xF110 has no error-bit records and is refused even with the
// valid structure 0. Texts are matched exactly, spelling and spaces included.
const SectorCase kSectorCases[] = {
    {"DisabledAnywhere", sim::FpgaConfig::standard(), 0, 9, 0,
     "Error Bits Checking for Sector Disabled"},
    {"NeedsRecords",
     {0xF110, 6},
     3,
     0,
     553,
     "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n"},
    {"Structure0", sim::FpgaConfig::accelerated(), 3, 0, 0,
     "Sector Structre for Error Bits: 528B (continuous from main area to spare area)"},
    {"Structure3OnHyperFeed", sim::FpgaConfig::hyperFeed(), 2, 3, 0,
     "Sector Structre for Error Bits:  AutoSize (512B of main area + num of spare area)"},
    {"UnknownStructure", sim::FpgaConfig::accelerated(), 3, 4, 553,
     "!Not supported option of 'sector structure for error bits' !\n"},
};

class SectorSettings : public ::testing::TestWithParam<SectorCase> {};

TEST_P(SectorSettings, AreCheckedAgainstTheFpga) {
    const SectorCase& c = GetParam();
    RigConfig cfg;
    cfg.sim.fpga = c.fpga;
    // A limit of 0 is not entered in the host's values, so that row also checks that the driver
    // then reports 0.
    if (c.perSector != 0) cfg.host.values["Error bits allowed per sector"] = c.perSector;
    cfg.host.values["sector structure for error bits"] = c.structure;
    Rig rig(cfg);
    const Outcome o = rig.init();
    if (c.code != 0) {
        ASSERT_TRUE(o.threw);
        EXPECT_EQ(o.thrown.code, c.code);
        EXPECT_EQ(o.thrown.msg, c.text);
        return;
    }
    ASSERT_FALSE(o.threw) << o.thrown.msg;
    EXPECT_TRUE(rig.debugContains(c.text));
    EXPECT_EQ(rig.nand().ErrBitsAllowedPerSectorGet(), c.perSector);
    if (c.perSector != 0) {
        char line[64];
        std::snprintf(line, sizeof line, "ErrBitsAllowedPerSector = #%u \n", c.perSector);
        EXPECT_TRUE(rig.debugContains(line));
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SectorSettings, ::testing::ValuesIn(kSectorCases),
                         [](const ::testing::TestParamInfo<SectorCase>& i) {
                             return i.param.name;
                         });

TEST(Identify, RestoresSavedWaitStatesBeforeTheSelfTests) {
    RigConfig cfg;
    cfg.sim.controller.or3Bit15 = true;
    Rig rig(cfg);
    // Disturb the wait-state field as another algorithm might have left it.
    const std::uint32_t or3 = sim::addr::kOR3;
    // Only bits 4 to 7 are replaced, with 7, which differs from the 2 expected after init(). The
    // write has to come before init(), which does the restoring.
    plat::wr<std::uint32_t>(or3, (rig.read32(or3) & ~0xF0u) | 0x70u);
    ASSERT_FALSE(rig.init().threw);
    EXPECT_EQ((rig.sim().controller().or3() >> 4) & 0xF, 2u);  // the model's board default
    // Bit 15 starts out set through or3Bit15 and has to be cleared by init().
    EXPECT_EQ(rig.sim().controller().or3() & 0x8000u, 0u);
}

}  // namespace
}  // namespace nandtest
