// The image-paging face: the host hands the algorithm one image window per request. It is the
// primary face of FlashAlg64, so its slot 0 (the destructor) destroys the whole object.
#pragma once

#include "AlgorithmTypes.h"
#include "ImagePageInfo.h"

class AlgImagePaging {
public:
    virtual ~AlgImagePaging() = default;                          // 0
    virtual int Program(ImagePageInfo& ipi) = 0;                  // 1
    virtual int Verify(ImagePageInfo& ipi) = 0;                   // 2
    virtual int VerifySecProt() = 0;                              // 3
    virtual int Read(ImagePageInfo& ipi) = 0;                     // 4
    // Clears *out when given; true for ALG_SUPPORT_PAGING only.
    virtual bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out);  // 5
};
