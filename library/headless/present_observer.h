// The unattended run's view of every present, beside the present hook a program may
// set through tvh_set_present_hook: both see every frame, the run's first. Defined
// with the test interface, which owns the backend's present hook.
#pragma once

#include <cstdint>

namespace headless {

using PresentObserver = void (*)(const uint32_t* pixels, int width, int height);
void observe_presents(PresentObserver observer);

}  // namespace headless
