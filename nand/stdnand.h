// The standard NAND algorithm: every device operation on up to four sockets at once.
//
// StdNand drives the NAND bus through NANDHardwareAPI (plain register path, state-machine
// engine or Hyper-Feed) and asks the selected bad-block scheme for every decision that depends
// on bad blocks: the physical block of each socket, the data of each page, the blocks to leave
// alone. Failures are reported per socket through MisCompare; the host's answer decides whether
// the remaining sockets go on.
//
// Every operation StdNand calls on itself is a virtual member in the order of its paging face,
// so a derived algorithm can replace any of them.
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"
#include "FlashAlg64.h"
#include "FlashProgAPI.h"
#include "bbm/BadBlockMgr.h"
#include "nand/stdnand_records.h"
#include "platform/hw/plat_hw.h"

class NANDHardwareAPI;
struct NAND_API_PARMS;

// 512-byte units needed for a byte count.
std::uint32_t GetNum512bPages(int bytes);

class StdNand : public FlashAlg64 {
public:
    static constexpr int kSockets = 4;
    static constexpr int kMaxExtraIDs = 10;

    // --- construction (storage from the scratch heap) -------------------------------------
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* p,
                              bool use8BitMarks);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                              StdNandParamsPins* p, std::uint32_t dieDevStart,
                              std::uint32_t dieImgStart, std::uint32_t dieDevEnd,
                              std::uint32_t dieImgEnd, std::uint32_t wholeDevSize,
                              bool use8BitMarks);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                              StdNandParamsPins* p, NAND_OTP_Info* otp, std::uint32_t dieDevStart,
                              std::uint32_t dieImgStart, std::uint32_t dieDevEnd,
                              std::uint32_t dieImgEnd, std::uint32_t wholeDevSize,
                              bool use8BitMarks);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                              StdNandParamsPins* p, NAND_OTP_Info* otp, NandDieInfo* dies,
                              std::uint32_t dieDevStart, std::uint32_t dieImgStart,
                              std::uint32_t dieDevEnd, std::uint32_t dieImgEnd,
                              std::uint32_t wholeDevSize, bool use8BitMarks);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                              StdNandParamsPins* p, NAND_OTP_Info* otp, NandDieInfo* dies,
                              DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type,
                              std::uint64_t dieDevStart, std::uint64_t dieImgStart,
                              std::uint64_t dieDevEnd, std::uint64_t dieImgEnd,
                              std::uint64_t wholeDevSize, bool use8BitMarks);

    static void* operator new(std::size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}
    static void operator delete(void*) {}

    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* p, bool use8BitMarks);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* p,
            std::uint32_t dieDevStart, std::uint32_t dieImgStart, std::uint32_t dieDevEnd,
            std::uint32_t dieImgEnd, std::uint32_t wholeDevSize, bool use8BitMarks);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* p,
            NAND_OTP_Info* otp, std::uint32_t dieDevStart, std::uint32_t dieImgStart,
            std::uint32_t dieDevEnd, std::uint32_t dieImgEnd, std::uint32_t wholeDevSize,
            bool use8BitMarks);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* p,
            NAND_OTP_Info* otp, NandDieInfo* dies, std::uint32_t dieDevStart,
            std::uint32_t dieImgStart, std::uint32_t dieDevEnd, std::uint32_t dieImgEnd,
            std::uint32_t wholeDevSize, bool use8BitMarks);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* p,
            NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
            AlgorithmTypes::ALGO_TYPE_E type, std::uint64_t dieDevStart, std::uint64_t dieImgStart,
            std::uint64_t dieDevEnd, std::uint64_t dieImgEnd, std::uint64_t wholeDevSize,
            bool use8BitMarks);

    // --- paging face, slot order ------------------------------------------------------------
    ~StdNand() override;                                                                       // 0
    int Program(ImagePageInfo& ipi) override;                                                  // 1
    int Verify(ImagePageInfo& ipi) override;                                                   // 2
    int VerifySecProt() override;                                                              // 3
    int Read(ImagePageInfo& ipi) override;                                                     // 4
    bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out) override;              // 5
    int ReadSecProt() override;                                                                // 6
    virtual bool IDCheckNoDieSwitch(const char* msg);                                          // 7
    virtual void SetUpPrePowerUp();                                                            // 8
    virtual void SetUpPostPowerUp();                                                           // 9
    virtual int ProgStatusCheck();                                                             // 10
    virtual int GetProgResult(std::uint32_t block, std::uint32_t* phys, std::uint32_t page);   // 11
    virtual int EraseBlock(std::uint32_t logBlk, std::uint32_t* dieBlk, std::uint32_t* phys);  // 12
    virtual int ProgramBlock_Std(ImagePageInfo& ipi, std::uint32_t block,
                                 std::uint32_t* phys);  // 13
    virtual int ProgramBlock_SM(ImagePageInfo& ipi, std::uint32_t block,
                                std::uint32_t* phys);  // 14
    virtual int VerifyBlock_Std(ImagePageInfo& ipi, std::uint32_t block,
                                std::uint32_t* phys);                                          // 15
    virtual int VerifyBlock_SM(ImagePageInfo& ipi, std::uint32_t block, std::uint32_t* phys);  // 16
    virtual int PreProgVeriBlocks();                                                           // 17
    virtual void PreProgVeriBlocksFlagRestore();                                               // 18
    virtual int BlankCheckOTP();                                                               // 19
    virtual int ProgramOTP(ImagePageInfo& ipi);                                                // 20
    virtual int VerifyOTP(ImagePageInfo& ipi);                                                 // 21
    virtual int ReadOTP(ImagePageInfo& ipi);                                                   // 22
    virtual int BlockNumTranslate(std::uint32_t logBlk, std::uint32_t* phys, std::uint32_t* dieBlk,
                                  std::uint32_t* dieOfSkt);  // 23
    virtual std::uint8_t MisCompare(AlgorithmTypes::DEV_OP_E op, std::uint8_t mask,
                                    std::uint32_t addr, std::uint16_t value);      // 24
    virtual bool CheckDieExist(std::uint32_t die, const std::uint32_t* dieOfSkt);  // 25
    virtual bool SwitchToDie(std::uint32_t die, const std::uint32_t* dieOfSkt);    // 26
    virtual int GetBBMarkPages(int blk);                                           // 27
    virtual int GetRealBBMarkPage(int blk, int j);                                 // 28

    // --- host face (ZVAlgorithm) ---------------------------------------------------------
    void Initialize() override;
    AlgorithmTypes::ALGO_TYPE_E AlgoTypeGet() override;
    void PowerUp() override;
    void PowerDown() override;
    bool IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Protect() override;
    using FlashAlg64::EraseBlock;
    using FlashAlg64::Program;
    using FlashAlg64::Read;
    using FlashAlg64::Verify;

    // --- primitives ----------------------------------------------------------------------
    int BlkAddSet(std::uint8_t cmd, bool confirmAgain, std::uint32_t logBlk,
                  const std::uint32_t* dieBlk, std::uint32_t page, std::uint32_t timeout,
                  bool rowOnly);
    int BlkAddSet(std::uint8_t cmd, bool confirmAgain, std::uint32_t logBlk, std::uint32_t page,
                  std::uint32_t timeout, bool rowOnly);
    int BusyWait(int count, AlgorithmTypes::DEV_OP_E op, std::uint32_t addr, bool report = true);
    int ResetDie();
    int ResetDevice();
    bool SetDutsState(std::uint32_t wanted);
    void DisableAllDutsExcept(int keepDut, bool* wasOn);
    void EnableDutsExcept(int keepDut, const bool* wasOn);
    static std::uint32_t DeviceAddrCompute(std::uint32_t blk, std::uint32_t page) {
        return page | (blk << 12);
    }
    std::uint8_t CheckDutlife(BadBlockMgr::DATA_MODE_E mode, std::uint8_t* const* data);
    bool IsBlockBad(std::uint32_t blk, std::uint32_t dut);
    void AddNewBadBlocksToTable(std::uint8_t* table);
    void InitAPIParams(NAND_API_PARMS* p);
    void GetDutsValue(std::uint16_t* out);
    static void _FLUSH_CACHE(std::uint32_t addr, std::uint32_t len);
    static int GetSocketEnumFromWord(int s) { return s <= 4 ? s : 0; }

    int CreatePseudoImagePageInfo(ImagePageInfo& ipi, int blk, int page);
    void DestroyPseudoImagePageInfo(ImagePageInfo& ipi);

    // --- power-up and discovery ------------------------------------------------------------
    bool IDCheckLoop(int n);
    int BadBlockMemUpdate(std::uint8_t* table);
    std::uint8_t SpecialBBmarkCompare(const std::uint16_t* desc, std::uint32_t maxWords);
    void CheckImageBadBlkmark(std::uint32_t words, std::uint8_t* const* data,
                              BadBlockMgr::DATA_MODE_E mode, std::uint32_t blk, std::uint32_t page,
                              const std::uint16_t* desc);

    // --- erase and marking -------------------------------------------------------------------
    int EraseFullDevice();
    int EraseUsingBBM();
    bool EraseListed(std::uint32_t block);
    int EraseClosingReset(int result);
    void WriteNewBadBlocks();
    void FillBadBlock();
    void MarkBadBlock();
    void SetBadBlockMarks();

    // --- program and verify ------------------------------------------------------------------
    int Program_Std(ImagePageInfo& ipi);
    int Program_SM(ImagePageInfo& ipi);
    int PageProgramDut(int dut, std::uint32_t block, const std::uint32_t* phys, int page,
                       std::uint8_t* data, std::uint32_t words);
    void PageProgramGang(std::uint8_t* data, std::uint32_t words);
    void PageProgramSet(std::uint8_t* const* data, std::uint32_t words);
    int CheckBlockFreePages(ImagePageInfo& ipi, std::uint32_t block);
    bool SkipPageAsFree(std::uint32_t block, std::uint32_t page);
    int CheckPageFree(const std::uint8_t* data, std::uint32_t block, std::uint32_t page,
                      std::uint32_t words);
    void SetChipECC(std::uint8_t mask) { m_ChipECCMask = mask; }
    std::uint8_t QueryExpOnChipECCState(int block);
    int Verify_Std(ImagePageInfo& ipi);
    int Verify_SM(ImagePageInfo& ipi);
    int PageVerifyGang(std::uint32_t block, std::uint32_t page, std::uint8_t* data,
                       std::uint32_t words);
    int PageVerifySet(std::uint32_t block, std::uint32_t page, std::uint8_t* const* data,
                      std::uint32_t words);
    int ReportSetFailure(std::uint32_t block, std::uint32_t page, const int* counts,
                         std::uint32_t word);
    std::uint16_t ProcessVerifyBitFail(std::uint32_t block, std::uint32_t page,
                                       std::uint16_t result, const int* counts);
    void GenerateDevAddr(const std::uint32_t* phys, std::uint32_t page, unsigned long* address);

    // --- read, blank check, Hyper-Feed ----------------------------------------------------
    int BlankCheck_Std();
    int BlankCheck_SM();
    int PV_HF(ImagePageInfo& ipi, AlgorithmTypes::DEV_OP_E op);
    int HF_Seek(std::uint64_t position, int& fillLevel, int& requiredLevel, int& count,
                std::uint32_t& readAddress);

    // --- read-only views for tests and derived algorithms ---------------------------------
    BadBlockMgr* Scheme() const { return m_bb_mgr_p; }
    NANDHardwareAPI* NandHw() const { return m_pNandHw; }
    const std::uint8_t* PrimaryBadBlockInfo() const { return m_PrimaryBadBlockInfo_p; }
    const std::uint8_t* SecondaryBadBlockInfo() const { return m_SecondaryBadBlockInfo_p; }
    std::uint32_t BadBlkmarkOffset() const { return m_BadBlkmarkOffset; }
    std::uint16_t BBMarkDefaultMask() const { return m_BBMarkDefaultMask; }
    std::uint16_t BBMarkCompMask() const { return m_BBMarkCompMask; }
    std::uint32_t BlkBadMax() const { return m_BlkBadMax; }
    std::uint8_t VerifyLevelDiv() const { return m_VerifyLevelDiv; }
    std::uint32_t BitErrStat(int dut, int n) const { return m_BitErrStats[dut][n - 1]; }
    std::int32_t ChipErrBitsLeft(int dut) const { return m_pErrorBitsAllowLeftPerChip[dut]; }
    std::uint32_t SktSwitchedOff() const { return m_SktSwitchedOff; }
    std::uint32_t DieCount() const;
    const NandDieInfo* DieInfo() const { return m_pDieInfo; }
    static const std::uint16_t* DefaultBBmark16BitSmallPage();
    static bool DefaultBBmarkHoldsPosition();
    static bool HyperFeedDisabled();
    // Module-wide state (Hyper-Feed switch-off, default mark descriptor, free-page marker)
    // lives as long as the module; test programs that load many devices start each afresh.
    static void ResetModuleStateForTests();

