#include "AppState.h"

namespace tdl {

AppState& AppState::Instance() {
    static AppState state;
    return state;
}

} // namespace tdl
