#pragma once

namespace varnu {

// The tasks asleep on the system clock (SystemClock::sleep), for quitting: ending them
// throws `Cancelled` into each sleeper now, and into every later one at once, so no waiting
// task outlives the application.
void endSystemSleeps();
int pendingSystemSleeps();

}  // namespace varnu
