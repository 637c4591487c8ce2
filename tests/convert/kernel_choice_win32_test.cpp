// The 32-bit build's choice of kernel: the SSE2 one exactly when Windows
// reports SSE2 with the system's support for it. The kernel tests beside
// this one then run it under Wine against the reference.
#include <gtest/gtest.h>

#include <windows.h>

#include "convert/ConvertKernels.h"
#include "convert/Sse2Check.h"

TEST(KernelChoice, Sse2KernelExactlyWhenWindowsReportsSse2)
{
    const bool reported = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;
    EXPECT_EQ(processorRunsSse2() != 0, reported);
    const KernelRow* sse2 = nullptr;
    for (const KernelRow& kernel : convertKernels())
        if (kernel.kind == ConvertKernel::sse2)
            sse2 = &kernel;
    ASSERT_NE(sse2, nullptr) << "the 32-bit build has the SSE2 kernel";
    EXPECT_EQ(sse2->available(), reported);
    EXPECT_EQ(chosenKernel().kind, reported ? ConvertKernel::sse2 : ConvertKernel::swar);
    // Wine runs on x86-64 processors, which all have SSE2: without this the
    // SSE2 kernel would go untested here.
    EXPECT_TRUE(reported);
}
