// BadBlockMgr: construction, the base Initialize and the default bodies of the operations.
#include "bbm/BadBlockMgr.h"

#include <cstdio>
#include <cstdlib>

#include "ImagePageInfo.h"
#include "framework/LM_Phapi.h"
#include "platform/ose/ose.h"

// These texts are the lookup keys given to SFValueGet. A key the host does not know is no error:
// the lookup returns false and the caller silently keeps its default.
const char* const BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* const BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";
const char* const BadBlockMgr::m_spec_func_BB_type = "Bad block handling type";
const char* const BadBlockMgr::m_spec_func_spare_area_type = "Spare area";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_start =
    "Required good block area: Start block";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_size =
    "Required good block area: Number of blocks";
const char* const BadBlockMgr::ErrMsgQueryBBScheme = "Error querying BadBlocking Scheme";
const char* const BadBlockMgr::ErrMsgConBBScheme = "Error constructing BadBlocking Scheme";

// Page and spare sizes come in device words, and the byte sizes follow from the bus width. With
// 1024 + 32 words at 16 bits, the main area is 2048 bytes, the spare 64 and the page 2112. Nothing
// is checked or allocated here; the lists stay null until Initialize.
BadBlockMgr::BadBlockMgr(std::uint32_t dev_blks, std::uint32_t img_blks,
                         std::uint32_t pages_per_blk, std::uint32_t blk_bad_max,
                         std::uint32_t page_size, std::uint32_t spare_size,
                         FlashProgAPI* flashapi_p, std::uint8_t dev_width,
                         std::uint32_t die_dev_start, std::uint32_t die_img_start,
                         std::uint32_t die_dev_end, std::uint32_t die_img_end,
                         std::uint32_t whole_dev_size, std::uint32_t bb_mark_offset)
    : m_dev_blocks(dev_blks),
      m_img_blocks(img_blks),
      m_die_dev_start(die_dev_start),
      m_die_img_start(die_img_start),
      m_whole_dev_size(whole_dev_size),
      m_die_dev_end(die_dev_end),
      m_die_img_end(die_img_end),
      m_pages_per_blk(pages_per_blk),
      m_page_size(page_size),
      m_mainarea_sz_words(page_size),
      m_spare_sz_words(spare_size),
      m_page_sz_words(page_size + spare_size),
      // Each product is taken before the division by 8.
      m_mainarea_sz_bytes(page_size * dev_width / 8u),
      m_spare_sz_bytes(spare_size * dev_width / 8u),
      m_page_buf_sz_bytes((page_size + spare_size) * (dev_width / 8u)),
      m_page_sz_bytes((page_size + spare_size) * (dev_width / 8u)),
      m_dev_word_size(dev_width / 8u),
      m_dev_width(dev_width),
      m_prog_spare(0),
      m_blk_bad_max(blk_bad_max),
      m_needed_good_blk_start(0),
      m_needed_good_blk_size(0),
      m_initialized(0),
      m_prog_api_p(flashapi_p),
      m_bad_blk_list{nullptr, nullptr, nullptr, nullptr},
      m_bad_blk_table(nullptr),
      m_bad_blk_listed{0, 0, 0, 0},
      m_bad_blk_found{0, 0, 0, 0},
      m_bb_mark_offset(bb_mark_offset),
      m_post_count(0) {}

// Unpacks the record by position. Most parameters are 32-bit numbers, so a swapped pair would
// still compile.
BadBlockMgr::BadBlockMgr(const BB_SCHEME_PARAMS& p, std::uint32_t bb_mark_offset)
    : BadBlockMgr(p.dev_blks, p.img_blks, p.pages_per_blk, p.blk_bad_max, p.page_size,
                  p.spare_size, p.flashapi_p, p.dev_width, p.die_dev_start, p.die_img_start,
                  p.die_dev_end, p.die_img_end, p.whole_dev_size, bb_mark_offset) {}

BadBlockMgr::~BadBlockMgr() {
    dbgprintf("BadBlockMgr: dtor\n");
    FreeLists();
    // The host-interface wrapper must not go on naming a scheme that is gone.
    if (LM_Phapi::m_BBMgr_p == this) LM_Phapi::m_BBMgr_p = nullptr;
}

// Deleting a null array does nothing, so this also works before the first Initialize. Resetting
// each pointer lets a later call, such as the destructor's, run without freeing twice.
void BadBlockMgr::FreeLists() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_bad_blk_list[s];
        m_bad_blk_list[s] = nullptr;
    }
    delete[] m_bad_blk_table;
    m_bad_blk_table = nullptr;
}

void* BadBlockMgr::operator new(std::size_t size, ALIGNED_BUF_E) {
    return LM_Phapi::AlignedBufGet(static_cast<unsigned>(size));
}

// The language calls this form when a constructor throws after the tagged new, so the scratch
// memory is returned in that case too.
void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) { LM_Phapi::AlignedBufFree(p); }

// Serves plain delete expressions. Without it they would hand scratch memory to the global heap.
void BadBlockMgr::operator delete(void* p) { LM_Phapi::AlignedBufFree(p); }

