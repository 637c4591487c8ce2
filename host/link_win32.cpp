// The link record's own operations: the detached record and the release.
#include "host/HostLink_win32.h"

// Builds a link record with a private heap but no windows, and takes it down again through
// reset(), which may also be called early.
HostLink::HostLink(DetachedTag)
    : heap(nullptr), mainWindow(nullptr), version(0), activePane(nullptr),
      otherPane(nullptr), firstPane(nullptr), secondPane(nullptr),
      editedFileName(nullptr), hostExePath(nullptr), hostIniPath(nullptr),
      activeView(), otherView(), captureIncomplete(0)
{
    heap = HeapCreate(0, 0, 0);
}

HostLink::~HostLink()
{
    reset();
}

void HostLink::reset()
{
    // This ends every block taken from the heap at once; pointers to them are dead afterwards.
    if (heap)
        HeapDestroy(heap);
    heap = nullptr;
    mainWindow = nullptr;
    version = 0;
    activePane = otherPane = firstPane = secondPane = nullptr;
    editedFileName = hostExePath = hostIniPath = nullptr;
    activeView = PaneView();
    otherView = PaneView();
    captureIncomplete = 0;
}
