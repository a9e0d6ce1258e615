; Host test ROM: a keyboard loop that is also a tone generator.
;
; Every pass polls the keyboard: a key waiting is stored at $0300 + X (X counts up from 0)
; and its strobe cleared. Then the pass waits DELAY times round a DEY/BNE loop and flips the
; speaker, so that with no key typed the speaker plays a square wave whose half period is
; the cycles of one pass. The end-to-end tests compute that period from the cycle table.

KEYBOARD = $C000
STROBE   = $C010
SPEAKER  = $C030
BUFFER   = $0300
DELAY    = 124

.segment "CODE"
reset:  ldx #0
pass:   lda KEYBOARD
        bpl wait
        sta BUFFER,x
        sta STROBE
        inx
wait:   ldy #DELAY
delay:  dey
        bne delay
        sta SPEAKER
        jmp pass

.segment "VECTORS"
        .word reset, reset, reset
