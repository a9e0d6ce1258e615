; The entry points that Apple ][+ programs call, each at its usual address, and the
; processor vectors. Each entry is a jump into the routine; IORTS is a plain RTS, which
; the disk controller ROM calls to find its own slot.

.include "apple.inc"

.import vtab, home, wait, rdkey, keyin, getln, crout, prbyte, prhex, cout, cout1, bell
.import monitor, reset, nmi, irq

ENTRY_BASE = $FC22

; Pads the ENTRIES segment up to the given address.
.macro at address
        .res address - ENTRY_BASE - (* - entries)
.endmacro

.segment "ENTRIES"
entries:
        jmp vtab               ; $FC22 VTAB
        at HOME
        jmp home
        at WAIT
        jmp wait
        at RDKEY
        jmp rdkey
        at $FD1B               ; KEYIN
        jmp keyin
        at GETLN
        jmp getln
        at CROUT
        jmp crout
        at PRBYTE
        jmp prbyte
        at PRHEX
        jmp prhex
        at COUT
        jmp (CSWL)
        at COUT1
        jmp cout1
        at BELL
        jmp bell
        at IORTS
        rts
        jmp monitor            ; $FF59, the monitor
        at $FF69
        jmp monitor            ; $FF69, the monitor's prompt

.segment "VECTORS"
        .word nmi, reset, irq
