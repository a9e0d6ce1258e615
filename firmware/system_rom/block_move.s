; Moving and comparing blocks of memory: the BASIC ROM's block move that compiled programs'
; start-up code calls, and the monitor's MOVE and VERIFY.

.include "apple.inc"

.export bltu2, move, verify

LOWTR  = $9B                  ; BLTU2: the block's first byte
HIGHTR = $96                  ; one past its last byte
HIGHDS = $94                  ; one past the last byte of where it goes

.segment "SCREEN_CODE"

; BLTU2: moves LOWTR .. HIGHTR - 1 so that its last byte lands at HIGHDS - 1, from the top
; down, so that a block may move up over itself. A block of no bytes is left alone. On
; return HIGHTR = LOWTR and HIGHDS is the first byte moved to. Keeps X and Y.
bltu2:
@next:  lda HIGHTR
        cmp LOWTR
        bne @byte
        lda HIGHTR + 1
        cmp LOWTR + 1
        beq @done
@byte:  lda HIGHTR
        bne @source_page
        dec HIGHTR + 1
@source_page:
        dec HIGHTR
        lda HIGHDS
        bne @target_page
        dec HIGHDS + 1
@target_page:
        dec HIGHDS
        lda (HIGHTR)
        sta (HIGHDS)
        bra @next
@done:  rts

; MOVE: copies A1 .. A2 to A4 on, from the bottom up. Returns with A1 = A2 + 1, A4 one past
; the last byte stored, Y = 0. Keeps X.
move:   ldy #0
@next:  lda (A1L),y
        sta (A4L),y
        jsr NXTA4
        bcc @next
        rts

; VERIFY: compares A1 .. A2 with A4 on; each difference is a line "ADDR-XX (YY)": the
; address in A1's block, its byte, and the byte at A4. Moves A1 and A4 as MOVE does.
verify: ldy #0
@next:  lda (A1L),y
        cmp (A4L),y
        beq @same
        lda A1H
        jsr PRBYTE
        lda A1L
        jsr PRBYTE
        lda #'-' | $80
        jsr COUT
        lda (A1L),y
        jsr PRBYTE
        lda #CHAR_SPACE
        jsr COUT
        lda #'(' | $80
        jsr COUT
        lda (A4L),y
        jsr PRBYTE
        lda #')' | $80
        jsr COUT
        jsr CROUT
@same:  jsr NXTA4
        bcc @next
        rts
