// Failure counting, host rotation and the error actions after repeated failures.
#pragma once

// The last step of Stop: restarts the computer or runs the configured program when a failure
// count has reached the stop count.
void RunErrorAction();
