#include "bbm/skip/BBMgr_Voicemate2.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bbm/codes/ParityCodes.h"
#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(51, "Voicemate2", "..\\BBMgr_Voicemate2", &BBMgr_Voicemate2::Construct)

namespace {

constexpr char kSignature[10] = {'V', 'o', 'i', 'c', 'e', 'm', 'a', 't', 'e', '2'};
constexpr const char* kLanguageCnt = "Voicemate2 - language cnt";
// First layout: the skipped tail of the device.
constexpr std::uint32_t kTailBlocks = 330;

// The pairs of staged blocks outside the groups: a table block and its parity block (image
// blocks `block` and block + 1, work slots `master` and master + 1; socket s's copies at
// master + 2 + 2s and master + 3 + 2s), and the region whose third block every address of the
// table block is moved to.
struct StagedPair {
    std::uint32_t block, master, region;
};
constexpr StagedPair kFirstPairs[] = {{79, 90, 7}};                 // region 8
constexpr StagedPair kLaterPairs[] = {{80, 0, 8}, {84, 10, 9}};     // regions 9 and 10

struct PairList {
    const StagedPair* first;
    const StagedPair* last;
    const StagedPair* begin() const { return first; }
    const StagedPair* end() const { return last; }
};

}  // namespace

BBMgr_Voicemate2::BBMgr_Voicemate2(const BB_SCHEME_PARAMS& p, Version version, const char* file)
    : BBMgr_Skip(p),
      m_version(version),
      m_file(file),
      m_main_bytes(m_page_size * m_dev_word_size),
      m_spare_bytes(m_spare_sz_words * m_dev_word_size),
      m_page_bytes(m_main_bytes + m_spare_bytes),
      m_block_bytes(m_page_bytes * m_pages_per_blk),
      m_block_address(m_main_bytes * m_pages_per_blk) {}

BBMgr_Voicemate2::BBMgr_Voicemate2(const BB_SCHEME_PARAMS& p)
    : BBMgr_Voicemate2(p, Version::First, HOST_FILE) {}

BadBlockMgr* BBMgr_Voicemate2::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Voicemate2>(params);
}

BBMgr_Voicemate2::~BBMgr_Voicemate2() {
    dbgprintf(Later() ? "BBMgr_Voicemate2_1: dtor\n" : "BBMgr_Voicemate2: dtor\n");
}

namespace {
PairList PairsOf(bool later) {
    if (later) return {kLaterPairs, kLaterPairs + 2};
    return {kFirstPairs, kFirstPairs + 1};
}
}  // namespace

// ---- Initialize ---------------------------------------------------------------------------

void BBMgr_Voicemate2::Initialize() {
    m_page.Take(*this, m_page_bytes, static_cast<std::uint16_t>(__LINE__), m_file,
                "No memory for the Voicemate2 management pages");
    if (Later()) {
        std::uint32_t cnt = 0;
        SFValueGetPrivate(kLanguageCnt, &cnt, static_cast<std::uint16_t>(__LINE__), m_file);
        if (cnt != 4 && cnt != 5)
            Throw(EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), m_file,
                  "Parameter out of range: Voicemate2 - language cnt ");
        m_language_cnt = cnt;
    }
    // The layout needs the fixed front (up to block 513 / 449) below the groups, and the first
    // 256 bytes of a page for the management fields.
    const std::uint32_t front = Later() ? 449u : 513u;
    const std::uint32_t top = Later() ? kGroupBlocks * m_language_cnt : 1524u;
    if (m_dev_blocks < front + top)
        Throw(EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), m_file,
              "Device too small for the Voicemate2 layout");
    if (m_main_bytes < 256)
        Throw(EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), m_file,
              "Page too small for the Voicemate2 management page");

    void* area = nullptr;
    const std::uint64_t have = m_prog_api_p->WorkspaceGet(&area);
    if (area == nullptr || have < std::uint64_t{WorkSlots()} * m_block_bytes)
        Throw(EXC_NO_MEMORY, static_cast<std::uint16_t>(__LINE__), m_file,
              "Work area too small for the Voicemate2 table blocks");
    m_work = static_cast<std::uint8_t*>(area);
    LoadTableBlocks();

    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, 65, true);
    m_prog_api_p->BlockEnableUpdate();
    BadBlockMgr::Initialize();
}

