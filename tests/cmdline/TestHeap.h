// An allocator for the splitter in tests: fills new blocks with a marker
// byte, can fail on a chosen call, records every request and frees what is
// left at the end.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cmdline/split.h"

class TestHeap {
public:
    static constexpr unsigned char fill = 0xA5;

    // failOnCall counts allocate and reallocate calls together from 1; 0
    // never fails.
    explicit TestHeap(int failOnCall = 0) : failOnCall_(failOnCall) {}
    ~TestHeap()
    {
        for (void* block : blocks_)
            std::free(block);
    }
    TestHeap(const TestHeap&) = delete;
    TestHeap& operator=(const TestHeap&) = delete;

    ArgHeap seam() { return ArgHeap{this, allocate, reallocate}; }

    struct Call {
        bool resize;
        size_t size;
        bool failed;
    };
    std::vector<Call> calls;

private:
    bool failsNow(bool resize, size_t size)
    {
        calls.push_back(Call{resize, size, false});
        if (static_cast<int>(calls.size()) == failOnCall_) {
            calls.back().failed = true;
            return true;
        }
        return false;
    }

    static void* allocate(void* context, size_t size)
    {
        TestHeap& self = *static_cast<TestHeap*>(context);
        if (self.failsNow(false, size))
            return nullptr;
        void* block = std::malloc(size);
        std::memset(block, fill, size);
        self.blocks_.push_back(block);
        return block;
    }

    static void* reallocate(void* context, void* block, size_t size)
    {
        TestHeap& self = *static_cast<TestHeap*>(context);
        if (self.failsNow(true, size))
            return nullptr;
        for (void*& owned : self.blocks_) {
            if (owned == block) {
                owned = std::realloc(block, size);
                return owned;
            }
        }
        std::abort();
    }

    int failOnCall_;
    std::vector<void*> blocks_;
};
