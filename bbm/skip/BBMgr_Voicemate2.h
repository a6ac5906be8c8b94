// "Voicemate2" (IDs 51 and 65): a device laid out in fixed regions for a target whose firmware
// finds everything through a management page and through address words in the image's table
// blocks. Logical block n is image block n over the whole device (D blocks).
//
// Placement per socket (first layout / later layout with cnt languages; G0 = D - 1524 / D - 398 cnt):
//   0 the first good block; 1-64 skipped from 1, at most 64;
//   dynamic regions on runs of good blocks: first 65-78 (seven 2-block regions), 79-81 (one of 3);
//   later 65 (1 block), 66-79 (seven of 2), 80-83 and 84-87 (two of 4);
//   82-192 / 88-128 all on block 192 / 128;
//   193-448, 449-512, 513..G0-1 / 129-384, 385-448, 449..G0-1 skipped from each row's start, at
//   most its last block;
//   groups of 398 from G0 (3 / cnt): L0 = first good pair from the base, L1 the next pair, c 4-67
//   skipped from L1 + 2 (at most base + 67), c 68-397 skipped from base + 68 (at most base + 397);
//   first layout: D - 330..D - 1 skipped from D - 330, at most D - 1.
// Management page (page 0 of blocks 0 and 65): "Voicemate2", then big-endian byte addresses
// (block x AU, AU = main bytes of a block): fields 0.. at 10 + 4i, group fields 100 + i at
// 128 + 4i, the listed bad blocks 200 + j at 256 + 4j (to the main area's end); the parity
// 00 A B C of bytes 0-127 at 124 and of 128-255 at 252 (codes::LineColumnParity).
// Address words of the table blocks (groups: base + 0, 1, 68; first 79; later 80, 84) are moved
// per socket to where the blocks they name landed, each with its parity in the partner block
// (base + 2, 3, 69; 80; 81, 85). The blocks are staged in the host's work area.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/SocketBuffers.h"

class BBMgr_Voicemate2 : public BBMgr_Skip {
public:
    enum class Version { First, Later };

    // file: the registration's source file, which every throw of the scheme names.
    BBMgr_Voicemate2(const BB_SCHEME_PARAMS& p, Version version, const char* file);
    explicit BBMgr_Voicemate2(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // Setting checks, the device and work-area checks, the table blocks loaded from the image,
    // block 65 enabled, then the base Initialize.
    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    using BBMgr_Skip::BlockNumTranslate;
    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    std::uint32_t NumBlocksReadGet() override { return m_dev_blocks; }
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    // Signature and fixed fields; every socket's staged blocks copied again from the image's.
    void NewDevicesNotify() override;
    // The base's judgement; when it lets power-up go on, the searches, the management pages and
    // the rewritten address words.
    bool BadBlocksReadNotify() override;
    ~BBMgr_Voicemate2() override;

    static constexpr std::uint32_t kGroupBlocks = 398;

private:
    static constexpr std::uint32_t kMaxRegions = 10;
    static constexpr std::uint32_t kMaxGroups = 5;

    bool Later() const { return m_version == Version::Later; }
    std::uint32_t Groups() const { return Later() ? m_language_cnt : 3u; }
    std::uint32_t FirstGroupBlock() const {
        return m_dev_blocks - (Later() ? kGroupBlocks * m_language_cnt : 1524u);
    }
    std::uint32_t WorkSlots() const { return Later() ? 20u + 30u * m_language_cnt : 100u; }

    bool IsBad(std::uint32_t s, std::uint32_t blk) const;
    std::uint32_t FirstGood(std::uint32_t s, std::uint32_t from) const;
    std::uint32_t GoodRun(std::uint32_t s, std::uint32_t from, std::uint32_t length) const;

    void LoadTableBlocks();
    std::uint8_t* Slot(std::uint32_t k) const { return m_work + std::size_t{k} * m_block_bytes; }
    std::uint32_t GroupSlot(std::uint32_t g, std::uint32_t j) const {
        return (Later() ? 20u : 0u) + 30u * g + j;
    }
    // The image block of entry j (0-5) of a group's six staged blocks.
    static std::uint32_t GroupOffset(std::uint32_t j) { return j < 4 ? j : 64u + j; }

    void PutField(std::uint8_t* page, std::uint32_t field, std::uint32_t blk) const;
    void BuildManagementPage(std::uint32_t s);
    void Translate(std::uint32_t blk, std::uint32_t phys[4]);
    void TranslateGroup(std::uint32_t g, std::uint32_t c, std::uint32_t blk, std::uint32_t phys[4]);
    void Skip(std::uint32_t blk, std::uint32_t start, std::uint32_t last, std::uint32_t phys[4]);
    // Word A at offset off of a staged block moved to block `to` on socket s: the copy at `copy`
    // gets the new word, the copy at `parity` its 4-byte parity.
    void MoveWord(std::uint32_t a, std::uint32_t to, std::uint32_t off, std::uint8_t* copy,
                  std::uint8_t* parity) const;
    void RewriteAddresses();

    const Version m_version;
    const char* const m_file;
    SocketPageBuffers m_page;                         // management pages
    std::uint32_t m_region[MAX_SOCKET_NUM][kMaxRegions] = {};
    std::uint32_t m_l0[MAX_SOCKET_NUM][kMaxGroups] = {};
    std::uint32_t m_l1[MAX_SOCKET_NUM][kMaxGroups] = {};
    std::uint32_t m_language_cnt = 0;
    std::uint8_t* m_work = nullptr;                   // host work area, one slot per block
    const std::uint32_t m_main_bytes;
    const std::uint32_t m_spare_bytes;
    const std::uint32_t m_page_bytes;
    const std::uint32_t m_block_bytes;                // BS: a block of the image, spare included
    const std::uint32_t m_block_address;              // AU: a block in the target's addresses
};