void BBMgr_Voicemate2::LoadTableBlocks() {
    auto load = [&](std::uint32_t slot, std::uint32_t blk) {
        const std::uint64_t offset = std::uint64_t{blk} * m_block_bytes;
        std::uint8_t* dst = Slot(slot);
        std::uint8_t* got = dst;
        if (offset + m_block_bytes > 0xFFFFFFFFull ||
            m_prog_api_p->ImageBufGet(static_cast<std::uint32_t>(offset), &got, m_block_bytes) <
                m_block_bytes ||
            got == nullptr)
            Throw(EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), m_file,
                  "Image does not hold the Voicemate2 table blocks");
        if (got != dst) std::memmove(dst, got, m_block_bytes);
    };
    // A fixed reading order: the later layout's pairs before the groups, the first layout's
    // after them.
    auto pairs = [&] {
        for (const StagedPair& pair : PairsOf(Later())) {
            load(pair.master, pair.block);
            load(pair.master + 1u, pair.block + 1u);
        }
    };
    if (Later()) pairs();
    const std::uint32_t g0 = FirstGroupBlock();
    for (std::uint32_t g = 0; g < Groups(); ++g)
        for (std::uint32_t j = 0; j < 6; ++j)
            load(GroupSlot(g, j), g0 + kGroupBlocks * g + GroupOffset(j));
    if (!Later()) pairs();
}

// ---- searches -----------------------------------------------------------------------------

bool BBMgr_Voicemate2::IsBad(std::uint32_t s, std::uint32_t blk) const {
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        const std::uint32_t b = m_bad_blk_list[s][i].block;
        if (b == blk) return true;
        if (b > blk) break;  // ascending
    }
    return false;
}

std::uint32_t BBMgr_Voicemate2::FirstGood(std::uint32_t s, std::uint32_t from) const {
    while (from < m_dev_blocks && IsBad(s, from)) ++from;
    return from;
}

std::uint32_t BBMgr_Voicemate2::GoodRun(std::uint32_t s, std::uint32_t from,
                                        std::uint32_t length) const {
    while (from < m_dev_blocks) {
        std::uint32_t past_bad = from;
        for (std::uint32_t b = from; b < from + length; ++b)
            if (IsBad(s, b)) past_bad = b + 1u;
        if (past_bad == from) break;
        from = past_bad;
    }
    return from;
}

// ---- management page ----------------------------------------------------------------------

void BBMgr_Voicemate2::PutField(std::uint8_t* page, std::uint32_t field, std::uint32_t blk) const {
    const std::uint32_t at = field < 100 ? 10u + 4u * field
                           : field < 200 ? 128u + 4u * (field - 100u)
                                         : 256u + 4u * (field - 200u);
    PutBE32(page + at, blk * m_block_address);
}

void BBMgr_Voicemate2::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    const std::uint32_t d = m_dev_blocks;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* page = m_page.Blank(s);
        std::memcpy(page, kSignature, sizeof kSignature);
        PutField(page, 1, 65);
        if (Later()) {
            PutField(page, 22, 129);
            PutField(page, 24, 385);
            PutField(page, 26, 449);
        } else {
            PutField(page, 19, 193);
            PutField(page, 21, 449);
            PutField(page, 23, 513);
            PutField(page, 24, d - kTailBlocks);
            PutField(page, 25, d);
        }
        for (std::uint32_t g = 0; g < Groups(); ++g)
            for (std::uint32_t j = 0; j < 6; ++j)
                std::memcpy(Slot(GroupSlot(g, j) + 6u * (s + 1u)), Slot(GroupSlot(g, j)),
                            m_block_bytes);
        for (const StagedPair& pair : PairsOf(Later())) {
            std::memcpy(Slot(pair.master + 2u + 2u * s), Slot(pair.master), m_block_bytes);
            std::memcpy(Slot(pair.master + 3u + 2u * s), Slot(pair.master + 1u), m_block_bytes);
        }
    }
}

