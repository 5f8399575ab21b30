// A step in steady state takes nothing from the heap: the compact layout's
// arrays are made with the springs' pattern and every vector keeps its size.
// This binary counts every operator new and every malloc, calloc and realloc
// of the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "sheet.h"

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {

bool counting = false;
long heapCalls = 0;

void count() {
    if (counting) {
        ++heapCalls;
    }
}

void* allocate(std::size_t size) {
    count();
    void* block = __libc_malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

}  // namespace

extern "C" void* malloc(size_t size) {
    count();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t n, size_t size) {
    count();
    return __libc_calloc(n, size);
}

extern "C" void* realloc(void* block, size_t size) {
    count();
    return __libc_realloc(block, size);
}

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

long heapCallsDuring(void (*work)(Fabric&), Fabric& f) {
    heapCalls = 0;
    counting = true;
    work(f);
    counting = false;
    return heapCalls;
}

void steps(Fabric& f) {
    for (int k = 0; k < 5; ++k) {
        f.beregnF();
        f.step();
    }
}

TEST(AllocationTest, ASteadyStateStepAllocatesNothing) {
    const auto sheet = freshSheet();
    Fabric& f = *sheet;

    // The counters see the heap: the first steps fill the node pool.
    EXPECT_GT(heapCallsDuring(steps, f), 0);
    EXPECT_EQ(heapCallsDuring(steps, f), 0);

    // Also across a mass change and a stiffer sheet.
    GlobalsGuard guard;
    f.w *= 1.1;
    SHEAR_KS *= 2;
    EXPECT_EQ(heapCallsDuring(steps, f), 0);
    EXPECT_EQ(f.stepCount, 15);
}

}  // namespace
