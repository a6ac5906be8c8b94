// The generic partition frame: the partition body with the table schemes' rules. The partition
// settings are tested for range, order and overlap; blocks outside the partitions keep their
// place; the program list is cleared and only the image blocks of each partition come back.
// With "BBT Enabled" 0 the last used partition is the table partition: logical block dev-1 (the
// main table) goes to its highest good block and dev-2 (the mirror) to the next good block
// below, a block without one getting null pages. The partition table and the moved blocks of
// every socket are posted after each mapping.
//
// Table read-back (members with a table): page 0 of the last four blocks; the member's reader
// fills the per-block bad-socket bytes and names the socket's table block. Sockets with a table
// take their bad blocks from it; a fresh socket among them is reported (0x4242) and, when the
// host keeps it, takes its factory marks.
#pragma once

#include <cstdint>

#include "bbm/frames/PartitionBody.h"

class BBMgr_MPF_Frame : public BBMgr_PartitionBody {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::uint32_t kNoGoodTableBlock = 0x4444;

    enum class FirstSetting : std::uint8_t {
        BbtEnabled,   // "BBT Enabled": 0 = table partition; missing or 1 and above = none
        KernelBlock,  // "Kernel Block #", 50 when missing
        IntEccStart,  // "Internal ECC Starting Block #", 0 when missing
        None,         // no setting, no build line: the last used partition is the table partition
    };
    enum class Mapped : std::uint8_t {
        Always,       // every bad block's target
        NotUsed,      // "--> Not used" for a bad block that keeps its place
        NotUsedDebug  // as NotUsed, that line only above debug level 1
    };
    struct Frame {
        const char* name;  // the build line's class name
        FirstSetting first;
        Mapped mapped;
        std::uint32_t pre_programmed;  // 0 or 1 (the main table block)
        bool read_back;                // four query pages handed to the reader
        std::uint32_t least_debug = 0; // a lower "Debug Messages in Eventlog" is raised to this
        bool part_wording = false;     // the earlier form's "part" for "partition" in messages
        bool length_test = true;       // refuse a Length above the partition's size
    };

    // The body's description of a member: the 16 "QMP Partition" settings, the all-off-then-on
    // list, the 64-entry descriptor from the mark settings, the frame's shortage line.
    static constexpr Variant MemberVariant(const char* class_name, const char* file) {
        return {class_name,
                file,
                partition::kQmpNames,
                kPartitions,
                List::DataOnly,
                {false, partition::GapEdits::Update::Once},
                false,
                false,
                {Descriptor::Kind::Settings, Descriptor::Entries::Count, 64, {}, {}},
                Special::Always,
                "Not enough blocks in partition %d on DUT%d \n"};
    }

    BBMgr_MPF_Frame(const BB_SCHEME_PARAMS& p, const Variant& variant, const Frame& frame);
    ~BBMgr_MPF_Frame() override;

    void Initialize() override;
    // 552 "Wrong Block # Passed In" past the device.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    using BBMgr_PartitionBody::BlockNumTranslate;
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    bool BadBlocksReadNotify() override;
    void NewDevicesNotify() override;
    int ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) override;
    int ReportBackBadBlock(std::uint8_t* table) override;
    std::uint32_t GetNumBlocksPreProg() override { return m_frame.pre_programmed; }
    std::uint32_t GetPreProgBlock(std::uint32_t index, std::uint32_t* aux) override;
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& blk, int& page) override;
    int BB_TableGetNumPages() override { return m_frame.read_back ? 4 : 0; }
    int BB_GetBadBlockInfo(std::uint8_t* table) override;

    // The first setting as read (m_BBTEnabled, m_KernelBlock or m_IntECCStartBlk).
    std::uint32_t FirstValue() const { return m_first; }
    std::uint32_t DebugLevel() const { return m_DebugLevel; }
    std::uint32_t PartsUsed() const { return m_NumPartsUsed; }
    bool HasTablePartition() const {
        return (m_frame.first == FirstSetting::BbtEnabled || m_frame.first == FirstSetting::None) &&
               m_first == 0;
    }
    int FoundIndex() const { return m_BBTFoundIndex; }
    std::uint32_t FoundBlock(std::uint32_t s) const { return m_BBTFoundBlk[s]; }

protected:
    void ReadSettings() override;
    // ReadSettings is about to refuse partition n (a member posts its own line first).
    enum class Refusal : std::uint8_t { EndPastDevice, EndBeforeStart, LengthPastSize };
    virtual void PartitionRefused(std::uint32_t, Refusal) {}
    void EditProgramList() override;
    void MapSocket(std::uint32_t s) override;
    void BuildDescriptor() override;
    // Whether partition n is an image partition (every used one but the table partition).
    bool IsImagePartition(std::uint32_t n) const {
        return !(HasTablePartition() && n + 1u == m_NumPartsUsed);
    }
    // The table partition on socket s: main and mirror onto its top good blocks.
    virtual void MapTablePartition(std::uint32_t s, std::uint32_t n);
    // Blocks of the table partition n enabled in the program list, End downward.
    virtual std::uint32_t TableListBlocks(std::uint32_t n) const { return m_part[n].length; }
    void Post(const char* format, ...);
    // Reader step: the read words of socket s as the page's bytes in m_pBBTPage[s].
    void ReadPageBytes(std::uint32_t s, const std::uint16_t* words);
    // Reader step: socket s's table found in block blk at query index idx.
    void TableFound(std::uint32_t s, std::uint32_t blk, int idx) {
        m_BBTFoundBlk[s] = blk;
        m_BBTFoundIndex = idx;
    }

    Frame m_frame;
    std::uint32_t m_first;          // the first setting's value
    std::uint32_t m_DebugLevel;     // "Debug Messages in Eventlog", 1 when missing
    std::uint32_t m_NumPartsUsed;   // 1 + the highest used index
    std::uint8_t* m_pBBTPage[MAX_SOCKET_NUM];  // m_page_sz_bytes each (host heap)
    std::uint8_t* m_pBBTInfo;       // m_dev_blocks bytes: bit s = bad in socket s's table
    std::uint32_t m_BBTFoundBlk[MAX_SOCKET_NUM];
    int m_BBTFoundIndex;
    std::uint8_t m_table_sockets;   // sockets whose bad blocks come from their table
    char m_MsgBuf[100];

    // The partition table line of partition n (the header before n = 0) and the moved blocks
    // of socket s, as every mapping posts them.
    void PrintPartitionTable(std::uint32_t s, std::uint32_t n);
    void PrintMappedBlocks(std::uint32_t s);
};