void BBMgr_Voicemate2::BuildManagementPage(std::uint32_t s) {
    std::uint8_t* page = m_page[s];
    std::uint32_t* r = m_region[s];
    PutField(page, 0, FirstGood(s, 1));
    if (Later()) {
        PutField(page, 23, FirstGood(s, 129));
        PutField(page, 25, FirstGood(s, 385));
        r[0] = GoodRun(s, 65, 1);
        r[1] = GoodRun(s, r[0] + 1u, 2);
        for (std::uint32_t q = 2; q < 8; ++q) r[q] = GoodRun(s, r[q - 1] + 2u, 2);
        r[8] = GoodRun(s, r[7] + 2u, 4);
        r[9] = GoodRun(s, r[8] + 4u, 4);
        PutField(page, 2, r[0]);
        for (std::uint32_t q = 1; q < 8; ++q) {
            PutField(page, 1u + 2u * q, r[q]);
            PutField(page, 2u + 2u * q, r[q] + 2u);
        }
        PutField(page, 17, r[8]);
        PutField(page, 18, r[8] + 4u);
        PutField(page, 19, r[9]);
        PutField(page, 20, r[9] + 4u);
        PutField(page, 21, r[9] + 4u);
    } else {
        PutField(page, 20, FirstGood(s, 193));
        PutField(page, 22, FirstGood(s, 449));
        r[0] = GoodRun(s, 65, 2);
        for (std::uint32_t q = 1; q < 7; ++q) r[q] = GoodRun(s, r[q - 1] + 2u, 2);
        r[7] = GoodRun(s, r[6] + 2u, 3);
        for (std::uint32_t q = 0; q < 7; ++q) {
            PutField(page, 2u + 2u * q, r[q]);
            PutField(page, 3u + 2u * q, r[q] + 2u);
        }
        PutField(page, 16, r[7]);
        PutField(page, 17, r[7] + 3u);
        PutField(page, 18, r[7] + 3u);
    }
    codes::LineColumnParity(page, 128, page + 124);

    const std::uint32_t g0 = FirstGroupBlock();
    for (std::uint32_t g = 0; g < Groups(); ++g) {
        const std::uint32_t base = g0 + kGroupBlocks * g;
        m_l0[s][g] = GoodRun(s, base, 2);
        m_l1[s][g] = GoodRun(s, m_l0[s][g] + 2u, 2);
        const std::uint32_t tail = FirstGood(s, base + 68u);
        PutField(page, 100 + 6 * g, m_l0[s][g]);
        PutField(page, 101 + 6 * g, m_l1[s][g]);
        PutField(page, 102 + 6 * g, base + 68u);
        PutField(page, 103 + 6 * g, tail);
        PutField(page, 104 + 6 * g, FirstGood(s, tail + 1u));
        PutField(page, 105 + 6 * g, base + kGroupBlocks);
    }
    codes::LineColumnParity(page + 128, 128, page + 252);

    // The list ends where the main area does.
    const std::uint32_t room = (m_main_bytes - 256u) / 4u;
    for (std::uint32_t j = 0; j < m_bad_blk_listed[s] && j < room; ++j)
        PutField(page, 200 + j, m_bad_blk_list[s][j].block);
}

bool BBMgr_Voicemate2::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) BuildManagementPage(s);
    RewriteAddresses();
    return false;
}

// ---- placement ----------------------------------------------------------------------------

void BBMgr_Voicemate2::Skip(std::uint32_t blk, std::uint32_t start, std::uint32_t last,
                            std::uint32_t phys[4]) {
    BBMgr_Skip::BlockNumTranslate(blk, phys, start);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if (phys[s] > last) phys[s] = last;
}

void BBMgr_Voicemate2::TranslateGroup(std::uint32_t g, std::uint32_t c, std::uint32_t blk,
                                      std::uint32_t phys[4]) {
    const std::uint32_t base = FirstGroupBlock() + kGroupBlocks * g;
    if (c >= 68) {
        Skip(blk, base + 68u, base + kGroupBlocks - 1u, phys);
        return;
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (c < 2) {
            phys[s] = m_l0[s][g] + c;
        } else if (c < 4) {
            phys[s] = m_l1[s][g] + (c - 2u);
        } else {
            // Each socket skips from its own L1 + 2.
            std::uint32_t own[4];
            const std::uint32_t start = m_l1[s][g] + 2u;
            Skip(start + (c - 4u), start, base + 67u, own);
            phys[s] = own[s];
        }
    }
}

void BBMgr_Voicemate2::Translate(std::uint32_t blk, std::uint32_t phys[4]) {
    const std::uint32_t g0 = FirstGroupBlock();
    auto all = [&](std::uint32_t b) {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = b;
    };
    auto region = [&](std::uint32_t q, std::uint32_t offset) {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_region[s][q] + offset;
    };
    if (blk == 0) return Skip(0, 0, m_dev_blocks - 1u, phys);
    if (blk <= 64) return Skip(blk, 1, 64, phys);
    if (blk >= g0) {
        const std::uint32_t g = (blk - g0) / kGroupBlocks;
        if (g < Groups()) return TranslateGroup(g, (blk - g0) % kGroupBlocks, blk, phys);
        return Skip(blk, m_dev_blocks - kTailBlocks, m_dev_blocks - 1u, phys);
    }
    if (Later()) {
        if (blk == 65) return region(0, 0);
        if (blk <= 79) return region(1u + (blk - 66u) / 2u, (blk - 66u) % 2u);
        if (blk <= 83) return region(8, blk - 80u);
        if (blk <= 87) return region(9, blk - 84u);
        if (blk <= 128) return all(128);
        if (blk <= 384) return Skip(blk, 129, 384, phys);
        if (blk <= 448) return Skip(blk, 385, 448, phys);
        return Skip(blk, 449, g0 - 1u, phys);
    }
    if (blk <= 78) return region((blk - 65u) / 2u, (blk - 65u) % 2u);
    if (blk <= 81) return region(7, blk - 79u);
    if (blk <= 192) return all(192);
    if (blk <= 448) return Skip(blk, 193, 448, phys);
    if (blk <= 512) return Skip(blk, 449, 512, phys);
    return Skip(blk, 513, g0 - 1u, phys);
}

