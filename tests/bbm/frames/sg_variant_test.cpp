// The SG frame's descriptor check: what each registration static_asserts.
#include <gtest/gtest.h>

#include "bbm/frames/BBMgr_SG_Table.h"

namespace {

using V = BBMgr_SG_Table::Variant;
using S = V::Site;
using Fault = BBMgr_SG_Table::VariantFault;

constexpr std::uint32_t kFirstGen = V::kGeometryCheck | V::kBuildTables | V::kWorkArea;
constexpr std::uint32_t kV2 = V::kSecondGen | V::kPartitions | V::kGeometryCheck |
                              V::kBuildTables | V::kBch | V::kReadBack | V::kWorkArea;

struct Row {
    const char* what;
    V variant;
    Fault fault;
};

constexpr Row kRows[] = {
    {"first generation, complete", {"C", "..\\F", kFirstGen, 2, {{S::Geometry, 1}, {S::HwEcc, 2}, {S::WorkArea, 3}}}, Fault::None},
    {"second generation, complete", {"C", "..\\F", kV2, 4, {{S::Geometry, 1}, {S::WorkArea, 3}, {S::OnePage, 4}}}, Fault::None},
    {"build path as the file", {"C", "/src/bbm/F.cpp", kFirstGen, 2, {{S::Geometry, 1}, {S::HwEcc, 2}, {S::WorkArea, 3}}}, Fault::NoFile},
    {"three table pages", {"C", "..\\F", kFirstGen, 3, {{S::Geometry, 1}, {S::HwEcc, 2}, {S::WorkArea, 3}}}, Fault::TablePages},
    {"read-back on the first generation", {"C", "..\\F", kFirstGen | V::kReadBack, 2, {{S::Geometry, 1}, {S::HwEcc, 2}, {S::WorkArea, 3}}}, Fault::NeedsSecondGen},
    {"table pages without a work area", {"C", "..\\F", V::kGeometryCheck | V::kBuildTables, 2, {{S::Geometry, 1}, {S::HwEcc, 2}}}, Fault::NeedsBuiltTables},
    {"geometry check without its line", {"C", "..\\F", kFirstGen, 2, {{S::HwEcc, 2}, {S::WorkArea, 3}}}, Fault::MissingSite},
    {"work area without its line", {"C", "..\\F", kV2, 4, {{S::Geometry, 1}, {S::OnePage, 4}}}, Fault::MissingSite},
    {"first-generation partitions without the range lines", {"C", "..\\F", kFirstGen | V::kPartitions, 2, {{S::Geometry, 1}, {S::HwEcc, 2}, {S::WorkArea, 3}}}, Fault::MissingSite},
    {"Hardware ECC line on the second generation", {"C", "..\\F", kV2, 4, {{S::Geometry, 1}, {S::WorkArea, 3}, {S::OnePage, 4}, {S::HwEcc, 5}}}, Fault::SiteWithoutOption},
    {"partition line without partitions", {"C", "..\\F", kFirstGen, 2, {{S::Geometry, 1}, {S::HwEcc, 2}, {S::WorkArea, 3}, {S::PartEnd, 6}}}, Fault::SiteWithoutOption},
    {"one site twice", {"C", "..\\F", kFirstGen, 2, {{S::Geometry, 1}, {S::HwEcc, 2}, {S::WorkArea, 3}, {S::Geometry, 7}}}, Fault::RepeatedSite},
};

// The check runs at compile time, as in the registrations.
static_assert(BBMgr_SG_Table::Check(kRows[0].variant) == Fault::None, "");
static_assert(BBMgr_SG_Table::Check(kRows[6].variant) == Fault::MissingSite, "");

TEST(SgVariant, CheckNamesTheFirstDisagreement) {
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(BBMgr_SG_Table::Check(r.variant), r.fault);
    }
}

TEST(SgVariant, UnlistedSiteAnswersZero) {
    constexpr V v = {"C", "..\\F", kFirstGen, 2, {{S::Geometry, 11}, {S::HwEcc, 22}, {S::WorkArea, 33}}};
    static_assert(v.LineOf(S::HwEcc) == 22 && v.LineOf(S::OnePage) == 0, "");
    EXPECT_TRUE(v.Has(V::kGeometryCheck | V::kWorkArea));
    EXPECT_FALSE(v.Has(V::kGeometryCheck | V::kSecondGen));
}

}  // namespace
