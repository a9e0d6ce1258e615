// The empty slot: its I/O locations and ROM page act as plain memory of the image, its
// expansion window reads the image and drops writes.
#include "bus/slots.h"

namespace kelvaron {
namespace {
uint8_t empty_init(Machine&, int) {
    return NO_CARD_ERROR;
}
} // namespace

const CardType empty_slot{
    "Empty Slot",     empty_init,        card_no_op,       card_read_memory, card_write_memory,
    card_read_memory, card_write_memory, card_read_memory, card_drop_write,
};

} // namespace kelvaron
