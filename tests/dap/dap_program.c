/* The program the debug adapter's session test debugs: a call to step over, a variable to
   read, a soft switch touched, and a sector written to its own disk before it ends. */
unsigned char counter;
unsigned char speaker;
unsigned char written;
extern unsigned char __fastcall__ write_scratch_sector(void);

static void bump(void) {
    counter += 20;
}

int main(void) {
    bump();
    counter = counter + 1;
    speaker = *(unsigned char*)0xC030;
    written = write_scratch_sector();
    return 0;
}
