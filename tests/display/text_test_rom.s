; The text test ROM: shows page 1 of the text screen with a line of text in row 0 (the rest
; blank), then waits for ever.

.segment "CODE"

reset:  sei
        cld
        ldx #$FF
        txs
        lda #$A0                ; blank cells
        ldy #0
@clear: sta $0400, y
        sta $0500, y
        sta $0600, y
        sta $0700, y
        iny
        bne @clear
        ldy #0
@copy:  lda message, y
        beq @show
        sta $0400, y
        iny
        bne @copy
@show:  lda $C051               ; text
        lda $C054               ; page 1
@idle:  jmp @idle

message:
        .repeat .strlen("HELLO FROM THE APPLE"), i
        .byte .strat("HELLO FROM THE APPLE", i) | $80
        .endrepeat
        .byte 0

.segment "VECTORS"
        .word reset, reset, reset
