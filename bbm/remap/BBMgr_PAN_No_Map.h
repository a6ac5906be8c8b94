// "PAN No Map style" (ID 127) and "PAN No Map Config style" (ID 169): only a boot area of N
// blocks, N and its top reserve R from the page geometry, is programmed; image blocks 0 .. N - R
// - 1 go to their own blocks, a bad one to the next unlisted block counting down from N - 1. No
// table is written. 127 judges a socket by all its listed blocks, 169 by those inside the boot
// area against "# of Allowable Bad Blocks in Boot Area".
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgrPAN_No_Map : public BadBlockMgr {
public:
    struct Row {
        std::uint32_t pageWords, pagesPerBlock, bootBlocks, reserveBlocks;
    };
    static const Row findNumBootBlocks[3];

    explicit BBMgrPAN_No_Map(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    ~BBMgrPAN_No_Map() override;

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // min(image, N - R)
    std::uint32_t NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;

    std::uint32_t m_dwBootBlks = 0;     // N
    std::uint32_t m_dwReserveBlks = 0;  // R
    std::uint32_t* m_pdwBootMap[MAX_SOCKET_NUM] = {};  // N words each

protected:
    BBMgrPAN_No_Map(const BB_SCHEME_PARAMS& p, const char* dtor, const char* file);
    // The socket's count check; true = the host said stop.
    virtual bool CheckSocket(std::uint32_t s);
    // Reads the scheme's own settings after the base Initialize.
    virtual void ReadSettings() {}
    // Posts line and reports socket s failed; true = the host said stop.
    bool ReportSocket(std::uint32_t s, const char* line);

    const char* m_dtor;
    const char* m_file;
};

class BBMgrPAN_No_Map_Config : public BBMgrPAN_No_Map {
public:
    explicit BBMgrPAN_No_Map_Config(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    std::uint32_t m_dwAllowBadBlks;  // listed blocks allowed below N

protected:
    bool CheckSocket(std::uint32_t s) override;
    void ReadSettings() override;
};
