/*
 * Presents two sub-schemes as one block-map scheme and converts between the composite's block
 * numbers and those of the FlashFX area. Initialize reads the settings, checks the area they give,
 * builds and initialises both sub-schemes and then enables the two map blocks for programming.
 * After that, page requests go to one sub-scheme or the other by block and page, and
 * BadBlocksReadNotify passes the bad-block step down a chain. BmpBlock, FxTranslate and the chain
 * use the sub-scheme pointers unchecked, so they need a completed Initialize.
 */
#include "bbm/fs/FxComposite.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

const std::uint8_t BBMgr_FxComposite::kBmpSparePrefix[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

namespace {
const char* const kNotConstructed = "Error, BBM not contructed";
}  // namespace

BBMgr_FxComposite::BBMgr_FxComposite(const BB_SCHEME_PARAMS& p, const Names& names)
    : BadBlockMgr(p, 0), m_names(names) {}

BBMgr_FxComposite::~BBMgr_FxComposite() {
    dbgprintf(m_names.dtor);
    // Newest first: the scratch heap pops the FlashFX scheme, then the front scheme.
    BadBlockMgr::DeleteObj(m_pFXBBM);
    m_pFXBBM = nullptr;
    BadBlockMgr::DeleteObj(m_pFrontBBM);
    m_pFrontBBM = nullptr;
}

// The name is logged before construction, so the log also names a scheme whose construction then
// fails. The caller owns the result and releases it with DeleteObj.
BadBlockMgr* BBMgr_FxComposite::Construct(BB_SCHEME_PARAMS* params, int id, const char* file) {
    FlashProgAPI* host = params->flashapi_p;
    BB_QUERY_FUNC query = nullptr;
    if (!BadBlockMgr::GetBBSchemeCallBack(id, &query)) {
        char msg[48];
        std::snprintf(msg, sizeof msg, "%s ID=0x%2X", "Unsupported ", static_cast<unsigned>(id));
        host->ExceptionThrow(EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), file, msg);
    }
    const char* name = nullptr;
    if (!BadBlockMgr::BBSchemeGetName(query, &name))
        host->ExceptionThrow(EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), file, kNotConstructed);
    host->EvtLogPost((std::string("Bad blocking scheme = ") + name).c_str());
    BadBlockMgr* obj = nullptr;
    if (!BadBlockMgr::BBSchemeContruct(query, params, &obj) || obj == nullptr)
        host->ExceptionThrow(EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), file, kNotConstructed);
    return obj;
}

// Only the block counts and the host vary between the two records; page geometry, die bounds and
// whole-device size are passed on as the composite's own.
BadBlockMgr::BB_SCHEME_PARAMS BBMgr_FxComposite::Record(std::uint32_t blocks, std::uint32_t image,
                                                        FlashProgAPI* host) const {
    BB_SCHEME_PARAMS r{};
    r.dev_blks = blocks;
    r.img_blks = image;
    r.pages_per_blk = m_pages_per_blk;
    r.blk_bad_max = m_blk_bad_max;
    r.page_size = m_page_size;
    r.spare_size = m_spare_sz_words;
    r.flashapi_p = host;
    r.dev_width = static_cast<std::uint8_t>(m_dev_width);
    r.die_dev_start = m_die_dev_start;
    r.die_img_start = m_die_img_start;
    r.die_dev_end = m_die_dev_end;
    r.die_img_end = m_die_img_end;
    r.whole_dev_size = m_whole_dev_size;
    return r;
}

