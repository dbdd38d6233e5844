// HomeScreenState: construction, the provider link, the lists (refresh, retry, namespace and
// pod choice) and the QML views of the fields.
#include "screens/home_screen_state.h"

#include "providers/app_provider.h"

HomeScreenState::HomeScreenState(QObject *parent) : QObject(parent) {}

HomeScreenState::~HomeScreenState() = default;
