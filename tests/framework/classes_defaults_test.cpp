// The class framework's "not supported" defaults, slot by slot as the host reaches them, and the
// operations the framework answers itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FlashAlg.h"
#include "FlashAlg64.h"
#include "ZVAlgorithm.h"
#include "platform/ose/ose_sim.h"
#include "tests/framework/door_fake_api.h"

namespace {

using door_test::FakeApi;
using door_test::Thrown;

class PlainFlashAlg : public FlashAlg {
public:
    using FlashAlg::FlashAlg;
    ~PlainFlashAlg() = default;
};

class PlainFlashAlg64 : public FlashAlg64 {
public:
    using FlashAlg64::FlashAlg64;
};

const std::string kFlashAlgFile = "SW\\SRC\\include\\FlashAlg.cpp";
const std::string kFlashAlg64File = "SW\\SRC\\include\\FlashAlg64.cpp";

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One default: how the host reaches it, the line it throws with, what it returns without a host.
struct DefaultCase {
    const char* name;
    std::function<int(FlashAlg64&)> call;
    std::uint16_t line;
    const std::string* file;
    int result;
};

ImagePageInfo g_ipi{};

// Calls go through the faces the host holds: ZVAlgorithm* / FlashAlg* and AlgImagePaging*.
std::vector<DefaultCase> flashAlg64Cases() {
    auto zv = [](FlashAlg64& a) -> FlashAlg& { return a; };
    auto ip = [](FlashAlg64& a) -> AlgImagePaging& { return a; };
    const std::string* f = &kFlashAlg64File;
    const std::string* base = &kFlashAlgFile;
    return {
        {"PowerUp", [=](FlashAlg64& a) { static_cast<ZVAlgorithm&>(zv(a)).PowerUp(); return 0; }, 27, f, 0},
        {"PowerDown", [=](FlashAlg64& a) { static_cast<ZVAlgorithm&>(zv(a)).PowerDown(); return 0; }, 33, f, 0},
        {"IDCheck", [=](FlashAlg64& a) { return static_cast<int>(zv(a).IDCheck()); }, 39, f, 0},
        {"BlankCheck", [=](FlashAlg64& a) { return zv(a).BlankCheck(); }, 46, f, 2},
        {"Erase", [=](FlashAlg64& a) { return zv(a).Erase(); }, 53, f, 2},
        {"ProgramPaging", [=](FlashAlg64& a) { return ip(a).Program(g_ipi); }, 60, f, 2},
        {"Protect", [=](FlashAlg64& a) { return zv(a).Protect(); }, 67, f, 2},
        {"VerifyPaging", [=](FlashAlg64& a) { return ip(a).Verify(g_ipi); }, 74, f, 2},
        {"ReadPaging", [=](FlashAlg64& a) { return ip(a).Read(g_ipi); }, 81, f, 2},
        {"VerifySecProt", [=](FlashAlg64& a) { return ip(a).VerifySecProt(); }, 90, f, 2},
        {"ReadSecProt", [=](FlashAlg64& a) { return a.ReadSecProt(); }, 96, f, 2},
        {"EraseBlock", [=](FlashAlg64& a) { return zv(a).EraseBlock(1); }, 108, f, 0},
        {"ProgramBlock", [=](FlashAlg64& a) { return zv(a).ProgramBlock(1); }, 116, f, 0},
        {"ProtectBlock", [=](FlashAlg64& a) { return zv(a).ProtectBlock(1); }, 124, f, 0},
        {"Function1", [=](FlashAlg64& a) { return zv(a).Function1(nullptr, 0); }, 133, f, 0},
        {"Function2", [=](FlashAlg64& a) { return zv(a).Function2(nullptr, 0); }, 142, f, 0},
        {"Function3", [=](FlashAlg64& a) { return zv(a).Function3(nullptr, 0); }, 151, f, 0},
        {"Op1", [=](FlashAlg64& a) { return zv(a).Op1(nullptr, 0); }, 160, f, 0},
        {"Op2", [=](FlashAlg64& a) { return zv(a).Op2(nullptr, 0); }, 169, f, 0},
        {"Op3", [=](FlashAlg64& a) { return zv(a).Op3(nullptr, 0); }, 178, f, 0},
        // The ZVAlgorithm face keeps FlashAlg's own defaults for these three.
        {"Program", [=](FlashAlg64& a) { return zv(a).Program(); }, 61, base, 2},
        {"Verify", [=](FlashAlg64& a) { return zv(a).Verify(); }, 75, base, 2},
        {"Read", [=](FlashAlg64& a) { return zv(a).Read(); }, 82, base, 2},
    };
}

struct FlashAlgCase {
    const char* name;
    std::function<int(FlashAlg&)> call;
    std::uint16_t line;
    int result;
};

std::vector<FlashAlgCase> flashAlgCases() {
    auto root = [](FlashAlg& a) -> ZVAlgorithm& { return a; };
    return {
        {"PowerUp", [=](FlashAlg& a) { root(a).PowerUp(); return 0; }, 28, 0},
        {"PowerDown", [=](FlashAlg& a) { root(a).PowerDown(); return 0; }, 34, 0},
        {"IDCheck", [](FlashAlg& a) { return static_cast<int>(a.IDCheck()); }, 40, 0},
        {"BlankCheck", [](FlashAlg& a) { return a.BlankCheck(); }, 47, 2},
        {"Erase", [](FlashAlg& a) { return a.Erase(); }, 54, 2},
        {"Program", [](FlashAlg& a) { return a.Program(); }, 61, 2},
        {"Protect", [](FlashAlg& a) { return a.Protect(); }, 68, 2},
        {"Verify", [](FlashAlg& a) { return a.Verify(); }, 75, 2},
        {"Read", [](FlashAlg& a) { return a.Read(); }, 82, 2},
        {"EraseBlock", [](FlashAlg& a) { return a.EraseBlock(3); }, 90, 0},
        {"ProgramBlock", [](FlashAlg& a) { return a.ProgramBlock(3); }, 98, 0},
        {"ProtectBlock", [](FlashAlg& a) { return a.ProtectBlock(3); }, 106, 0},
        {"Function1", [](FlashAlg& a) { return a.Function1(nullptr, 1); }, 115, 0},
        {"Function2", [](FlashAlg& a) { return a.Function2(nullptr, 1); }, 124, 0},
        {"Function3", [](FlashAlg& a) { return a.Function3(nullptr, 1); }, 133, 0},
        {"Op1", [](FlashAlg& a) { return a.Op1(nullptr, 1); }, 142, 0},
        {"Op2", [](FlashAlg& a) { return a.Op2(nullptr, 1); }, 151, 0},
        {"Op3", [](FlashAlg& a) { return a.Op3(nullptr, 1); }, 160, 0},
    };
}

class ClassDefaults : public ::testing::Test {
protected:
    door_test::PhapiRegistrationGuard phapi_;
    FakeApi api_;
    DEVPARMS parms_{};
};

TEST_F(ClassDefaults, FlashAlg64DefaultsThrowNotSupportedWithTheirLineAndFile) {
    PlainFlashAlg64 alg(&parms_, nullptr, nullptr, nullptr, nullptr);
    alg.ProgApiPtrSet(&api_);
    for (const DefaultCase& c : flashAlg64Cases()) {
        try {
            c.call(alg);
            ADD_FAILURE() << c.name << " returned instead of throwing";
        } catch (const Thrown& t) {
            EXPECT_EQ(t.code, 33u) << c.name;
            EXPECT_EQ(t.line, c.line) << c.name;
            EXPECT_TRUE(endsWith(t.file, *c.file)) << c.name << ": " << t.file;
            EXPECT_FALSE(t.hasMessage) << c.name;
        }
    }
}

TEST_F(ClassDefaults, FlashAlgDefaultsThrowNotSupportedWithTheirLineAndFile) {
    PlainFlashAlg alg(&parms_, nullptr, nullptr);
    alg.ProgApiPtrSet(&api_);
    for (const FlashAlgCase& c : flashAlgCases()) {
        try {
            c.call(alg);
            ADD_FAILURE() << c.name << " returned instead of throwing";
        } catch (const Thrown& t) {
            EXPECT_EQ(t.code, 33u) << c.name;
            EXPECT_EQ(t.line, c.line) << c.name;
            EXPECT_TRUE(endsWith(t.file, kFlashAlgFile)) << c.name << ": " << t.file;
            EXPECT_FALSE(t.hasMessage) << c.name;
        }
    }
    EXPECT_TRUE(api_.supplies.empty()) << "FlashAlg's PowerUp does not switch supplies";
}

TEST_F(ClassDefaults, WithoutAHostTheDefaultsReturnTheirValue) {
    PlainFlashAlg64 alg64(&parms_, nullptr, nullptr, nullptr, nullptr);
    for (const DefaultCase& c : flashAlg64Cases()) EXPECT_EQ(c.call(alg64), c.result) << c.name;
    PlainFlashAlg alg(&parms_, nullptr, nullptr);
    for (const FlashAlgCase& c : flashAlgCases()) EXPECT_EQ(c.call(alg), c.result) << c.name;
}

TEST_F(ClassDefaults, IsSupportedAnswersPagingOnlyAndClearsTheOutWord) {
    PlainFlashAlg64 alg(&parms_, nullptr, nullptr, nullptr, nullptr);
    AlgImagePaging& paging = alg;
    struct Row {
        std::uint32_t query;
        bool answer;
    };
    for (Row r : {Row{0, true}, Row{1, false}, Row{2, false}, Row{7, false}}) {
        int target = 5;
        void* out = &target;
        EXPECT_EQ(paging.IsSupported(static_cast<AlgorithmTypes::ALG_SUPPORT_QUERY_E>(r.query), &out),
                  r.answer)
            << "query " << r.query;
        EXPECT_EQ(out, nullptr) << "query " << r.query;
        EXPECT_EQ(paging.IsSupported(static_cast<AlgorithmTypes::ALG_SUPPORT_QUERY_E>(r.query), nullptr),
                  r.answer)
            << "query " << r.query << " without out";
    }
}

TEST_F(ClassDefaults, RootPowerUpSwitchesSuppliesOneTwoThreeThenOffInTheSameOrder) {
    parms_.supply1_level = 180;
    parms_.supply2_level = 800;
    parms_.supply3_level = 175;
    ZVAlgorithm root(&parms_, nullptr);
    root.PowerUp();  // no host yet: nothing to call
    root.ProgApiPtrSet(&api_);
    root.PowerUp();
    root.PowerDown();
    const std::vector<FakeApi::SupplyCall> expected = {
        {1, 180, true}, {2, 800, true}, {3, 175, true}, {1, 0, true}, {2, 0, true}, {3, 0, true}};
    EXPECT_EQ(api_.supplies, expected);
}

TEST_F(ClassDefaults, ProgApiPtrSetRegistersOnlyAFlashHostInterface) {
    LM_Phapi::m_flashapi_p = nullptr;
    ZVAlgorithm root(&parms_, nullptr);
    root.ProgApiPtrSet(&api_);
    EXPECT_EQ(root.m_pProgAPI, &api_);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr) << "type 1 host interface is not registered";

