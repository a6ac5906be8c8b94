// The EFS partition schemes: a boot/code part from block 0 and a file-system part moved to its
// own device start ("EFS: Device Start block"), both skip-mapped on the partition body's walk;
// the image blocks between the two parts are not programmed. Registrations choose the per-socket
// check and whether the middle blocks are walked on from the boot/code part.
#pragma once

#include <cstdint>

#include "bbm/frames/QualcommBase.h"

class BBMgr_QualcommEFS : public BBMgr_Qualcomm {
public:
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

    struct Rules {
        enum class Check : std::uint8_t {
            StartAndPadding,  // the EFS start block bad, or more bad blocks below it than padding
            AllBad,           // more bad blocks on the socket than padding
            PaddingInclusive, // more bad blocks at or below the EFS start than padding
        };
        const char* class_name;  // "<class>: dtor\n"
        const char* file;        // "..\Name"
        Check check;
        // The middle image blocks continue the boot/code walk; those that reach the EFS start
        // come out of the erase list and stay unmapped.
        bool map_middle;
    };

    BBMgr_QualcommEFS(const BB_SCHEME_PARAMS& p, const Rules& rules);
    template <const Rules& R>
    static BadBlockMgr* ConstructWith(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_QualcommEFS>(params, R);
    }
    ~BBMgr_QualcommEFS() override;

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    using BBMgr_Skip::BlockNumTranslate;
    // The image's page; a socket in the job without a block gets a null pointer.
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    std::uint32_t ImageFSStart() const { return m_ImageFSStartBlk; }
    std::uint32_t DeviceFSStart() const { return m_DeviceFSStartBlk; }
    std::uint32_t BootCodeBlocks() const { return m_BootCodeBlks; }
    std::uint32_t PadBlocks() const { return m_PadBlks; }

private:
    [[noreturn]] void Fail(std::uint32_t code, std::uint16_t line, const char* msg) const;
    bool Report(std::uint32_t s, const char* msg);
    void MapBlocks();

    Rules m_rules;
    std::uint32_t m_ImageFSStartBlk;
    std::uint32_t m_DeviceFSStartBlk;
    std::uint32_t m_PadBlks;
    std::uint32_t m_BootCodeBlks;
    std::uint32_t* m_pBlockMap[MAX_SOCKET_NUM];
};
