/*
 * Pairs each card type with a pointer to state inside the machine, so the machine must stay where
 * it is afterwards.
 */
#include "machine/apple_cards.h"

#include "cards/disk/controller.h"
#include "cards/language/language_card.h"
#include "cards/serial/serial_card.h"
#include "machine/machine.h"

namespace kelvaron {

void install_apple_cards(Machine& m) {
    m.bus.slots[0] = {&language_card, &m.language_card};
    m.bus.slots[2] = {&super_serial_card, &m.serial_card};
    m.bus.slots[6] = {&disk_controller_card, &m.disk};
}

} // namespace kelvaron
