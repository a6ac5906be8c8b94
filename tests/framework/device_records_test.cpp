// The compiled-in records of the device and the factory that builds the algorithm from them.
#include <gtest/gtest.h>

#include <string>

#include "FlashAlg.h"
#include "ZVAlgorithm.h"
#include "framework/AlgoCreate.h"
#include "framework/FDX_FMN4ED2DBK-A_FBGA_130.h"
#include "framework/ScratchHeap.h"
#include "phapi_fakes.h"

namespace {

constexpr std::uint32_t kPageBytes = 2048 + 64;
constexpr std::uint32_t kBlockBytes = 64 * kPageBytes;

TEST(DeviceRecords, ParametersOfThisDevice) {
    EXPECT_EQ(_parms.adapter_num, FDX_ADAPTER_NUM);
    EXPECT_EQ(_parms.maker_id, 0x00ADu);
    EXPECT_EQ(_parms.device_id, 0x00ACu);
    EXPECT_EQ(_parms.data_width, 8u);
    EXPECT_EQ(_parms.dev_size, 4096u * kBlockBytes);
    EXPECT_EQ(_parms.dev_size, 0x21000000u);
    EXPECT_EQ(_parms.num_sectors, 4096u);
    EXPECT_EQ(_parms.num_pins, 130u);
    EXPECT_EQ(_parms.supply1_level, 180u);
    EXPECT_EQ(_parms.supply2_level, 800u);
    EXPECT_EQ(_parms.supply3_level, 175u);
    EXPECT_EQ(_parms.erase_timeout, 3000u);
    EXPECT_EQ(_parms.prog_timeout, 500u);
    EXPECT_EQ(_parms.bbmark_pos, 0x8000u);
    EXPECT_EQ(_parms.cmd_flags, 1u);
    EXPECT_EQ(_parms.ctrl_flags, 4u);
    EXPECT_EQ(_parms.layout_flags, 0x2040u);
    EXPECT_EQ((_parms.layout_flags >> 8) & 0xF, 0u);  // one die
    EXPECT_EQ(_parms.host_param0, 1u);
    EXPECT_EQ(_parms.host_param8, 0x6400u);
    EXPECT_EQ(_parms.host_param20, 0u);
    EXPECT_EQ(_parms.host_param2c, 3u);
}

TEST(DeviceRecords, AlgorithmParametersMatchTheDevice) {
    EXPECT_EQ(alg_params.dev_blocks, _parms.num_sectors);
    EXPECT_EQ(alg_params.num_image_blocks, 4096u);
    EXPECT_EQ(alg_params.pages_per_block, 64u);
    EXPECT_EQ(alg_params.max_bad_blocks, 80u);
    EXPECT_EQ(alg_params.main_bytes, 2048u);
    EXPECT_EQ(alg_params.spare_bytes, 64u);
    EXPECT_EQ(alg_params.ale_style, 5u);
    EXPECT_EQ(alg_params.read_timeout, 500u);
    EXPECT_EQ(alg_params.reset_timeout, 500u);
    EXPECT_EQ(alg_params.pin_we, 10u);
    EXPECT_EQ(alg_params.pin_oe, 187u);
    EXPECT_EQ(alg_params.pin_ale, 188u);
    EXPECT_EQ(alg_params.pin_cle, 189u);
    EXPECT_EQ(alg_params.pin_ce, 8u);
    EXPECT_EQ(alg_params.pin_se, 0u);
    EXPECT_EQ(alg_params.bb_setting_name, nullptr);
    EXPECT_EQ(alg_params.die_start_offset, 0u);
    EXPECT_EQ(alg_params.wait_states, 0u);
}

TEST(DeviceRecords, SectorMapCoversTheDevice) {
    EXPECT_EQ(_sects[0].first, 0u);
    EXPECT_EQ(_sects[0].last, 0x00020FFFu);
    EXPECT_EQ(_sects[1].first, 0x20FDF000u);
    EXPECT_EQ(_sects[1].last, 0x20FFFFFFu);
    EXPECT_EQ(_sects[0].last - _sects[0].first + 1, kBlockBytes);
    EXPECT_EQ(_sects[1].first, 4095u * kBlockBytes);
    EXPECT_EQ(_sects[1].last + 1, _parms.dev_size);
}

TEST(DeviceRecords, PinsInBallOrder) {
    struct Ball {
        int ball;
        std::uint32_t pin;
        std::uint32_t kind;
    };
    const Ball connected[] = {
        {3, 187, 1},  {4, 189, 1},  {6, 8, 1},    {7, 10, 1},   {13, 12, 1},  {14, 188, 1},
        {5, 1, 10},   {115, 1, 10}, {15, 3, 11},  {126, 3, 11}, {111, 32, 4}, {112, 33, 4},
        {113, 34, 4}, {105, 35, 4}, {127, 36, 4}, {106, 37, 4}, {116, 38, 4}, {108, 39, 4},
    };
    bool isConnected[131] = {};
    for (const Ball& b : connected) {
        const DEVPINS& e = _pins[b.ball - 1];
        EXPECT_EQ(e.pin_name, b.pin) << "ball " << b.ball;
        EXPECT_EQ(e.pin_kind, b.kind) << "ball " << b.ball;
        isConnected[b.ball] = true;
    }
    for (int ball = 1; ball <= 130; ++ball) {
        if (isConnected[ball]) continue;
        EXPECT_EQ(_pins[ball - 1].pin_name, PIN_NC) << "ball " << ball;
        EXPECT_EQ(_pins[ball - 1].pin_kind, 0u) << "ball " << ball;
    }
}

TEST(DeviceRecords, AlgoCreateBuildsTheAlgorithmInTheScratchHeap) {
    phapi_test::PhapiEnv env;
    ZVAlgorithm* alg = AlgoCreate();
    ASSERT_NE(alg, nullptr);

    EXPECT_EQ(pQXCurPtrNum, 1);
    EXPECT_EQ(alg->GetDevParms(), &_parms);
    EXPECT_EQ(alg->GetDevPins(), _pins);
    EXPECT_EQ(alg->AlgoTypeGet(), AlgorithmTypes::ALGO_FLASH64);
    auto* flash = dynamic_cast<FlashAlg*>(alg);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->GetNumSectors(), 4096u);
    EXPECT_EQ(flash->GetDevSectors(), _sects);

    ZVAlgorithm::AlgorithmDestruct(alg);
    EXPECT_EQ(pQXCurPtrNum, 0);
}

}  // namespace
