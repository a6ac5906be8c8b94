// Root of the algorithm class framework: the face the host receives in the handshake.
//
// The host calls the algorithm only through virtual operations, so their order is the interface:
// ZVAlgorithm's own table holds slots 0 to 7 and FlashAlg appends 8 to 25 (FlashAlg.h). Do not
// reorder, insert or overload here.
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"
#include "DeviceRecords.h"
#include "FlashProgAPI.h"

class ZVAlgorithm {
public:
    // Types ALGO_BASE and PROG_API_BASE.
    ZVAlgorithm(DEVPARMS* parms, DEVPINS* pins);
    ZVAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E algoType,
                PROG_API_TYPE_E apiType);

    // Stores the host pointer; a FlashProgAPI (APITypeGet() == PROG_API_FLASH) is also
    // registered with LM_Phapi. The host calls it first, during the handshake.
    virtual void ProgApiPtrSet(ProgAPI* api);                    // 0
    // Keeps the host's base, gang-port and compare-register addresses; nothing without a host.
    virtual void Initialize();                                   // 1
    virtual DEVPARMS* GetDevParms();                             // 2
    virtual DEVPINS* GetDevPins();                               // 3
    // The stored word, ALGO_TYPE_ALIGNEDBUF included; derived algorithms report it without.
    virtual AlgorithmTypes::ALGO_TYPE_E AlgoTypeGet();           // 4
    virtual PROG_API_TYPE_E APITypeGet();                        // 5
    // Supplies 1, 2, 3 to the DEVPARMS levels (PowerUp) or to 0 (PowerDown), each applied.
    virtual void PowerUp();                                      // 6
    virtual void PowerDown();                                    // 7

    // Destroys any algorithm object by its type word (NULL: nothing). Kinds 5, 8 and 9 in the
    // scratch heap are destroyed without freeing and their element popped; other 5, 6, 8, 9
    // objects and kinds 3 and 4 are deleted; every other kind is left alone.
    static void AlgorithmDestruct(ZVAlgorithm* alg);

    // The host's base address and gang data port, kept three times alike.
    struct AddrPair {
        void* base;
        void* gangPort;
    };

    ProgAPI* m_pProgAPI;
    DEVPARMS* m_pDevParms;
    DEVPINS* m_pDevPins;
    std::uint32_t m_AlgoType;  // ALGO_TYPE_E, bit 31 = lives in the scratch heap
    std::uint32_t m_ApiType;   // PROG_API_TYPE_E
    AddrPair m_AddrPairs[3];
    void* m_pCompareData;
    void* m_pCompareMask;

    // Not virtual: objects are destroyed through AlgorithmDestruct or their most derived type.
    ~ZVAlgorithm() = default;

protected:
    // The host pointer as the interface it is when APITypeGet() is PROG_API_FLASH.
    FlashProgAPI* flashApi() const { return static_cast<FlashProgAPI*>(m_pProgAPI); }
};
