// The 64-bit framework: image paging (primary face), the flash operations and the record holder.
// Every operation here is a "not supported" default (code 33, lines of its own inline-defaults
// file); the concrete algorithm overrides what it provides and appends its own operations to the
// AlgImagePaging face from slot 7. On the ZVAlgorithm face Program, Verify and Read keep
// FlashAlg's defaults.
#pragma once

#include <cstdint>

#include "Alg64.h"
#include "AlgImagePaging.h"
#include "FlashAlg.h"

class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
public:
    // Types algoType and PROG_API_FLASH; a NULL record is fine where the algorithm has none.
    FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, DEVSECTORGROUPS* groups,
               DEVPARMS_64* parms64,
               AlgorithmTypes::ALGO_TYPE_E algoType = AlgorithmTypes::ALGO_FLASH64);
    // Runs Alg64's part, then FlashAlg's, then AlgImagePaging's.
    ~FlashAlg64() override = default;

    // AlgImagePaging face.
    int Program(ImagePageInfo& ipi) override;                     // 1 default
    int Verify(ImagePageInfo& ipi) override;                      // 2 default
    int VerifySecProt() override;                                 // 3 default
    int Read(ImagePageInfo& ipi) override;                        // 4 default
    virtual int ReadSecProt();                                    // 6 default

    // ZVAlgorithm face.
    void PowerUp() override;                                      // 6  default
    void PowerDown() override;                                    // 7  default
    bool IDCheck() override;                                      // 8  default
    int BlankCheck() override;                                    // 9  default
    int Erase() override;                                         // 10 default
    using FlashAlg::Program;                                      // 11 FlashAlg's default
    int Protect() override;                                       // 12 default
    using FlashAlg::Verify;                                       // 13 FlashAlg's default
    using FlashAlg::Read;                                         // 16 FlashAlg's default
    int Function1(void* arg, int n) override;                     // 17 default
    int Function2(void* arg, int n) override;                     // 18 default
    int Function3(void* arg, int n) override;                     // 19 default
    int Op1(void* arg, int n) override;                           // 20 default
    int Op2(void* arg, int n) override;                           // 21 default
    int Op3(void* arg, int n) override;                           // 22 default
    int EraseBlock(int block) override;                           // 23 default
    int ProgramBlock(int block) override;                         // 24 default
    int ProtectBlock(int block) override;                         // 25 default
};
