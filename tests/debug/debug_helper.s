; An assembler routine for the debugger's tests: a label on a line of its own, then code.
        .export _twice
        .segment "CODE"
_twice:
        asl     a
        rts
