// HomeScreenState: the details panel, the log viewer, checkpoints and pod deletion.
#include "screens/home_screen_state.h"

#include "providers/app_provider.h"
