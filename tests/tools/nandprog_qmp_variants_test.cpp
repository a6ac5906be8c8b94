// `nandprog schemes` lists the partition schemes with rules of their own.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;

class NandprogQmpVariants : public Nandprog {};

TEST_F(NandprogQmpVariants, SchemesListsTheVariants) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    ExpectListed(r.out, {
                            {"265", "BBM_Visteon", "..\\BBMgr_Visteon"},
                            {"276", "BBM_Visteon_UBI", "..\\BBMgr_Visteon_UBI"},
                            {"295", "Skip With 3ByteSAMECC", "..\\BBMgr_Skip_With_3ByteSAMECC"},
                            {"153", "Multiple Parition Skip for MLC", "..\\BBMgr_SkipMPF_MLC"},
                            {"221", "Harman Multiple Partition V2 style", "..\\BBMgr_HarmanMPF_V2"},
                            {"259", "Skip with mixed ECC", "..\\BBMgr_Skip_MixedECC"},
                            {"86", "BroadCom XOR Remapping", "..\\BBMgr_BH200_Broadcom"},
                            {"93", "Palm MultiPartition", "..\\BBMgr_Palm_MultiPartition"},
                            {"213", "MTK_MTD_MP", "..\\BBMgr_MTK_MTD_MP"},
                        });
}

}  // namespace

#endif
