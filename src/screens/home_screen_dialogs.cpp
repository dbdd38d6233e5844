// HomeScreenState: the flows that run after a dialog has closed (custom command, namespace and
// secret creation, cluster selection, addition and removal).
#include "screens/home_screen_state.h"

#include "providers/app_provider.h"
