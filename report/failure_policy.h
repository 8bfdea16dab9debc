// Failure counting, host rotation and the error actions after repeated failures.
#pragma once

// One more failed lookup or connect (or failed start); posts Stop once FailureCount has reached
// the stop count.
void CountFailure();
// A probe whose start failed: CountFailure, then one more StartFailureCount, which posts Stop
// again when it equals the stop count.
void CountStartFailure();
// Queues the Stop command to the main window; it runs after the current handler returns.
void PostStop();
// Moves the host box to the entry after the current host, when host rotation is on.
void RotateHost();
// The last step of Stop: restarts the computer or runs the configured program when a failure
// count has reached the stop count.
void RunErrorAction();
