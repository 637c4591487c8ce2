// The run-time check behind every piece of SSE2 code in the 32-bit tool,
// whose baseline is the 486: Windows is asked once per process.
#include <windows.h>

#include "convert/Sse2Check.h"

namespace {

// -1 until the first call has asked.
int sse2Answer = -1;

}  // namespace

extern "C" int processorRunsSse2(void)
{
    if (sse2Answer < 0) {
        // The Windows 95 family lacks the function, and with it the saving
        // of the XMM registers: there the answer is no. The feature asked
        // for covers the system's support as well as the processor's.
        using FeatureQuery = BOOL(WINAPI*)(DWORD);
        const auto query = reinterpret_cast<FeatureQuery>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsProcessorFeaturePresent")));
        sse2Answer = query && query(PF_XMMI64_INSTRUCTIONS_AVAILABLE) ? 1 : 0;
    }
    return sse2Answer;
}
