// Members of the generic partition frame that hand out, for page 0 of the two top logical blocks
// (dev-1 the main copy "Bbt0", dev-2 the mirror "1tbB"), one table page per socket built from
// the socket's bad-block list: the common steps of their PageDataGet, the refusal of page
// geometries and devices the page's fixed offsets do not fit, the unsectored blank page of the
// Hamming-family members, and the main-table read of the NFC members (528-byte sectors).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/mpf/PartitionFrame.h"
#include "bbm/tables/MtdBbt.h"

class BBMgr_MPF_TableMember : public BBMgr_MPF_Frame {
public:
    // The page geometry the table page is laid out for, and the blocks its table bytes describe.
    struct Layout {
        std::uint32_t main_bytes;      // exact main area (with spare_bytes); 0: see min_page_bytes
        std::uint32_t spare_bytes;
        std::uint32_t min_page_bytes;  // main_bytes 0: any page of at least this many bytes
        std::uint32_t table_blocks;
    };
    struct Member {
        Frame frame;
        Layout layout;
        // "PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X" for page 0 of both top blocks, whatever
        // "BBT Enabled" says.
        bool page_line;
    };

    // The unsectored blank page of the Hamming-family members: the table from byte 0, the
    // signature and version in the spare area, the pair swap on a 16-bit bus, then a 3-byte code
    // of each 512 bytes (of the page as swapped, stored as computed) at ecc_at + 3k.
    struct PlainPage {
        std::size_t signature;  // page byte of "Bbt0" / "1tbB", the version byte behind it
        bool swap_on_wide_bus;  // else only when the host swaps words
        void (*ecc)(const std::uint8_t* data, std::uint8_t* ecc);  // null: no code
        std::size_t ecc_at;
    };

    BBMgr_MPF_TableMember(const BB_SCHEME_PARAMS& p, const Variant& variant, const Member& member);

    // The frame's, then (with a table partition) the layout's refusals.
    void Initialize() override;
    // The image's page; with a table partition, page 0 of the top two logical blocks is each
    // active socket's own page (BuildTable). A socket without a block for it gets none.
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;

protected:
    // Socket s's page of top block blk into m_pBBTPage[s]; image: the image's page there.
    virtual void BuildTable(std::uint32_t s, std::uint32_t blk, const std::uint8_t* image) = 0;

    codes::mtd::Copy CopyOf(std::uint32_t blk) const {
        return blk == m_dev_blocks - 1u ? codes::mtd::Copy::Main : codes::mtd::Copy::Mirror;
    }
    // 553 for a page the layout's offsets do not fit or a device with more blocks than its
    // table bytes describe; the line goes to the event log first.
    void RefuseLayout(const Layout& layout);
    // Clears the pair of every listed bad block of socket s in its page; with `line`, each entry
    // is shown ("Dut: .." to the event log, or "skt: .." to the debug channel in the earlier form).
    void MarkBadBlocks(std::uint32_t s, std::uint32_t blk, const codes::mtd::MapLayout& map, bool line);
    // A 16-bit bus whose host passes image words swapped (SysParamGet(8) answers 0).
    bool HostSwapsWords();

    // The PlainPage of socket s for top block blk.
    void BuildPlainTable(std::uint32_t s, std::uint32_t blk, const PlainPage& form);

    // The NFC members' fixed sector-0 code of a blank main or mirror page: written with the
    // signature, then checked against the code computed here (552 when they differ).
    static const std::uint8_t* SignatureCode(codes::mtd::Copy copy);
    void WriteNfcSignature(std::uint8_t* page, codes::mtd::Copy copy);
    void CheckNfcSignatureCode(const std::uint8_t* page, const std::uint8_t* computed);

    // Reader step: socket s's page read from block blk (in m_pBBTPage[s]) as a main table in
    // 528-byte sectors ("Bbt0", 01, FF at 512). Sets s's bit in m_pBBTInfo for every block it
    // marks bad but blk and records the find. -1: no table; 1: the table marks blk bad; else 0.
    int AdoptSectoredTable(std::uint32_t s, std::uint32_t blk, int index);

    Member m_member;
};

// The Hamming-family members (one registration each): the PlainPage on the frame; a table on
// the device is never taken back (the reader stops at once, so nothing is delivered).
class BBMgr_MPF_PlainTable : public BBMgr_MPF_TableMember {
public:
    BBMgr_MPF_PlainTable(const BB_SCHEME_PARAMS& p, const Variant& variant, const Member& member,
                         const PlainPage& page)
        : BBMgr_MPF_TableMember(p, variant, member), m_page(page) {}
    template <const Variant& V, const Member& M, const PlainPage& P>
    static BadBlockMgr* ConstructWith(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_MPF_PlainTable>(params, V, M, P);
    }

    int BB_TableAnalyzeResult(int, std::uint16_t*[4]) override { return 0; }

private:
    void BuildTable(std::uint32_t s, std::uint32_t blk, const std::uint8_t*) override {
        BuildPlainTable(s, blk, m_page);
    }

    PlainPage m_page;
};
