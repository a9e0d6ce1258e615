// kelvaron-6502: the bare processor on 64 KB of plain RAM.
int main() {
    return 0;
}
