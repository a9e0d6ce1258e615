/* Console and joystick: the machine the run-time library finds, text placed with gotoxy,
   cprintf and reverse video, a key read with cgetc, then the joystick driver read once
   after each key. */
#include <apple2.h>
#include <conio.h>
#include <joystick.h>

static void show_stick(unsigned char row) {
    unsigned char stick = joy_read(JOY_1);
    gotoxy(0, row);
    cprintf("JOY %02X", stick);
    if (JOY_LEFT(stick)) cputs(" LEFT");
    if (JOY_RIGHT(stick)) cputs(" RIGHT");
    if (JOY_UP(stick)) cputs(" UP");
    if (JOY_DOWN(stick)) cputs(" DOWN");
    if (JOY_BTN_1(stick)) cputs(" FIRE");
}

int main(void) {
    unsigned char width, height, key, x, y, row;
    clrscr();
    cputsxy(0, 0, "CONIO");
    cprintf(" MACHINE %02X", get_ostype());
    gotoxy(10, 2);
    cprintf("NUMBER %d HEX %04X", -1234, 0xBEEF);
    gotoxy(3, 4);
    revers(1);
    cputs("INVERSE");
    revers(0);
    cputs(" NORMAL");
    screensize(&width, &height);
    gotoxy(0, 6);
    cprintf("SCREEN %u BY %u", width, height);
    gotoxy(38, 7);
    cputs("WRAP");
    gotoxy(0, 9);
    cputs("KEY?");
    key = cgetc();
    x = wherex();
    y = wherey();
    gotoxy(0, 10);
    cprintf("KEY %02X AT %u,%u", key, x, y);

    if (joy_install(joy_static_stddrv) != JOY_ERR_OK) {
        cputsxy(0, 11, "NO JOYSTICK DRIVER");
        return 1;
    }
    for (row = 12; row < 17; ++row) {
        cputsxy(0, 11, "STICK?");
        cgetc();
        show_stick(row);
    }
    cputsxy(0, 18, "END");
    return 0;
}
