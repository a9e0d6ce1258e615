; Keyboard input: RDKEY shows a flashing cursor and reads a key through the hook at KSWL;
; GETLN reads a line into $0200 with backspace (Ctrl-H, the left arrow) and cancel
; (Ctrl-X). WAIT is the delay loop that callers time their work with.

.include "apple.inc"

.export rdkey, keyin, getln, wait
.import cout, crout

.segment "CODE"

KEY = $2E

; Returns the next key in A (bit 7 set). Keeps X and Y. The hook is entered, as usual,
; with the character under the cursor in A and CH in Y, and puts that character back.
rdkey:  tya
        pha
        ldy CH
        lda (BASL),y
        pha
        and #$3F
        ora #$40               ; the same character, flashing
        sta (BASL),y
        pla
        jsr read_hook
        sta KEY
        pla
        tay
        lda KEY
        rts
read_hook:
        jmp (KSWL)

; The keyboard itself: waits for a key, restores the cursor cell, clears the strobe.
keyin:  bit KBD
        bpl keyin
        sta (BASL),y
        lda KBD
        bit KBDSTRB
        rts

; Prints the prompt character and reads a line. On return X is the length and
; $0200,X holds the carriage return.
getln:  lda PROMPT
        jsr cout
        ldx #0
@next:  jsr rdkey
        cmp #CHAR_BACKSPACE
        beq @back
        cmp #CHAR_CTRL_X
        beq @cancel
        sta INPUT_BUFFER,x
        cmp #CHAR_RETURN
        beq @end
        jsr cout
        inx
        bne @next
@cancel:
        lda #'\' | $80
        jsr cout
        jsr crout
        jmp getln
@back:  txa
        beq @next
        dex
        lda #CHAR_BACKSPACE
        jsr cout
        ldy CH
        lda #CHAR_SPACE
        sta (BASL),y
        jmp @next
@end:   jmp crout

; Waits about (5 * A * A + 27 * A + 26) / 2 cycles; returns with A = 0. Keeps X and Y.
wait:   sec
@outer: pha
@inner: sbc #1
        bne @inner
        pla
        sbc #1
        bne @outer
        rts
