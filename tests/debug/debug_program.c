/* The program the debugger's tests build with cl65: its symbol files, and a run to step
   through. */
unsigned char counter;
extern unsigned char __fastcall__ twice(unsigned char value);

static void bump(void) {
    ++counter;
}

int main(void) {
    bump();
    counter = twice(counter);
    return 0;
}