protected:
    void CtorInit();
    void CopyParams(const StdNandParamsPins* p);
    template <class Params>
    void CopyGeometry(const Params& p);
    void InitFromRecords(const StdNandParamsPins* p, NAND_OTP_Info* otp, NandDieInfo* dies,
                         std::uint64_t dieDevStart, std::uint64_t dieImgStart,
                         std::uint64_t dieDevEnd, std::uint64_t dieImgEnd,
                         std::uint64_t wholeDevSize, bool use8BitMarks);
    void CheckSEPin();
    // Initialize's steps, in the order it takes them.
    void InitBadBlockTables();
    void InitMarkSettings();
    void InitScheme();
    void InitJobSettings();
    void InitWorkBuffers();
    void InitMarkStyle();
    void InitDies();
    void InitPreProgFlags();
    void InitReportSettings();
    void InitHyperFeed();
    void InitExtraIDs();
    template <class T>
    void HostFree(T*& p);
    static void ResetFreePageMarker();
    static void ResetHyperFeedSwitch();
    [[noreturn]] void ThrowF(std::uint32_t code, int line, const char* fmt, ...)
        __attribute__((format(printf, 4, 5)));
    plat::Reg16 Gang() const;
    plat::Reg16 CmpData() const;
    plat::Reg16 CmpMask() const;
    bool TwoByteRead() const;
    std::uint8_t ActiveMask();
    void SetUpBus();
    void CommandCycle(std::uint8_t cmd);
    void AddressCycle(std::uint16_t* bytes);
    void AddressCycles(const std::uint32_t* rows, std::uint32_t column, bool rowOnly);
    void CePulse();
    void CeSet(PIN_LEVEL_E level);
    std::uint16_t GangRead();
    void GangWrite(std::uint16_t v);
    int ReadPageCommand(std::uint32_t block, const std::uint32_t* phys, std::uint32_t page,
                        bool maskIrq, bool reconfirm);
    bool SFValue(const char* name, std::uint32_t& value);
    [[noreturn]] void Throw(std::uint32_t code, int line, const char* msg);
    void EvtLog(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    std::uint32_t DieCountFromFlags() const;
    // Image position (bus words) and size of sector k; size 0 when the records do not
    // describe it.
    std::uint64_t SectorStart(std::uint32_t k, std::uint32_t& size);
    bool OtpSelected(const NAND_OTP_SECTOR& e, const ImagePageInfo& ipi);
    std::uint8_t* OtpImagePosition(const ImagePageInfo& ipi, std::uint32_t k, std::uint32_t& size);
    enum class OtpOp { BlankCheck, Program, Verify, Read };
    int OtpRun(ImagePageInfo* ipi, OtpOp op);
    int OtpAccess(const NAND_OTP_SECTOR& e, const std::uint32_t* phys, bool program,
                  const std::uint8_t* data, std::uint32_t size, bool firstOfRead, int failCode);

    // Power-up and discovery pieces.
    bool A19Held() const;
    const std::uint16_t* SchemeMarkDescriptor();
    void IdAddressCycle();
    int ScanDone(int result);
    bool OpenScanPage(std::uint32_t blk, const std::uint32_t* dieBlk, std::uint32_t page,
                      const char* prefix, const char* confirmLine);
    void ScanTable();
    void ScanPageCheck();
    bool ReadFactoryMarks(std::uint8_t* table, bool& stopped);
    void FillMarkPagesWithZeros(std::uint32_t blk, const std::uint32_t* dieBlk, std::uint8_t bad);

    // Program and verify pieces.
    bool StdPath() const;
    std::uint32_t RangeEnd(const ImagePageInfo& ipi, std::uint32_t bound) const;
    bool IsMarkPage(std::uint32_t block, std::uint32_t page);
    const std::uint16_t* ImageMarkDescriptor(std::uint32_t words);
    std::uint16_t DataWord(const std::uint8_t* data, std::uint32_t w) const;
    void SinglePortRead(std::uint8_t* dst, std::uint32_t words);
    int PollLastPage(std::uint32_t block, std::uint32_t* phys, std::uint32_t page);
    void NoteProgrammed(std::uint32_t block, std::uint32_t page, bool byEngine);
    std::uint8_t StatusPoll();
    std::uint32_t VerifyBound();
    std::uint32_t PageAllowance(std::uint32_t block);
    int CollectEngineCompare(std::uint32_t block, std::uint32_t page);
    // What a block loop does for each logical block before its operation runs on the dies,
    // as named option bits; Check() says at compile time whether a descriptor is whole, and
    // RunBlocks refuses one that is not.
    struct BlockLoop {
        enum Option : std::uint32_t {
            kProgramList = 1u << 0,     // blocks the host's program list leaves out are passed over
            kEraseList = 1u << 1,       // ... its erase list
            kDieStartOffset = 1u << 2,  // the list is asked with m_DieStartOffset added
            kStopFirst = 1u << 3,       // the stop request is asked before the list, not after it
            kSchemeSockets = 1u << 4,   // the scheme narrows the sockets of the block (blank check)
            kEngine = 1u << 5,          // the engine's switch masks reset for each block
            kChipEcc = 1u << 6,         // the scheme's on-chip-ECC mask set for each block
            kEngineCompare = 1u << 7,   // switch masks set again for the engine compare
        };
        enum class Fault {
            None,
            UnknownOption,         // a bit no option names
            FailCode,              // not the failure code of a block operation (3, 6, 10, 11, 12)
            WrongList,             // not the host list of the operation its failure code names
            OffsetWithoutList,     // kDieStartOffset with no list to ask
            StopFirstWithoutList,  // kStopFirst with no list to ask it before
            CompareWithoutEngine,  // kEngineCompare without kEngine
        };
        int failCode;          // result of a block whose operation failed on some die
        std::uint32_t options;  // Option bits

        constexpr bool Has(std::uint32_t option) const { return (options & option) == option; }
        static constexpr Fault Check(const BlockLoop& l) {
            constexpr std::uint32_t kAll = (kEngineCompare << 1) - 1u;
            constexpr std::uint32_t kLists = kProgramList | kEraseList;
            if ((l.options & ~kAll) != 0) return Fault::UnknownOption;
            // Blank check, program, erase, verify, read; read walks every block of its range.
            constexpr struct {
                int code;
                std::uint32_t list;
            } kOps[] = {{3, kProgramList}, {6, kProgramList}, {10, kEraseList},
                        {11, kProgramList}, {12, 0}};
            const std::uint32_t* list = nullptr;
            for (const auto& op : kOps)
                if (op.code == l.failCode) list = &op.list;
            if (list == nullptr) return Fault::FailCode;
            if ((l.options & kLists) != *list) return Fault::WrongList;
            if (*list == 0 && l.Has(kDieStartOffset)) return Fault::OffsetWithoutList;
            if (*list == 0 && l.Has(kStopFirst)) return Fault::StopFirstWithoutList;
            if (l.Has(kEngineCompare) && !l.Has(kEngine)) return Fault::CompareWithoutEngine;
            return Fault::None;
        }
    };
    // One logical block as a block loop hands it to its operation.
    struct BlockAt {
        std::uint32_t phys[kSockets];
        std::uint32_t dieBlk[kSockets];
        std::uint32_t dieOfSkt[kSockets];
        std::uint8_t sockets = 0x0F;  // kSchemeSockets: the sockets the scheme left; 0x0F = all
    };
    enum class BlockOpen { Go, Skip, Stop };
    BlockOpen OpenBlock(ImagePageInfo& ipi, const BlockLoop& loop, std::uint32_t block,
                        BlockAt& at);
    void CloseBlock(const BlockLoop& loop, const BlockAt& at);
    // Runs `step` () on every die that holds the block for some socket, switched to it; the
    // first non-zero answer ends the walk and is returned.
    template <class Step>
    int ForEachDie(const std::uint32_t* dieOfSkt, Step step) {
        const std::uint32_t dies = DieCountFromFlags();
        for (std::uint32_t d = 0; d < dies; ++d) {
            if (!CheckDieExist(d, dieOfSkt) || !SwitchToDie(d, dieOfSkt)) continue;
            if (const int r = step()) return r;
        }
        return 0;
    }
    // The block loop of Program, Verify, Erase, BlankCheck and Read: blocks start to end while
    // the result is 0, each opened as the descriptor says, then `step` (block, at) on each of
    // its dies; a failing step gives the descriptor's failure code, a stop request 1.
    template <const BlockLoop& L, class Step>
    int RunBlocks(ImagePageInfo& ipi, std::uint32_t start, std::uint32_t end, int result,
                  Step step) {
        static_assert(BlockLoop::Check(L) == BlockLoop::Fault::None, "block loop descriptor");
        for (std::uint32_t b = start; b < end && result == 0; ++b) {
            BlockAt at;
            const BlockOpen open = OpenBlock(ipi, L, b, at);
            if (open == BlockOpen::Stop) return 1;
            if (open == BlockOpen::Skip) continue;
            if (ForEachDie(at.dieOfSkt, [&] { return step(b, at); }) != 0) result = L.failCode;
            CloseBlock(L, at);
        }
        return result;
    }
    int RunPath(ImagePageInfo& ipi, AlgorithmTypes::DEV_OP_E op);
    struct PageData {
        std::uint32_t words = 0;
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_COMMON;
        std::uint8_t* data[kSockets] = {};
        std::uint8_t mask = 0;  // sockets taking the page; 0x0F = all
    };
    bool FetchPage(ImagePageInfo& ipi, std::uint32_t block, std::uint32_t page, PageData& pd,
                   bool checkMarks);

    int ReadBlock(ImagePageInfo& ipi, std::uint32_t block, const std::uint32_t* dieBlk);

    // Blank check and Hyper-Feed pieces.
    void OpenBlankWindow(ImagePageInfo& ipi);
    void CloseBlankWindow(ImagePageInfo& ipi);
    std::uint8_t BlankSelect(ImagePageInfo& ipi, std::uint32_t block);
    int BlankBlock(std::uint32_t b, const std::uint32_t* dieBlk, std::uint32_t pages,
                   int (StdNand::*checkPage)(std::uint32_t, const std::uint32_t*, std::uint32_t));
    int BlankPage_Std(std::uint32_t b, const std::uint32_t* dieBlk, std::uint32_t p);
    int BlankPage_SM(std::uint32_t b, const std::uint32_t* dieBlk, std::uint32_t p);
    struct HFRun {
        AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::PROGRAM;
        int failCode = 6;
        bool firstPass = false;
        bool firstPassFailed = false;
        int fill = 0;
        int required = 0;
        int loaded = 0;
        std::uint32_t read = 0;
        std::uint8_t* scratch = nullptr;
        std::uint64_t imageOffset = 0;  // the window's 64-bit image offset
        std::uint32_t spare = 0;        // spare words left out of a verified page (on-chip ECC)
        bool half = false;
        bool pending = false;  // a page started on the engine whose result is not collected yet
        std::uint32_t pendingPage = 0;
    };
    int HFPage(HFRun& run, ImagePageInfo& ipi, std::uint32_t b, std::uint32_t p,
               const std::uint32_t* dieBlk, int result);
    void HFTopUp(HFRun& run);
    void HFCheckLevels(const HFRun& run);
    int HFCollect(HFRun& run, std::uint32_t block, std::uint32_t page, const char* line);

    // Fields, in the order of the object.
    BadBlockMgr* m_bb_mgr_p = nullptr;
    NANDHardwareAPI* m_pNandHw = nullptr;
    std::uint32_t m_AleStyle = 0;
    std::uint32_t m_DevBlocks = 0;
    std::uint32_t m_ImgBlocks = 0;
    std::uint32_t m_BlkBadMax = 0;
    std::uint64_t m_DieDevStart = 0;
    std::uint64_t m_DieImgStart = 0;
    std::uint64_t m_WholeDevSize = 0;
    std::uint64_t m_DieDevEnd = 0;
    std::uint64_t m_DieImgEnd = 0;
    std::uint64_t m_DieStartOffset = 0;
    std::uint64_t m_HFStreamPos = ~0ull;
    NAND_OTP_Info* m_pOtpInfo = nullptr;
    std::uint32_t m_PagesPerBlock = 0;
    std::uint32_t m_MainWords = 0;
    std::uint32_t m_SpareWords = 0;
    std::uint32_t m_PageWords = 0;
    std::uint32_t m_PageBytes = 0;
    std::uint32_t m_read_timeout = 0;
    std::uint32_t m_reset_timeout = 0;
    std::uint32_t m_WaitStates = 0;
    std::uint32_t m_PageErrBitsAllowed = 0;
    std::uint32_t m_PageErrBitsSetting = 0;
    std::uint32_t m_pdwErrorBitsAllowLeftInBlock[kSockets] = {};
    std::uint32_t m_ChipErrBitsSetting = 0x0FFFFFFF;
    std::int32_t m_pErrorBitsAllowLeftPerChip[kSockets] = {};
    std::uint32_t m_BitErrStats[kSockets][4] = {};
    PIN_NAME_E m_pinCE = PIN_CE;
    PIN_NAME_E m_pinWE = PIN_CE;
    PIN_NAME_E m_pinOE = PIN_CE;
    PIN_NAME_E m_pinALE = PIN_CE;
    PIN_NAME_E m_pinCLE = PIN_CE;
    PIN_NAME_E m_pinSE = static_cast<PIN_NAME_E>(0);
    const char* m_BBSettingName = nullptr;
    std::uint16_t m_BBMarkDefaultMask = 0;
    std::uint16_t m_ReadyBit = 0x40;
    std::uint8_t m_DataWidth = 8;
    std::uint32_t m_BadBlkmarkOffset = 0;
    std::uint16_t m_BBMarkCompMask = 0;
    std::uint8_t m_VerifyLevelDiv = 1;
    bool m_bUse8BitBadBlockMarking = false;
    bool m_bDUTSpecificCE = false;
    bool m_bCheckImageBBMark = true;
    bool m_bSchemeReady = false;
    bool m_bVerifyAfterProg = false;
    bool m_bResetBeforeProgCmd = false;
    bool m_bResetBeforeReadCmd = false;
    bool m_bForceOtpBlankCheck = false;
    bool m_bReadSincePowerUp = false;
    bool m_bImageBBMarkChecked = false;
    std::uint8_t* m_PrimaryBadBlockInfo_p = nullptr;
    std::uint8_t* m_SecondaryBadBlockInfo_p = nullptr;
    plat::Reg16 m_pDutDataReg[kSockets];
    int m_MarkBadAnswer = 2;
    int* m_pMarkBadCount = nullptr;
    std::uint32_t** m_pMarkBadList = nullptr;
    std::uint8_t* m_pMarkBadPage = nullptr;
    int m_MarkBadNumPages = 0;
    std::uint8_t* m_pBBTableAtPowerUp = nullptr;
    std::uint32_t m_SktSwitchedOff = 0;
    NandDieInfo* m_pDieInfo = nullptr;
    std::uint8_t m_FirstOpFlags = 0;
    std::uint32_t m_BBHandlingType = 0;
    bool m_bFill00InitialBB = false;
    std::uint8_t* m_pPageFreeStatus = nullptr;
    std::uint16_t* m_pBlockLastFreeSpaceBgnPage = nullptr;
    bool m_bSkipFreePages = false;
    bool m_bSkipLastFreeSpace = false;
    std::uint32_t m_uSdelayBusyPoll = 0;
    std::uint32_t m_BBMarkStyle = 0;
    std::uint32_t m_BBDetection = 0;
    std::uint8_t* m_pPreProgFlags = nullptr;
    std::uint32_t m_PreProgFlagCount = 0;
    std::uint8_t m_ChipECCMask = 0xF0;
    bool m_bHardwareECC = false;
    bool m_bNoSafetyIDCheck = false;
    int m_NumExtraIDs = 0;
    std::uint16_t m_ExtraID[kMaxExtraIDs] = {};

    // Kept beyond the listed fields: the one-die table built by Initialize, the page the
    // status poll of the program loops belongs to, and the byte-order answer of the scan.
    NandDieInfo m_DefaultDie = {};
    int m_MarkPages[4] = {};
    int m_MarkPageCount = 0;
    std::uint32_t m_LastProgBlock = 0;
    std::uint32_t m_LastProgPage = 0;
    bool m_bLastProgValid = false;
    bool m_bMarksWritten = false;
    bool m_bEnginePath = false;
    bool m_bLastProgByEngine = false;
    std::uint32_t m_ByteOrderAnswer = 1;
};
