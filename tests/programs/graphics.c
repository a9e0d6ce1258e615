/* The TGI drivers: lines, a bar, a circle and text (drawn as shapes) in several colours on
   the high-resolution screen, pixels read back, then a bar on the low-resolution screen;
   what was read back is shown on the text screen at the end. */
#include <conio.h>
#include <tgi.h>

static unsigned char hires_pixels[3];
static unsigned char lores_pixels[2];

static unsigned char start(void* driver) {
    tgi_install(driver);
    if (tgi_geterror() != TGI_ERR_OK) return 0;
    tgi_init();
    tgi_clear();
    return 1;
}

int main(void) {
    if (!start(a2_hi_tgi)) {
        cputs("NO HIRES DRIVER");
        return 1;
    }
    tgi_setcolor(TGI_COLOR_WHITE);
    tgi_line(0, 0, 279, 0);
    tgi_line(140, 40, 140, 100);
    tgi_setcolor(TGI_COLOR_GREEN);
    tgi_line(0, 10, 279, 10);
    tgi_setcolor(TGI_COLOR_ORANGE);
    tgi_bar(14, 20, 27, 29);
    tgi_setcolor(TGI_COLOR_VIOLET);
    tgi_line(0, 191, 191, 0);
    tgi_setcolor(TGI_COLOR_BLUE);
    tgi_circle(210, 120, 30);
    tgi_setcolor(TGI_COLOR_WHITE);
    tgi_outtextxy(100, 150, "AB");
    hires_pixels[0] = tgi_getpixel(140, 50);
    hires_pixels[1] = tgi_getpixel(141, 50);
    hires_pixels[2] = tgi_getpixel(21, 25);
    cgetc();
    tgi_uninstall();

    if (!start(a2_lo_tgi)) {
        cputs("NO LORES DRIVER");
        return 1;
    }
    tgi_setcolor(9);
    tgi_bar(4, 6, 11, 9);
    lores_pixels[0] = tgi_getpixel(4, 6);
    lores_pixels[1] = tgi_getpixel(3, 6);
    cgetc();
    tgi_uninstall();

    clrscr();
    cprintf("HIRES %u %u %u", hires_pixels[0], hires_pixels[1], hires_pixels[2]);
    gotoxy(0, 1);
    cprintf("LORES %u %u", lores_pixels[0], lores_pixels[1]);
    gotoxy(0, 2);
    cputs("DONE");
    return 0;
}
