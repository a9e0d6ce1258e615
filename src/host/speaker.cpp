#include "host/speaker.h"

namespace kelvaron {

void speaker_click(Machine&) {}

} // namespace kelvaron
