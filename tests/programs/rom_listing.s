; A program that calls the system ROM as programs written in assembly do: a title through
; STROUT, a block of code listed through INSTDSP and PCADJ, numbers through LINPRT with
; OUTSP, OUTQUES and CRDO, then PRERR, and back to the monitor through the warm start.

.include "apple.inc"

INDEX = $06                   ; the number being printed

.segment "CODE"
        jsr HOME
        lda #<title
        ldy #>title
        jsr STROUT
        lda #<sample
        sta PCL
        lda #>sample
        sta PCH
        lda #SAMPLE_LINES
@line:  pha
        jsr INSTDSP
        jsr PCADJ
        sta PCL
        sty PCH
        pla
        dec a
        bne @line
        jsr CRDO
        ldy #0
@number:
        sty INDEX
        lda numbers + 1,y
        ldx numbers,y
        jsr LINPRT
        jsr OUTSP
        ldy INDEX
        iny
        iny
        cpy #NUMBERS_SIZE
        bne @number
        jsr OUTQUES
        jsr CRDO
        jsr PRERR
        jmp DOS_WARM

title:  .byte "LISTING", 0
numbers:
        .word 0, 9, 10, 65535, 4660
NUMBERS_SIZE = * - numbers

.segment "SAMPLE"
sample: lda #$4B
        sta $0400,x
@wait:  bne @wait
        bbr3 $12, @skip
        jmp ($1234,x)
        lda ($12),y
        rmb5 $34
@skip:  .byte $5C, $01, $02, $03   ; undefined: the processor skips three bytes
        rts
SAMPLE_LINES = 9
