/*
 * Provides a bad block scheme whose answers come from a shared script and whose calls are logged
 * in a shared event list. Queries mostly return script fields, while notifications log a line and
 * then go on to the BBMgr_Skip base class. PageDataGet takes the base result and then changes it
 * per socket. The script and the list outlive the scheme objects, so ResetScript has to run
 * between tests. The script is read at each call, so a test can change answers while a scheme
 * exists.
 */
#include "tests/nand/stdnand/stdnand_scheme.h"

#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "framework/ScratchHeap.h"

// Tests select this scheme by giving its id as the "Bad block handling type" setting.
BBM_REGISTER_SCHEME(stdnand_test::kTestSchemeId, "StdNand test scheme", "..\\stdnand_scheme",
                    &stdnand_test::TestScheme::Construct)

namespace stdnand_test {

// Built on first use, so it is ready even when called during static initialisation.
TestSchemeScript& Script() {
    static TestSchemeScript s;
    return s;
}

std::vector<std::string>& SchemeEvents() {
    static std::vector<std::string> e;
    return e;
}

void ResetScript() {
    Script() = TestSchemeScript{};
    SchemeEvents().clear();
}

BadBlockMgr* TestScheme::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<TestScheme>(params);
}

// The scratch heap pops its newest element whatever it is given: the scheme must be destroyed
// while it is still the newest one.
TestScheme::~TestScheme() {
    // The count is tested first, so an empty heap does not lead to a read at index -1.
    const bool newest = pQXCurPtrNum > 0 &&
                        pQxElements[pQXCurPtrNum - 1] == reinterpret_cast<unsigned char*>(this);
    SchemeEvents().push_back(newest ? "Destroyed as the newest element"
                                    : "Destroyed below the newest element");
}

std::uint32_t TestScheme::GetBadBlockMarkOffset() {
    return Script().markOffset;
}

int TestScheme::GetBlocksToMarkBad(int counts[4], std::uint32_t* lists[4], std::uint8_t* page,
                                   int* pages) {
    SchemeEvents().push_back("GetBlocksToMarkBad");
    const TestSchemeScript& s = Script();
    // Answer 2 leaves before any output is written, so the caller's counts, lists and page stay as
    // they were.
    if (s.markBadAnswer == 2) return 2;
    for (int n = 0; n < 4; ++n) {
        // The copy belongs to the scheme. The pointers handed out stay valid until the clean-up or
        // the next call.
        lists_[n] = s.markBad[n];
        counts[n] = static_cast<int>(lists_[n].size());
        lists[n] = lists_[n].empty() ? nullptr : lists_[n].data();
    }
    page[s.markBadColumnByte] = s.markBadFill;
    *pages = s.markBadPages;
    return s.markBadAnswer;
}

void TestScheme::CleanUpGetBlocksToMarkBad(int counts[4], std::uint32_t* lists[4]) {
    for (int n = 0; n < 4; ++n) {
        counts[n] = 0;
        lists[n] = nullptr;
        lists_[n].clear();
    }
}

void TestScheme::NewDevicesNotify() {
    SchemeEvents().push_back("NewDevicesNotify");
    BBMgr_Skip::NewDevicesNotify();
}

// Logged before the base class acts, for example "ReportBadBlock(0x4,9)" for socket 2 and block 9.
int TestScheme::ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) {
    char line[64];
    std::snprintf(line, sizeof line, "ReportBadBlock(0x%X,%u)", socket_mask,
                  static_cast<unsigned>(blk));
    SchemeEvents().push_back(line);
    return BBMgr_Skip::ReportBadBlock(socket_mask, blk);
}

int TestScheme::ReportBackBadBlock(std::uint8_t* table) {
    SchemeEvents().push_back("ReportBackBadBlock");
    return BBMgr_Skip::ReportBackBadBlock(table);
}

void TestScheme::PostBadBlockInfo() {
    SchemeEvents().push_back("PostBadBlockInfo");
    BBMgr_Skip::PostBadBlockInfo();
}

bool TestScheme::BadBlocksReadNotify() {
    SchemeEvents().push_back("BadBlocksReadNotify");
    return BBMgr_Skip::BadBlocksReadNotify();
}

BBMARK_STYLE_E TestScheme::BB_QueryStyle() {
    return Script().style;
}

int TestScheme::BB_GetBadBlockInfo(std::uint8_t* table) {
    const TestSchemeScript& s = Script();
    if (!s.deliversTable) return 0;
    // Stops at the shorter of device and script table. Entries beyond that keep the caller's
    // values.
    for (std::uint32_t b = 0; b < m_dev_blocks && b < s.table.size(); ++b) table[b] = s.table[b];
    return 1;
}

