; A system ROM that rewrites the whole high-resolution page 1 flat out, for ever: each pass
; stores one value in all 8192 bytes, and the next pass the next value, so that the picture
; the window shows changes in every frame.

PTR = $00
VALUE = $02

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda $C050               ; graphics
        lda $C057               ; high resolution
        lda $C052               ; full screen
        lda $C054               ; page 1
        stz VALUE
pass:   stz PTR
        lda #$20
        sta PTR+1
        ldx #$20                ; 32 pages of 256 bytes
        lda VALUE
        ldy #0
store:  sta (PTR),y
        iny
        bne store
        inc PTR+1
        dex
        bne store
        inc VALUE
        bra pass

.segment "VECTORS"
        .word reset, reset, reset
