/* Standard output and input: printf, puts and a line read with fgets. */
#include <stdio.h>
#include <string.h>

int main(void) {
    char line[40];
    printf("STDIO %d %s %X\n", 42, "OK", 0xABCDu);
    printf("NAME? ");
    if (fgets(line, sizeof line, stdin) == NULL) {
        puts("NO INPUT");
        return 1;
    }
    line[strcspn(line, "\r\n")] = '\0';
    printf("HELLO, %s (%u)\n", line, (unsigned)strlen(line));
    puts("LAST LINE");
    return 0;
}