// The destructor is virtual, so the derived part is destroyed as well. It must run before the
// memory is released, because it still reads the lists.
void BadBlockMgr::DeleteObj(BadBlockMgr* obj) {
    if (obj == nullptr) return;
    obj->~BadBlockMgr();
    LM_Phapi::AlignedBufFree(obj);
}

char buf0[100];

void BadBlockMgr::Throw(std::uint32_t code, std::uint16_t line, const char* file,
                        const char* msg) const {
    // ExceptionThrow does not return, so the lines below run only when no host pointer is set.
    if (m_prog_api_p != nullptr) m_prog_api_p->ExceptionThrow(code, line, file, msg);
    ExcErrorMsg(code, line, file, msg);
    // No host to unwind through: running on would act on a failed check.
    std::abort();
}

namespace {

// The text is for the log line only; Initialize does not act on the value. The results are
// literals and must not be freed.
const char* SpareAreaOptionText(unsigned long value) {
    switch (value) {
        case 0: return "unused";
        case 1: return "enabled";
        case 2: return "ecc";
        case 3: return "ecc linux";
        case 4: return "update ecc field";
        case 5: return "ecc imx31";
        default: return "unkonw option";
    }
}

}  // namespace

// Needs a host pointer, which is used here without a test. Settings are read and checked before
// anything is allocated, so a rejected area leaves the earlier lists and the registration
// untouched.
void BadBlockMgr::Initialize() {
    unsigned long value = 0;
    if (m_prog_api_p->SFValueGet(m_spec_func_needed_good_blk_start, &value))
        m_needed_good_blk_start = static_cast<std::uint32_t>(value);
    if (m_prog_api_p->SFValueGet(m_spec_func_needed_good_blk_size, &value))
        m_needed_good_blk_size = static_cast<std::uint32_t>(value);
    // The area may end exactly at the device's end: on 1024 blocks, start 1000 with size 24 passes
    // and size 25 throws.
    if (m_needed_good_blk_start + m_needed_good_blk_size > m_dev_blocks)
        BB_THROW(EXC_GENERAL, "NeededGoodBlock area exceeds device size.");

    // The spare area is always programmed from the image; schemes that honour "Spare area"
    // read it again themselves.
    m_prog_spare = 1;
    value = 0;
    if (m_prog_api_p->SFValueGet(m_spec_func_spare_area_type, &value)) {
        char line[64];
        // The longest option text gives a line of 38 characters, well within the buffer.
        std::snprintf(line, sizeof line, "Spare Area settings = %s", SpareAreaOptionText(value));
        m_prog_api_p->EvtLogPost(line);
        dbgprintf("Please note spare area will normally programmed even set as DISABLED unless "
                  "BBM has other handling\n");
    }
    dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

    // A repeated Initialize must not leak the previous lists.
    FreeLists();
    // Every socket gets a list, active or not. A maximum of 20 bad blocks gives 21 entries, and a
    // maximum of 0 still gives one. The trailing parentheses value-initialise the entries.
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        m_bad_blk_list[s] = new BAD_BLK_ENTRY[m_blk_bad_max + 1u]();
    m_bad_blk_table = new std::uint32_t[m_blk_bad_max + 1u]();

    m_post_count = 0;
    m_initialized = 1;
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    // Registered last, once the lists exist. The wrapper names one scheme at a time, so
    // initialising another object replaces this one; that is why the destructor clears the pointer
    // only if it still points to itself.
    LM_Phapi::m_BBMgr_p = this;
}

// Counts words, not bytes: 2048 + 64 gives 2112. The base ignores block and page, but an override
// can make the count depend on them.
std::uint32_t BadBlockMgr::NumWordsProgPerPageGet(std::uint32_t, std::uint32_t) {
    return m_page_size + (m_prog_spare != 0 ? m_spare_sz_words : 0u);
}

// Goes through the virtual call, so a scheme that overrides the program count changes the read
// count with it.
std::uint32_t BadBlockMgr::NumWordsReadPerPageGet(std::uint32_t blk, std::uint32_t page) {
    return NumWordsProgPerPageGet(blk, page);
}

