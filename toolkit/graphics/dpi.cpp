/*
 * Builds a scale from the DPI the screen reports at the call.
 */
#include "graphics/dpi.h"

#include "common/screen_dc.h"

namespace kit {

DpiScale DpiScale::System()
{
    return DpiScale(ScreenDpi());
}

}  // namespace kit