void BBMgr_Voicemate2::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk >= m_dev_blocks)
        Throw(EXC_ADDR_RANGE, static_cast<std::uint16_t>(__LINE__), m_file, nullptr);
    Translate(blk, phys);
    // A region or table pair found past the device's end (runs of bad blocks at its top).
    if (AnyPastDevice(*this, phys))
        Throw(EXC_ADDR_RANGE, static_cast<std::uint16_t>(__LINE__), m_file, nullptr);
}

// ---- page data ----------------------------------------------------------------------------

void BBMgr_Voicemate2::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                   std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (PageInBlock(page)) {
        if (page == 0 && (blk == 0 || blk == 65)) {
            m_page.HandOut(mode, data);
            return;
        }
        // The staged slot of socket 0 for this block, if the block is staged.
        std::uint32_t slot = 0xFFFFFFFFu, stride = 0;
        const std::uint32_t g0 = FirstGroupBlock();
        if (blk >= g0 && (blk - g0) / kGroupBlocks < Groups()) {
            const std::uint32_t g = (blk - g0) / kGroupBlocks, c = (blk - g0) % kGroupBlocks;
            for (std::uint32_t j = 0; j < 6; ++j)
                if (c == GroupOffset(j)) slot = GroupSlot(g, j) + 6u;
            stride = 6;
        } else {
            for (const StagedPair& pair : PairsOf(Later()))
                if (blk == pair.block || blk == pair.block + 1u)
                    slot = pair.master + 2u + (blk - pair.block);
            stride = 2;
        }
        if (slot != 0xFFFFFFFFu) {
            mode = DATA_PER_DUT;
            for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
                data[s] = Slot(slot + stride * s) + std::size_t{page} * m_page_bytes;
            return;
        }
    }
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
}

// ---- address words ------------------------------------------------------------------------

void BBMgr_Voicemate2::MoveWord(std::uint32_t a, std::uint32_t to, std::uint32_t off,
                                std::uint8_t* copy, std::uint8_t* parity) const {
    const std::uint32_t from = a / m_block_address;
    PutBE32(copy + off, a + m_block_address * (to - from));
    codes::LineColumnParity(copy + off, 4, parity + off);
}

void BBMgr_Voicemate2::RewriteAddresses() {
    for (std::uint32_t g = 0; g < Groups(); ++g)
        for (std::uint32_t j : {0u, 1u, 4u}) {
            const std::uint32_t partner = j < 2 ? j + 2u : 5u;
            const std::uint8_t* master = Slot(GroupSlot(g, j));
            for (std::uint32_t off = 0; off + 4u <= m_block_bytes; off += 4) {
                const std::uint32_t a = GetBE32(master + off);
                if (a == 0xFFFFFFFFu) continue;
                const std::uint32_t b = a / m_block_address;
                std::uint32_t phys[4];
                BlockNumTranslate(b, phys);
                for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
                    if (phys[s] != b)
                        MoveWord(a, phys[s], off, Slot(GroupSlot(g, j) + 6u * (s + 1u)),
                                 Slot(GroupSlot(g, partner) + 6u * (s + 1u)));
            }
        }
    // Every address of these blocks goes to the third block of their region.
    for (const StagedPair& pair : PairsOf(Later())) {
        const std::uint8_t* master = Slot(pair.master);
        for (std::uint32_t off = 0; off + 4u <= m_block_bytes; off += 4) {
            const std::uint32_t a = GetBE32(master + off);
            if (a == 0xFFFFFFFFu) continue;
            for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
                const std::uint32_t to = m_region[s][pair.region] + 2u;
                if (to != a / m_block_address)
                    MoveWord(a, to, off, Slot(pair.master + 2u + 2u * s),
                             Slot(pair.master + 3u + 2u * s));
            }
        }
    }
}
