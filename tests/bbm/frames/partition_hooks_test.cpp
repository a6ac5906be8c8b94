// The body's hooks for a partition's shortage line and for the list a socket's partitions are
// counted and walked over.
#include <gtest/gtest.h>

#include <array>

#include "bbm/frames/PartitionBody.h"
#include "tests/support/SchemeBench.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr std::uint32_t N = partition::kUnused;

constexpr B::Variant kBody = {
    "HookBody", "..\\HookBody", partition::kQmpNames, 16, B::List::Gaps,
    {true, partition::GapEdits::Update::EachIndex}, false, true,
    {B::Descriptor::Kind::None, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Never, "short %d %d\n"};

// Partition 2 reports no shortage; every socket walks over the list {1, 2, 3} whatever it reported.
class HookBody : public BBMgr_PartitionBody {
public:
    using BBMgr_PartitionBody::BBMgr_PartitionBody;

protected:
    const char* ShortageLine(std::uint32_t n) const override {
        return n == 1 ? nullptr : BBMgr_PartitionBody::ShortageLine(n);
    }
    BadList BadListOf(std::uint32_t) const override { return {kList, 3}; }

private:
    static constexpr BAD_BLK_ENTRY kList[3] = {{1, 0}, {2, 0}, {3, 0}};
};

std::map<std::string, std::uint32_t> Layout() {
    std::map<std::string, std::uint32_t> s;
    for (unsigned n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n) + " ";
        s[p + "Start"] = n == 1 ? 0 : n == 2 ? 1 : N;  // overlapping ranges, disjoint data
        s[p + "End"] = n == 1 ? 4 : n == 2 ? 4 : N;
        s[p + "Length"] = n == 1 ? 0 : n == 2 ? 2 : N;
    }
    return s;
}

TEST(PartitionHooks, ALayerChoosesTheShortageLineAndTheBadList) {
    bench::SchemeUnit u(1, bench::LargePage(64), Layout());
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blks = 64;
    p.img_blks = 64;
    p.pages_per_blk = 2;
    p.blk_bad_max = 8;
    p.page_size = 2048;
    p.spare_size = 64;
    p.flashapi_p = &u.host();
    p.dev_width = 8;
    BadBlockMgr* m = BadBlockMgr::ConstructScheme<HookBody>(&p, kBody);
    ASSERT_NE(m, nullptr);
    m->Initialize();
    m->NewDevicesNotify();
    const std::size_t reports = u.failReports().size();
    EXPECT_FALSE(m->BadBlocksReadNotify());
    // Partition 2 (blocks 1-4, 3 of them in the list, 2 image blocks): short, not reported.
    EXPECT_EQ(u.failReports().size(), reports);
    EXPECT_EQ(static_cast<B*>(m)->BadBlocksIn(0, 1), 3u);
    std::array<std::uint32_t, 4> phys{};
    m->BlockNumTranslate(1, phys.data());
    EXPECT_EQ(phys, (std::array<std::uint32_t, 4>{4, 4, 4, 4}));  // over the layer's list
    m->BlockNumTranslate(2, phys.data());
    EXPECT_EQ(phys, (std::array<std::uint32_t, 4>{N, N, N, N}));
    BadBlockMgr::DeleteObj(m);
}

}  // namespace
