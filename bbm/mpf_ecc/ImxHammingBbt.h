// The i.MX NFC Hamming table schemes (IDs 173, 270): the generic partition frame's earlier form.
// The 16 "QMP Partition" settings (End inside the device, Start <= End, no overlap), every block
// off in the program list and each used partition's Start .. Start + Length - 1 back on; blocks
// outside the partitions keep their place. The table page holds its bitmap at byte 0, the
// signature at S = main words / 4, and the two Hamming codes after it:
//
//   0 .. S-1      bitmap, block b in byte b / 4, pair 2 (b % 4); 11 good, 00 bad (blocks 0 .. 4S-1)
//   S .. S+3      "Bbt0" (main) or "1tbB" (mirror)
//   S+4, S+5      01, FF
//   S+6 .. S+8    make_ecc_512byte of bytes 0 .. 511, least significant byte first
//   S+9, S+10     make_ecc_3byte of bytes S .. S+2, least significant byte first
//
// On a 16-bit bus the page is pair-swapped first and the codes (over the swapped bytes) stored
// unswapped. ImageTable (173): the table partition is the last used one (main on its highest
// good block), the page is the image's page 0 of the last block with the bitmap and codes
// replaced; the image page must start "Bbt0" 01 FF. OwnTables (270): every used partition is an
// image partition, the main and mirror copies go to the two highest good blocks among the last
// four and are built from blank pages.
//
// Read-back: page 0 of the last four blocks. A table marking its own block bad changes the host
// lists by the debug level: 0 nothing, 1 the last block out of both lists, 2 and up into both.
#pragma once

#include <cstdint>

#include "bbm/mpf/PartitionFrame.h"

class BBMgr_ImxHammingBbt : public BBMgr_MPF_Frame {
public:
    static constexpr std::uint32_t kTooFewTableBlocks = 0x5555;

    enum class Form : std::uint8_t { ImageTable, OwnTables };
    struct Scheme {
        Form form;
        const char* build_line;  // "<class> was built on %s %s"
        char* line_buffer;       // null: the object's own
    };

    BBMgr_ImxHammingBbt(const BB_SCHEME_PARAMS& p, const Variant& variant, const Frame& frame,
                        const Scheme& scheme);

    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    void NewDevicesNotify() override;
    std::uint32_t GetNumBlocksPreProg() override { return m_scheme.form == Form::ImageTable ? 1u : 2u; }
    std::uint32_t GetPreProgBlock(std::uint32_t index, std::uint32_t* aux) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;

    // Byte offset of the signature: a quarter of the main area's words.
    std::uint32_t SignatureAt() const { return m_page_size / 4u; }

protected:
    void ReadSettings() override;
    void EditProgramList() override;
    void MapSocket(std::uint32_t s) override;

private:
    void Line(const char* format, ...);
    void ReadDebugLevel();
    // Socket s's page in m_pBBTPage[s], from its current bytes: bitmap blank, signature, the
    // socket's bad blocks, the swap, the codes.
    void FinishPage(std::uint32_t s, std::uint32_t blk);

    Scheme m_scheme;
};