// Finds the page in the host's window without copying. With 64 pages of 2112 bytes per block,
// block 2 page 3 is page 131, at image offset 276672. If the window starts at 270336, the page
// lies 6336 bytes into it. All four sockets get that same address.
void BadBlockMgr::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                              std::uint8_t* data[4], ImagePageInfo& ipi) {
    mode = DATA_COMMON;
    // Held in 64 bits so that the products below do not wrap on images of 4 GB and more.
    const std::uint64_t page_bytes = m_page_sz_bytes;
    const std::uint64_t offset =
        (static_cast<std::uint64_t>(blk) * m_pages_per_blk + page) * page_bytes;
    const std::uint64_t image_bytes =
        static_cast<std::uint64_t>(m_img_blocks) * m_pages_per_blk * page_bytes;
    // Equality passes for the block and page bounds; the offset check keeps such a request
    // inside the image.
    const bool blk_ok = blk <= NumBlocksProgGet() || blk <= NumBlocksReadGet();
    // Both block counts are virtual, so the scheme sets the bounds. Passing either one is enough,
    // which lets programming and reading share this check.
    if (!(offset < image_bytes) || !blk_ok || !PageInBlockBound(page))
        BB_THROW(EXC_ADDR_RANGE, nullptr);

    // Position within the window, on the low 32 bits; a page before the window wraps to a
    // large value and fails the window check like one beyond it.
    const std::uint32_t delta = static_cast<std::uint32_t>(offset) - ipi.image_offset;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(ipi.data_begin_p);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(ipi.data_end_p);
    // The window's end is inclusive, hence the minus 1. In a window of 4224 bytes, end minus begin
    // is 4223: a 2112-byte page at 2112 just fits, and one at 2113 throws. The sum is taken in 64
    // bits so that a wrapped position stays large instead of passing.
    if (end < begin ||
        static_cast<std::uint64_t>(delta) + page_bytes - 1u > static_cast<std::uint64_t>(end - begin))
        BB_THROW(EXC_ADDR_RANGE, nullptr);

    std::uint8_t* p = ipi.data_begin_p + delta;
    for (int s = 0; s < 4; ++s) data[s] = p;
}

// Use the returned pointer, not buf: the host may redirect it to storage of its own. Line and file
// are the caller's, so a failure is reported at the place that asked.
std::uint8_t* BadBlockMgr::ImageRead(std::uint32_t offset, std::uint8_t* buf,
                                     std::uint32_t bytes, std::uint16_t line,
                                     const char* file) const {
    std::uint8_t* p = buf;
    if (m_prog_api_p->ImageBufGet(offset, &p, bytes) < bytes || p == nullptr)
        Throw(EXC_ADDR_RANGE, line, file, nullptr);
    return p;
}

void BadBlockMgr::PageDataGetRead(std::uint32_t blk, std::uint32_t page, std::uint8_t*& dst,
                                  ImagePageInfo& ipi) {
    DATA_MODE_E mode = DATA_COMMON;
    std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    // The qualified name bypasses any override of PageDataGet, so a scheme that changes
    // programming data does not change this read path. One entry is enough, since the base sets
    // all four alike.
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    dst = data[0];
}

void BadBlockMgr::NewImageDataNotify() {}

std::uint32_t BadBlockMgr::GetBadBlockMarkOffset() { return m_bb_mark_offset; }

// The base leaves all four output arguments untouched, so a caller cannot rely on them after this
// default.
int BadBlockMgr::GetBlocksToMarkBad(int*, std::uint32_t**, std::uint8_t*, int*) { return 2; }

void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, std::uint32_t**) {}

int BadBlockMgr::FillBadBlocksWithZeros() { return 0; }

int BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return 0; }

// Belongs with GetSpecialBBmark: a scheme that returns true here must override that one too, or
// its caller gets a null mark.
bool BadBlockMgr::HasSpecialBBmark() { return false; }

std::uint16_t* BadBlockMgr::GetSpecialBBmark() { return nullptr; }

std::uint32_t BadBlockMgr::GetNumBlocksPreProg() { return 0; }

// All ones stands for no block, in line with the base count of 0 from GetNumBlocksPreProg. The
// output argument is not written.
std::uint32_t BadBlockMgr::GetPreProgBlock(std::uint32_t, std::uint32_t*) { return 0xFFFFFFFFu; }

bool BadBlockMgr::BBMDisturbBlankCheck() { return false; }

BBMARK_STYLE_E BadBlockMgr::BB_QueryStyle() { return BBMARK_DEFAULT; }

int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }

int BadBlockMgr::BB_MarkQueryPage(int, int, int&, std::uint16_t*, std::uint16_t*) { return 0; }

std::uint16_t BadBlockMgr::BB_MarkAnalyzePageResult(int, int, std::uint16_t*) { return 0xFF00; }

int BadBlockMgr::BB_MarkGetNumPages(int) { return 0; }

int BadBlockMgr::BB_TableQueryPage(int, int&, int&) { return 0; }

int BadBlockMgr::BB_TableAnalyzeResult(int, std::uint16_t**) { return 0; }

int BadBlockMgr::BB_TableGetNumPages() { return 0; }

int BadBlockMgr::BB_GetBadBlockInfo(std::uint8_t*) { return 0; }

int BadBlockMgr::GetPIValue(std::uint32_t*, std::uint32_t) { return 0; }

std::uint8_t BadBlockMgr::QueryExpOnChipECCState(int) { return 0; }

bool BadBlockMgr::NeedBBMStyleErase() { return false; }

// -1 cannot be a bit count, so it stays distinct from a limit of 0.
int BadBlockMgr::ErrorBitsAllowedPerPage(int) { return -1; }

// Follows an override of ErrorBitsAllowedPerPage through the table. The block total below does
// not, and needs its own override.
int BadBlockMgr::ErrorBitsAllowedPerSector(int blk) { return ErrorBitsAllowedPerPage(blk); }

int BadBlockMgr::TotallyErrorBitsAllowedInBlock(int) { return -1; }
