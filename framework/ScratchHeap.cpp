#include "framework/ScratchHeap.h"

#include <cstdint>
#include <cstdio>

#include "framework/HostFile.h"

alignas(QX_HEAP_ALIGN) unsigned char QxHeapBuff[QX_HEAP_SIZE];
unsigned char* pQxElements[QX_MAX_ELEMENTS + 1];
int pQXCurPtrNum = 0;

namespace {

std::size_t roundUp(std::size_t n) { return (n + QX_HEAP_ALIGN - 1) & ~(QX_HEAP_ALIGN - 1); }

unsigned char* alignedStart() {
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(QxHeapBuff);
    return QxHeapBuff + (roundUp(a) - a);
}

// The refusal message must outlive the throw: the host reads it after the frames are gone.
char g_allocMsg[48];

}  // namespace

void* LM_Phapi::AlignedBufGet(unsigned size) {
    if (pQXCurPtrNum == 0) pQxElements[0] = alignedStart();
    if (pQXCurPtrNum >= QX_MAX_ELEMENTS) {
        ExceptionThrow(EXC_SCRATCH_HEAP, __LINE__, HOST_FILE, "too many elements allocated");
        return nullptr;
    }

    unsigned char* const start = pQxElements[pQXCurPtrNum];
    const std::size_t used = static_cast<std::size_t>(start - QxHeapBuff);
    const std::size_t want = size == 0 ? 1u : size;
    // Compared as a count, so that no pointer is formed past the buffer.
    if (want > QX_HEAP_SIZE - used) {
        std::snprintf(g_allocMsg, sizeof g_allocMsg, "unable to alloc %u bytes",
                      static_cast<unsigned>(want));
        ExceptionThrow(EXC_SCRATCH_HEAP, __LINE__, HOST_FILE, g_allocMsg);
        return nullptr;
    }

    ++pQXCurPtrNum;
    pQxElements[pQXCurPtrNum] = QxHeapBuff + roundUp(used + want);
    return start;
}

void LM_Phapi::AlignedBufFree(void* /*p*/) {
    if (pQXCurPtrNum > 0) --pQXCurPtrNum;
}
