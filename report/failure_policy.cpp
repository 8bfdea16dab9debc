#include "report/failure_policy.h"

void RunErrorAction()
{
    // The error actions arrive with the failure policy.
}
