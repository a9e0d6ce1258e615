; Keyboard input: RDKEY shows a flashing cursor and reads a key through the hook at KSWL;
; KEYIN is the keyboard routine the hook points at; RDCHAR adds the escape commands that
; move the cursor; GETLN1 reads a line into $0200.

.include "apple.inc"

.export rdkey, keyin, rdchar, getln1

.segment "SCREEN_CODE"

; RDKEY: the next key in A (bit 7 set). Keeps X and Y. The hook is entered, as usual,
; with the character under the cursor in A and CH in Y, and puts that character back;
; should it leave the flashing cursor there, RDKEY puts it back itself.
rdkey:  phx
        phy
        ldy CH
        lda (BASL),y
        pha
        and #$3F
        ora #$40               ; the same character, flashing
        sta (BASL),y
        pla
        pha
        jsr read_hook
        tax                    ; the key
        ldy CH
        pla                    ; the character that was under the cursor
        pha
        and #$3F
        ora #$40
        cmp (BASL),y
        bne @restored
        pla
        pha
        sta (BASL),y
@restored:
        pla
        txa
        ply
        plx
        rts
read_hook:
        jmp (KSWL)

; KEYIN: waits for a key, stirring RNDL/RNDH, puts A back at (BASL),Y, clears the strobe
; and returns the key. Keeps X and Y.
keyin:  inc RNDL
        bne @look
        inc RNDH
@look:  bit KBD
        bpl keyin
        sta (BASL),y
        lda KBD
        bit KBDSTRB
        rts

; RDCHAR: RDKEY, with Esc followed by a command key moving the cursor: @ clears the
; window, A B C D move right, left, down, up once, E and F blank to the end of the row or
; of the window, and I J K M move up, left, right, down and stay in escape mode. Returns
; the first key that is not part of an escape. Keeps X and Y.
rdchar: jsr RDKEY
        cmp #CHAR_ESCAPE
        bne @key
@escape:
        jsr RDKEY
        jsr escape_command
        bcs @escape
        bra rdchar
@key:   rts

; A = the key after Esc: runs its command; carry set when escape mode goes on.
escape_command:
        phx
        phy
        cmp #'a' | $80
        bcc @upper
        and #$DF
@upper: ldx #ESCAPE_KEYS - 1
@find:  cmp escape_keys,x
        beq @found
        dex
        bpl @find
        clc
        bra @end
@found: phx
        jsr @run
        pla
        cmp #FIRST_STAYING     ; carry: a key that stays in escape mode
@end:   ply
        plx
        rts
@run:   lda escape_high,x
        pha
        lda escape_low,x
        pha
        rts

; The cursor one to the right, to the next row from the window's right edge.
advance:
        inc CH
        lda CH
        cmp WNDWDTH
        bcc @same_row
        jmp CR
@same_row:
        rts

; Each command's routine, less one, for the RTS that starts it.
.define ESCAPE_ACTIONS HOME-1, advance-1, BS-1, LF-1, UP-1, CLREOL-1, CLREOP-1, UP-1, BS-1, advance-1, LF-1
escape_keys:
        .byte "@ABCDEFIJKM"
ESCAPE_KEYS = * - escape_keys
FIRST_STAYING = 7              ; I, J, K and M
escape_low:
        .lobytes ESCAPE_ACTIONS
escape_high:
        .hibytes ESCAPE_ACTIONS

; GETLN1: reads a line into $0200 up to Return; on return X is its length and $0200,X holds
; the carriage return. Left arrow (Ctrl-H) moves back over the last character, right arrow
; (Ctrl-U) takes the character under the cursor, Ctrl-X cancels the line (a backslash, then
; a new prompt). A line holds at most 255 characters; past that the keys only beep.
getln1: ldx #0
@next:  jsr RDCHAR
        cmp #CHAR_BACKSPACE
        beq @back
        cmp #CHAR_CTRL_X
        beq @cancel
        cmp #CHAR_CTRL_U
        bne @take
        jsr screen_character
@take:  cmp #CHAR_RETURN
        beq @end
        cpx #$FF
        beq @full
        sta INPUT_BUFFER,x
        inx
        jsr COUT
        bra @next
@full:  jsr BELL
        bra @next
@back:  txa
        beq @next
        dex
        lda #CHAR_BACKSPACE
        jsr COUT
        bra @next
@cancel:
        lda #'\' | $80
        jsr COUT
        jmp GETLNZ
@end:   sta INPUT_BUFFER,x
        jmp CROUT1

; The character under the cursor as typed: screen codes of inverse and flashing characters
; turned back into normal ones.
screen_character:
        ldy CH
        lda (BASL),y
        bmi @normal
        and #$3F
        cmp #$20
        bcs @symbol
        ora #$40
@symbol:
        ora #$80
@normal:
        rts
