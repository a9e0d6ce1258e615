// The control panels that F1 opens while the Apple stands between two instructions: the main
// menu (drive options, power cycle, disk speed), the drive panel of each Disk II drive with its
// one-line name editor, and the mechanics they share: whole-screen printing on the text
// console and reading keys from the Apple's own keyboard latch.
#pragma once

#include "cpu/events.h"

#include <cstdint>
#include <string>

namespace kelvaron {

struct Machine;

// The EV_PANEL handler; returns how the loop goes on: with the fetched instruction, or after
// a power cycle with the instruction at the reset address.
EventOutcome main_panel(Machine& m);

// Waits for a key in the latch, takes it (clearing bit 7), clicks and returns its 7-bit code.
uint8_t panel_wait_key(Machine& m);

// The main panel's text with its variable fields filled in.
std::string refresh_panel_texts(const Machine& m);

// drive: 0 for drive 1, 1 for drive 2. Returns on Escape, with the image opened again.
void drive_panel(Machine& m, int drive);

// Edits image_name_buffer in place until a name that is not empty is confirmed.
void name_editor(Machine& m);

// The drive panel's text for the drive, its file name field taken from image_name_buffer.
std::string drive_panel_text(const Machine& m, int drive);

} // namespace kelvaron