int TestScheme::BB_TableGetNumPages() {
    return Script().tablePages;
}

int TestScheme::BB_TableQueryPage(int index, int& blk, int& page) {
    // The table pages sit in the last block: block 63 on a 64-block device.
    blk = static_cast<int>(m_dev_blocks) - 1;
    page = index;
    return 1;
}

int TestScheme::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    char line[64];
    std::snprintf(line, sizeof line, "TableAnalyze(%d,0x%X)", index, pages[0][0]);
    SchemeEvents().push_back(line);
    return 1;
}

int TestScheme::BB_MarkGetNumPages(int) {
    return Script().markPagesPerBlock;
}

int TestScheme::BB_MarkQueryPage(int index, int, int& page, std::uint16_t* data,
                                 std::uint16_t* mask) {
    page = index;
    for (std::uint32_t w = 0; w < m_page_sz_words; ++w) {
        data[w] = 0xFFFF;
        mask[w] = 0xFFFF;  // nothing compared ...
    }
    // Set after the loop, which would otherwise overwrite it. A 0 bit is compared, so 0xFF00
    // checks the low byte alone on 8-bit devices.
    mask[m_page_size] = m_dev_width == 8 ? 0xFF00 : 0x0000;  // ... but the first spare word
    return 1;
}

std::uint16_t TestScheme::BB_MarkAnalyzePageResult(int, int blk, std::uint16_t* result) {
    // Keeps one bit per socket: 0xFF05 becomes 0x05, sockets 0 and 2.
    const std::uint16_t bad = result[m_page_size] & 0x0F;
    char line[64];
    std::snprintf(line, sizeof line, "MarkAnalyze(%d,0x%X)", blk, bad);
    SchemeEvents().push_back(line);
    return bad;  // high byte 0: go on with the scan
}

bool TestScheme::HasSpecialBBmark() {
    const TestSchemeScript& s = Script();
    // Can claim a mark while GetSpecialBBmark returns null.
    return s.claimsMarkWithoutDescriptor || !s.descriptor.empty();
}

std::uint16_t* TestScheme::GetSpecialBBmark() {
    const TestSchemeScript& s = Script();
    if (s.descriptor.empty()) return nullptr;
    desc_ = s.descriptor;
    return desc_.data();
}

std::uint32_t TestScheme::GetNumBlocksPreProg() {
    return static_cast<std::uint32_t>(Script().preProg.size());
}

std::uint32_t TestScheme::GetPreProgBlock(std::uint32_t index, std::uint32_t* phys) {
    const TestSchemeScript& s = Script();
    // An index past the end leaves phys untouched.
    if (index >= s.preProg.size()) return 0xFFFFFFFFu;
    for (int n = 0; n < 4; ++n) phys[n] = s.preProg[index].phys[n];
    return s.preProg[index].logical;
}

bool TestScheme::BBMDisturbBlankCheck() {
    return Script().disturbBlankCheck;
}

void TestScheme::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                             std::uint8_t* data[4], ImagePageInfo& ipi) {
    // Runs first because it fills the mode and pointers that the code below changes.
    BBMgr_Skip::PageDataGet(blk, page, mode, data, ipi);
    const TestSchemeScript& s = Script();
    // Page 0 alone carries the socket choice. Mask 0x1 leaves data[0] and sets the other three to
    // null.
    if (s.disturbBlankCheck && page == 0 && blk < s.blankSockets.size()) {
        mode = DATA_PER_DUT;
        for (int n = 0; n < 4; ++n)
            if (!(s.blankSockets[blk] & (1u << n))) data[n] = nullptr;
        return;
    }
    if (s.perDutPages) {
        // On other pages the base answer stands.
        if (s.perDutOnThatPageOnly && static_cast<std::uint32_t>(s.perDutNullPage) != page) return;
        mode = DATA_PER_DUT;
        if (s.perDutBuildsInWindow) {
            data[0][0] = 0x5A;
            data[0][m_page_sz_bytes - 1u] = 0xA5;
        }
        // A negative page number applies perDutNull to every page handed out per socket.
        if (s.perDutNullPage < 0 || static_cast<std::uint32_t>(s.perDutNullPage) == page)
            for (int n = 0; n < 4; ++n)
                if (s.perDutNull & (1u << n)) data[n] = nullptr;
    }
}

int TestScheme::ErrorBitsAllowedPerPage(int) {
    return Script().errorBitsPerPage;
}
int TestScheme::TotallyErrorBitsAllowedInBlock(int) {
    return Script().errorBitsPerBlock;
}

}  // namespace stdnand_test
