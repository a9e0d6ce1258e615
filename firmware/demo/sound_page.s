; The musical scale page: C major from middle C to the C above, a quarter of a second
; a note, made by toggling the speaker every half period.

.include "apple.inc"
.include "demo.inc"

.export play_scale
.import text_screen, print, get_key, escape_hint

.macro PRINT text
        lda #<text
        ldy #>text
        jsr print
.endmacro

; Cycles as this machine charges them: a taken branch costs no extra cycle.
CYCLES_PER_SECOND = 1020484
LOOP_CYCLES = 8               ; one turn of the delay loop
FIXED_CYCLES = 25             ; the rest of one half period

; Frequencies in hundredths of a hertz, C4 to C5.
.define FREQUENCIES 26163, 29366, 32963, 34923, 39200, 44000, 49388, 52325

.segment "CODE"

play_scale:
        jsr text_screen
        PRINT scale_title
@play:  lda #0
        sta NOTE
@note:  ldx NOTE
        lda note_names,x
        jsr COUT
        lda #CHAR_SPACE
        jsr COUT
        jsr tone
        inc NOTE
        lda NOTE
        cmp #8
        bne @note
        PRINT again_text
        jsr escape_hint
@key:   jsr get_key
        cmp #ESCAPE
        beq @done
        cmp #CHAR_SPACE
        bne @key
        jsr text_screen
        PRINT scale_title
        jmp @play
@done:  rts

; Plays note X.
tone:   lda delays,x
        sta DELAY
        lda half_periods_low,x
        sta HALVES
        lda half_periods_high,x
        sta HALVES + 1
@half:  lda SPKR
        ldy DELAY
@delay: nop
        nop
        dey
        bne @delay
        lda HALVES
        bne @low
        dec HALVES + 1
@low:   dec HALVES
        lda HALVES
        ora HALVES + 1
        bne @half
        rts

.segment "RODATA"
note_names:
        .byte "CDEFGABC"
delays:
        .repeat 8, N
        .byte (CYCLES_PER_SECOND * 50 / .mid(N * 2, 1, {FREQUENCIES}) - FIXED_CYCLES) / LOOP_CYCLES
        .endrepeat
half_periods_low:
        .repeat 8, N
        .byte <(.mid(N * 2, 1, {FREQUENCIES}) / 200)
        .endrepeat
half_periods_high:
        .repeat 8, N
        .byte >(.mid(N * 2, 1, {FREQUENCIES}) / 200)
        .endrepeat
scale_title:
        .byte "MUSICAL SCALE", CHAR_RETURN, CHAR_RETURN, "PLAYING: ", 0
again_text:
        .byte CHAR_RETURN, CHAR_RETURN, "SPACE PLAYS IT AGAIN.", 0
