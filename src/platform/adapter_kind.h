// Which PC display adapter the machine has: an EGA with the enhanced colour display, an EGA
// with a normal colour display, or a CGA.
#pragma once

namespace kelvaron {

enum class AdapterChoice { ega, ega_normal, cga };

} // namespace kelvaron
