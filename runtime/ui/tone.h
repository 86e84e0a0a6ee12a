// A tone of a given pitch and length on the sound card, played without
// blocking the caller; the desktop's bell where no sound card can be used.
//
// Thread safety: call from the event-loop thread.
#pragma once

namespace rt {

void PlayTone(int hz, int ms);

}  // namespace rt