void BBMgr_FxComposite::Initialize() {
    dbgprintf(m_names.init, static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes != 2048)
        Throw(EXC_GENERAL, __LINE__, m_names.file, "Only 2048 page devices supportted by this BBM now");
    ReadSettings();
    const std::uint32_t a = FxStart();
    // With 4096 device blocks, A = 6 and FxEnd() = 4091, top is 5: the FlashFX scheme gets 4085
    // device blocks and, of 4000 image blocks, 3989. If FxEnd() exceeds the device, top wraps, but
    // the first test below catches that before top is used.
    const std::uint32_t top = m_dev_blocks - FxEnd();  // blocks above the area
    // An area that is empty or lies past the device or the image would wrap the sub-scheme's
    // block counts.
    if (FxEnd() > m_dev_blocks || a >= FxEnd() || std::uint64_t{a} + top >= m_img_blocks) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "FlashFX area #%d .. #%d out of the device or the image",
                      static_cast<int>(a), static_cast<int>(FxEnd()) - 1);
        Throw(EXC_GENERAL, __LINE__, m_names.file, msg);
    }
    // Must precede the construction below: the FlashFX scheme reaches the host through this
    // object, which holds a null host until it is set.
    m_fxHost.Set(m_prog_api_p, a);
    // The front scheme is built first because the destructor frees in the opposite order. A
    // repeated Initialize keeps existing objects and only initialises them again.
    if (m_pFrontBBM == nullptr) {
        BB_SCHEME_PARAMS front = Record(m_dev_blocks, m_img_blocks, m_prog_api_p);
        m_pFrontBBM = Construct(&front, m_names.frontId, m_names.file);
    }
    if (m_pFXBBM == nullptr) {
        BB_SCHEME_PARAMS fx = Record(FxEnd() - a, m_img_blocks - a - top, &m_fxHost);
        m_pFXBBM = Construct(&fx, kFxId, m_names.file);
    }
    if (m_pFrontBBM == nullptr) Throw(EXC_GENERAL, __LINE__, m_names.file, m_names.frontMissing);
    m_pFrontBBM->Initialize();
    m_pFrontBBM->NewImageDataNotify();
    if (m_pFXBBM == nullptr) Throw(EXC_GENERAL, __LINE__, m_names.file, "FX41 not contructed");
    m_pFXBBM->Initialize();
    m_pFXBBM->NewImageDataNotify();

    // Asked only now, as the position depends on the block count of the initialised FlashFX
    // scheme. The calls below bypass the shifting host, so they take composite block numbers.
    const std::uint32_t bmp = BmpBlock();
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, bmp, true);
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, bmp + 1u, true);
    m_prog_api_p->BlockEnableUpdate();
}

// With A = 6 and P = 3989 the two copies are at blocks 3993 and 3994.
std::uint32_t BBMgr_FxComposite::BmpBlock() const {
    return FxStart() + m_pFXBBM->NumBlocksProgGet() - 2u;
}

std::uint32_t BBMgr_FxComposite::NumBlocksProgGet() {
    // A count of 0 makes PageDataGet throw its range error before it touches a sub-scheme that was
    // not built.
    if (m_pFXBBM == nullptr) return 0;
    return std::min({m_pFXBBM->NumBlocksProgGet() + FxStart(), m_dev_blocks, m_img_blocks});
}

std::uint32_t BBMgr_FxComposite::NumBlocksReadGet() { return NumBlocksProgGet(); }

// b counts from the start of the area. All four entries are moved: with A = 6, area block 12
// becomes device block 18.
void BBMgr_FxComposite::FxTranslate(std::uint32_t b, std::uint32_t phys[4]) {
    const std::uint32_t a = FxStart();
    m_pFXBBM->BlockNumTranslate(b, phys);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] += a;
    if (a + b >= BmpBlock())
        dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", static_cast<int>(a + b),
                  static_cast<int>(phys[0]));
}

void BBMgr_FxComposite::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                    std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk >= NumBlocksProgGet() || !PageInBlock(page)) Throw(EXC_ADDR_RANGE, __LINE__, m_names.file, nullptr);
    mode = DATA_COMMON;
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    // The front scheme shares the composite's numbering, so blk is passed unshifted, also for the
    // later pages of the map blocks.
    if (blk < BmpBlock() || page != 0) {
        m_pFrontBBM->PageDataGet(blk, page, mode, data, ipi);
        return;
    }
    if (blk >= FxEnd()) Throw(EXC_GENERAL, __LINE__, m_names.file, "PageDataGet() block_num over range!");
    m_pFXBBM->PageDataGet(blk - FxStart(), page, mode, data, ipi);
    // Runs after the FlashFX scheme has supplied the page, because it overwrites spare bytes 0-7;
    // the bytes behind them stay as that scheme left them. Sockets without a buffer are skipped.
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if (data[s] != nullptr)
            std::copy(kBmpSparePrefix, kBmpSparePrefix + 8, data[s] + m_mainarea_sz_bytes);
}

void BBMgr_FxComposite::PageDataGetRead(std::uint32_t blk, std::uint32_t page, std::uint8_t*& dst,
                                        ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGetRead(blk, page, dst, ipi);
}

void BBMgr_FxComposite::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (m_pFrontBBM != nullptr) m_pFrontBBM->NewDevicesNotify();
    if (m_pFXBBM != nullptr) m_pFXBBM->NewDevicesNotify();
}

// A true answer ends the chain at once: the schemes after it are not notified and AfterChain does
// not run.
bool BBMgr_FxComposite::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (m_pFrontBBM->BadBlocksReadNotify()) return true;
    if (m_pFXBBM->BadBlocksReadNotify()) return true;
    AfterChain();
    return false;
}
