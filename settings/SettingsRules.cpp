// Settings-file path and dialog placement arithmetic.
#include "settings/SettingsRules.h"

bool settingsPathFromModulePath(char* path, unsigned long length, unsigned long capacity)
{
    if (capacity == 0)
        return false;
    // A cut path would name some other file beside some other exe.
    if (length < 3 || length >= capacity) {
        path[0] = 0;
        return false;
    }
    path[length - 3] = 'i';
    path[length - 2] = 'n';
    path[length - 1] = 'i';
    path[length] = 0;
    return true;
}

WindowOrigin centeredOrigin(long refLeft, long refTop, long refRight, long refBottom,
                            long width, long height, bool oneThird)
{
    // The sums run on 32-bit values, as the window rectangles do.
    const int refWidth = static_cast<int>(refRight - refLeft);
    const int refHeight = static_cast<int>(refBottom - refTop);
    WindowOrigin origin;
    origin.x = refLeft + (refWidth - static_cast<int>(width)) / 2;
    origin.y = refTop + (refHeight - static_cast<int>(height)) / (oneThird ? 3 : 2);
    return origin;
}
