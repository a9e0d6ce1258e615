; The mode flip test ROM: switches text and graphics, low and high resolution, mixed and full
; screen and the two pages in a tight loop, for ever.

.segment "CODE"

reset:  sei
        cld
        ldx #$FF
        txs
@flip:  lda $C050               ; graphics
        lda $C057               ; high resolution
        lda $C053               ; mixed
        lda $C055               ; page 2
        lda $C051               ; text
        lda $C056               ; low resolution
        lda $C052               ; full screen
        lda $C054               ; page 1
        jmp @flip

.segment "VECTORS"
        .word reset, reset, reset
