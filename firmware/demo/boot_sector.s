; The demo disk's boot sector, loaded at $0800 by the controller ROM. It uses the ROM's
; sector read at $Cn5C to load physical sectors 1-15 of track 0 into $6000-$6EFF, taking
; every third sector so that each one comes round soon after the last is decoded, and
; then starts the demo with X = slot * 16.

BUFFER_PAGE = $27
SECTOR      = $3D
LOADED      = $3E             ; sectors loaded so far
ROM_READ    = $3A             ; $Cn5C (16 bits)
DEMO        = $6000

.segment "CODE"
        .byte 1                ; the ROM loads one sector, this one
entry:  lda BUFFER_PAGE
        cmp #$09               ; back from the boot itself: nothing loaded yet
        bne @more
        lda #0
        sta LOADED
@more:  ldy LOADED
        cpy #15
        beq @start
        lda order,y
        sta SECTOR
        clc
        adc #>DEMO - 1
        sta BUFFER_PAGE
        inc LOADED
        txa
        lsr a
        lsr a
        lsr a
        lsr a
        ora #$C0
        sta ROM_READ + 1
        lda #$5C
        sta ROM_READ
        jmp (ROM_READ)
@start: jmp DEMO

order:  .byte 1, 4, 7, 10, 13, 2, 5, 8, 11, 14, 3, 6, 9, 12, 15
