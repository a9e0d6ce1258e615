// The control panels that F1 opens while the Apple stands between two instructions: the main
// menu (serial switches, drive options, power cycle, disk speed), the serial switch panel, the
// drive panel of each Disk II drive with its
// one-line name editor, and the mechanics they share: whole-screen printing on the text
// console and keys from the Apple's own keyboard latch. The run loop keeps the processor still
// while a panel is open and calls panel_poll after every idle wait (keys and ticks delivered);
// each screen acts on one key at a time, so nothing waits inside a panel.
#pragma once

#include <cstdint>
#include <string>

namespace kelvaron {

struct Machine;

// The EV_PANEL handler: switches to the console and shows the main menu. When the panel is
// left, the processor goes on with the instruction it had fetched, or after a power cycle with
// the instruction at the reset address.
void open_main_panel(Machine& m);
bool panel_open(const Machine& m);
// Shows the name editor's spinner steps and acts on a waiting key.
void panel_poll(Machine& m);

// Takes the key waiting in the latch (clearing bit 7), clicks and returns its 7-bit code;
// nothing waiting: -1.
int panel_take_key(Machine& m);

// The main panel's text with its variable fields filled in.
std::string refresh_panel_texts(const Machine& m);
void show_main_panel(Machine& m);
void main_panel_key(Machine& m, uint8_t key);

// Item 1: the serial card's switches, until Escape.
void open_serial_panel(Machine& m);
void serial_switches_key(Machine& m, uint8_t key);

// drive: 0 for drive 1, 1 for drive 2. The image is opened again when the panel is left.
void open_drive_panel(Machine& m, int drive);
void drive_panel_key(Machine& m, uint8_t key);
// The name editor's Return: the drive takes the new name and its panel shows again.
void name_confirmed(Machine& m);
// The drive panel's text for the drive, its file name field taken from image_name_buffer.
std::string drive_panel_text(const Machine& m, int drive);

// Edits image_name_buffer in place until a name that is not empty is confirmed.
void open_name_editor(Machine& m);
void name_editor_key(Machine& m, uint8_t key);
// Prints the window line whenever the spinner's cell has changed.
void name_editor_show(Machine& m);

} // namespace kelvaron
