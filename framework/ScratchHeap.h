// The scratch heap: a last-in-first-out allocator over one static buffer for the module's
// long-lived objects (the algorithm, the NAND bus object, the bad-block scheme and its
// sub-schemes). Elements are taken with LM_Phapi::AlignedBufGet and returned, newest first, with
// LM_Phapi::AlignedBufFree, which pops the newest element whatever pointer it is given.
//
// The objects carry pointers, so the buffer holds 14,336 bytes on the 32-bit target and the same
// number of pointer-sized items on a 64-bit build; element sizes are rounded up to 4 bytes on the
// target and to the pointer size on a 64-bit build. Always ask for sizeof(T).
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "framework/LM_Phapi.h"

constexpr std::size_t QX_HEAP_SIZE = 14336u * sizeof(void*) / 4u;
constexpr std::size_t QX_HEAP_ALIGN = sizeof(void*) > 4u ? sizeof(void*) : 4u;
constexpr int QX_MAX_ELEMENTS = 13;

extern unsigned char QxHeapBuff[QX_HEAP_SIZE];
// Entry i starts element i; the entry after the newest element starts the free space.
extern unsigned char* pQxElements[QX_MAX_ELEMENTS + 1];
extern int pQXCurPtrNum;  // live elements

// Constructs a T in a new element. NULL only when the heap refused and no host was registered
// to throw through.
template <class T, class... Args>
T* QxHeapNew(Args&&... args) {
    void* p = LM_Phapi::AlignedBufGet(static_cast<unsigned>(sizeof(T)));
    if (p == nullptr) return nullptr;
    return new (p) T(std::forward<Args>(args)...);
}

// Destroys without freeing (the destroy flag 0), then pops the element. T must be the newest.
template <class T>
void QxHeapDelete(T* obj) {
    if (obj == nullptr) return;
    obj->~T();
    LM_Phapi::AlignedBufFree(obj);
}
