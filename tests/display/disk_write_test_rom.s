; The disk write test ROM: writes the 6,128 nibbles that the test put at $E000 onto the track
; under the head of drive 1 (slot 6), then waits for ever with the motor still on, so the
; track stays modified and unwritten until the program ends.

NIBBLES = $E000
COUNT   = 6128
ptr     = $00
left    = $02

.segment "CODE"

reset:  sei
        cld
        ldx #$FF
        txs
        lda $C0E9               ; motor on
        lda $C0EA               ; drive 1
        lda $C0EE               ; read mode
        lda $C0EC               ; the first read loads the track
        lda $C0EF               ; write mode
        lda #<NIBBLES
        sta ptr
        lda #>NIBBLES
        sta ptr+1
        lda #<COUNT
        sta left
        lda #>COUNT
        sta left+1
        ldy #0
@next:  lda (ptr),y
        sta $C0ED               ; load the latch
        lda $C0EC               ; shift it out
        inc ptr
        bne @count
        inc ptr+1
@count: lda left
        bne @low
        dec left+1
@low:   dec left
        lda left
        ora left+1
        bne @next
        lda $C0EE               ; read mode
@idle:  jmp @idle

.segment "VECTORS"
        .word reset, reset, reset