    PlainFlashAlg flash(&parms_, nullptr, nullptr);
    EXPECT_EQ(flash.AlgoTypeGet(), AlgorithmTypes::ALGO_FLASH);
    EXPECT_EQ(flash.APITypeGet(), PROG_API_FLASH);
    flash.ProgApiPtrSet(&api_);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &api_);
    EXPECT_EQ(flash.m_flashapi_p, &api_);
}

TEST_F(ClassDefaults, ConstructionAndInitializeKeepTheRecordsAndHostAddresses) {
    parms_.num_sectors = 4096;
    DEVPINS pins[1] = {{PIN_VCC, 10}};
    DEVSECTORS sects[2] = {{0, 0x00020FFF}, {0x20FDF000, 0x20FFFFFF}};
    DEVSECTORGROUPS groups[1] = {{0, 0, 0x21000, 4096}};
    ose_sim::clearDebug();
    PlainFlashAlg64 alg(&parms_, pins, sects, groups, nullptr);
    EXPECT_EQ(ose_sim::debugLines(), std::vector<std::string>{"ZVAlgorithm Constructed\n"});

    FlashAlg& face = alg;
    EXPECT_EQ(face.GetDevParms(), &parms_);
    EXPECT_EQ(face.GetDevPins(), pins);
    EXPECT_EQ(face.GetDevSectors(), sects);
    EXPECT_EQ(face.GetNumSectors(), 4096u);
    EXPECT_EQ(static_cast<Alg64&>(alg).GetDevSectorGroups(), groups);
    EXPECT_EQ(static_cast<Alg64&>(alg).GetDevParms64(), nullptr);
    EXPECT_EQ(face.AlgoTypeGet(), AlgorithmTypes::ALGO_FLASH64);

    face.Initialize();  // without a host: nothing
    EXPECT_EQ(alg.m_AddrPairs[2].base, nullptr);
    face.ProgApiPtrSet(&api_);
    face.Initialize();
    for (const ZVAlgorithm::AddrPair& pair : alg.m_AddrPairs) {
        EXPECT_EQ(pair.base, api_.BaseAddrGet());
        EXPECT_EQ(pair.gangPort, api_.GangSktBaseAddrGet());
    }
    EXPECT_EQ(alg.m_pCompareData, api_.CompareDataRegGet());
    EXPECT_EQ(alg.m_pCompareMask, api_.CompareMaskRegGet());
    EXPECT_EQ(ose_sim::debugLines().back(), "ZVAlgorithm Initialized\n");
}

}  // namespace
