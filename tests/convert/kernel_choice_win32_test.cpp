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
    EXPECT_EQ(convertKernelAvailable(ConvertKernel::sse2), reported);
    // Wine runs on x86-64 processors, which all have SSE2: without this the
    // SSE2 kernel would go untested here.
    EXPECT_TRUE(reported);
}
