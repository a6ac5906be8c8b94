// "Samsung GBBM2.2 For PIA File" and the schemes built from it ("Samsung GBBM2 XSR", and
// "XSR with ADI solution" below its own header): the XSR frame with a partition table read from
// "Partition 1 ID" on until the first missing setting, one-sector maps and large-page spares
// that carry their own code. Large pages are put together from 512-byte sectors whose chunks are
// copies of the built pages' spares, code included.
#pragma once

#include "bbm/frames/BBMgr_XSR.h"

class BBMgr_GBBM2_PIA_RFS121 : public BBMgr_XSR {
public:
    BBMgr_GBBM2_PIA_RFS121(const BB_SCHEME_PARAMS& p, const Variant& variant);
    // A registration's scheme on its descriptor.
    template <const Variant& V>
    static BadBlockMgr* ConstructWith(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_GBBM2_PIA_RFS121>(params, V);
    }

    // GBBM 2.2: blocks 0 and 1 blank (one page for all sockets), 3 and 5 blank per socket, 2
    // (first UPCB) and 4 (first LPCB) the built pages; GBBM 2: blocks 0, 1, 2 as 2, 3, 4.
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;

private:
    // Pages 0 and 1 of block `role` (2 or 4) on 2048 main + 64 spare bytes.
    void LargePage(int role, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4]);
};
