// A bad-block scheme for the StdNand tests: "Skip Bad Blocks" whose hooks the test scripts
// (blocks to mark bad, detection style and table, mark descriptor, pre-programmed blocks,
// blank-check selection). It records the notifications it receives, in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"

namespace stdnand_test {

constexpr std::uint32_t kTestSchemeId = 901;

struct TestSchemeScript {
    std::uint32_t markOffset = 0;
    int markBadAnswer = 2;
    std::vector<std::uint32_t> markBad[4];  // per DUT
    int markBadPages = 1;
    std::uint8_t markBadFill = 0x00;  // the mark page: 0xFF with this byte at the mark
    std::uint32_t markBadColumnByte = 2048;
    BBMARK_STYLE_E style = BBMARK_DEFAULT;
    bool deliversTable = false;
    std::vector<std::uint8_t> table;  // per block socket masks
    int tablePages = 0;               // BB_TableGetNumPages
    int markPagesPerBlock = 0;        // BB_MarkGetNumPages
    bool claimsMarkWithoutDescriptor = false;
    std::vector<std::uint16_t> descriptor;  // empty = none
    struct PreProg {
        std::uint32_t logical;
        std::uint32_t phys[4];
    };
    std::vector<PreProg> preProg;
    bool disturbBlankCheck = false;
    std::vector<std::uint8_t> blankSockets;  // per block: DUT mask whose page 0 pointer is given
    int errorBitsPerPage = -1;
    int errorBitsPerBlock = -1;
    bool perDutPages = false;     // PageDataGet answers DATA_PER_DUT
    std::uint8_t perDutNull = 0;  // with perDutPages: DUTs given a NULL page
    int perDutNullPage = -1;      // ... on this page only (-1 = every page)
    bool perDutOnThatPageOnly = false;  // with perDutNullPage: the other pages stay DATA_COMMON
    // With perDutPages: the scheme builds its page in the window (first and last byte set),
    // as a scheme fit for the Hyper-Feed path's one-page window does.
    bool perDutBuildsInWindow = false;
};

// The script the next constructed test scheme reads, and what it saw.
TestSchemeScript& Script();
std::vector<std::string>& SchemeEvents();
void ResetScript();

class TestScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    std::uint32_t GetBadBlockMarkOffset() override;
    int GetBlocksToMarkBad(int counts[4], std::uint32_t* lists[4], std::uint8_t* page,
                           int* pages) override;
    void CleanUpGetBlocksToMarkBad(int counts[4], std::uint32_t* lists[4]) override;
    void NewDevicesNotify() override;
    int ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) override;
    int ReportBackBadBlock(std::uint8_t* table) override;
    void PostBadBlockInfo() override;
    bool BadBlocksReadNotify() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_GetBadBlockInfo(std::uint8_t* table) override;
    int BB_TableGetNumPages() override;
    int BB_TableQueryPage(int index, int& blk, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_MarkGetNumPages(int blk) override;
    int BB_MarkQueryPage(int index, int blk, int& page, std::uint16_t* data,
                         std::uint16_t* mask) override;
    std::uint16_t BB_MarkAnalyzePageResult(int index, int blk, std::uint16_t* result) override;
    bool HasSpecialBBmark() override;
    std::uint16_t* GetSpecialBBmark() override;
    std::uint32_t GetNumBlocksPreProg() override;
    std::uint32_t GetPreProgBlock(std::uint32_t index, std::uint32_t* phys) override;
    bool BBMDisturbBlankCheck() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    int ErrorBitsAllowedPerPage(int blk) override;
    int TotallyErrorBitsAllowedInBlock(int blk) override;
    ~TestScheme() override;

private:
    std::vector<std::uint32_t> lists_[4];
    std::vector<std::uint16_t> desc_;
};

}  // namespace stdnand_test
