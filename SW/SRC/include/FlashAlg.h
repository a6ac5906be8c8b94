// Flash algorithms: appends the flash operations (slots 8 to 25) to the ZVAlgorithm face. Every
// operation a concrete algorithm does not provide throws "not supported" (code 33) through the
// host with its own line and the name of the inline-defaults file.
#pragma once

#include <cstdint>

#include "ZVAlgorithm.h"

class FlashAlg : public ZVAlgorithm {
public:
    // Types ALGO_FLASH and PROG_API_FLASH.
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors);

    // Also keeps the pointer as m_flashapi_p, which the defaults throw through.
    void ProgApiPtrSet(ProgAPI* api) override;                    // 0
    void PowerUp() override;                                      // 6  default
    void PowerDown() override;                                    // 7  default
    virtual bool IDCheck();                                       // 8  default
    virtual int BlankCheck();                                     // 9  default
    virtual int Erase();                                          // 10 default
    virtual int Program();                                        // 11 default
    virtual int Protect();                                        // 12 default
    virtual int Verify();                                         // 13 default
    virtual DEVSECTORS* GetDevSectors();                          // 14
    virtual std::uint32_t GetNumSectors();                        // 15 DEVPARMS num_sectors
    virtual int Read();                                           // 16 default
    virtual int Function1(void* arg, int n);                      // 17 default
    virtual int Function2(void* arg, int n);                      // 18 default
    virtual int Function3(void* arg, int n);                      // 19 default
    virtual int Op1(void* arg, int n);                            // 20 default
    virtual int Op2(void* arg, int n);                            // 21 default
    virtual int Op3(void* arg, int n);                            // 22 default
    virtual int EraseBlock(int block);                            // 23 default
    virtual int ProgramBlock(int block);                          // 24 default
    virtual int ProtectBlock(int block);                          // 25 default

    // Not virtual, as ZVAlgorithm's.
    ~FlashAlg() = default;

    FlashProgAPI* m_flashapi_p;
    DEVSECTORS* m_pDevSectors;

protected:
    // For derived algorithms that set their own types.
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
             AlgorithmTypes::ALGO_TYPE_E algoType, PROG_API_TYPE_E apiType);

    // Throws code 33 (NULL message) with the default's line and inline-defaults file through
    // m_flashapi_p; returns only when no host has been set.
    void notSupported(std::uint16_t line, const char* file) const;
};

// Algorithm kinds 3 and 4 place a virtual destructor right after the 26 operations of the
// ZVAlgorithm face; AlgorithmDestruct deletes them through it.
class FlashAlgDeletable : public FlashAlg {
public:
    using FlashAlg::FlashAlg;
    virtual ~FlashAlgDeletable() = default;                       // 26
};
