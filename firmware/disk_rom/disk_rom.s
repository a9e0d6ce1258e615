; Kelvaron stand-in Disk II controller ROM: 256 bytes for the slot page $Cn00.
;
; Boot: finds its own slot from the return address of a JSR to a known RTS, builds the
; nibble-to-value table, moves the head to track 0 and reads physical sector 0 of track 0
; into $0800. The sector read at $Cn5C reads physical sector ($3D) of the current track
; into the page ($27) (low byte $26 = 0), with X = slot * 16; then, while $3D + 1 is below
; the count in $0800, it reads the following sector into the following page, and finally
; jumps to $0801 with X = slot * 16.
;
; The code uses no absolute address inside its own page, so it runs in any slot.
; RAM used: $26/$27 buffer pointer, $2B slot * 16, $3C match flag, $3D sector, $40-$45
; address field, $0300-$0355 the 86 auxiliary values, $0356-$03BF the nibble table.

.include "disk.inc"

TEMP       = $26              ; scratch while the table is built (the pointer comes later)
BUFFER     = $26
SLOT16     = $2B
MATCH      = $3C              ; 0 after the wanted address field, else not 0
SECTOR     = $3D
FIELD      = $40              ; address field nibbles, stored last first
AUX        = $0300
NIBBLE_TO_VALUE = $0356 - $96 ; indexed by the nibble itself
IORTS      = $FF58            ; an RTS in the system ROM, as usual
STEPS      = 164              ; half-tracks stepped down: more than the head can be away

.segment "CODE"

; Signature bytes: $Cn01 = $20, $Cn03 = $00, $Cn05 = $03, $Cn07 = $3C.
boot:   ldx #$20
        ldy #$00
        ldx #$03
        stx MATCH

        jsr IORTS
        tsx
        lda $0100,x            ; high byte of our own return address: $Cn
        asl a
        asl a
        asl a
        asl a
        sta SLOT16

; A valid nibble has bit 7 set, two neighbouring one bits among bits 6-0 and at most one
; pair of neighbouring zero bits; the valid nibbles in rising order are the values 0-63.
        ldx #$96               ; Y = 0: the first value
table:  txa
        asl a
        stx TEMP
        and TEMP
        and #$7E
        beq next
        txa
        eor #$FF
        sta TEMP
        asl a                  ; carry is bit 7 of the complement: clear
        and TEMP
        sta TEMP
        sbc #0                 ; pairs - 1, with the clear carry
        and TEMP
        bne next
        tya
        sta NIBBLE_TO_VALUE,x
        iny
next:   inx
        bne table

        ldx SLOT16
        lda DRIVE_1,x
        lda MOTOR_ON,x
        ldy #STEPS / 4
step:   lda PHASE_0_ON + 6,x   ; phases 3, 2, 1, 0 in turn move the head down
        lda PHASE_0_ON + 4,x
        lda PHASE_0_ON + 2,x
        lda PHASE_0_ON,x
        dey
        bne step

        sty BUFFER
        sty SECTOR
        lda #$08
        sta BUFFER + 1

        .res $5C - (* - boot), $EA
read:   stx SLOT16
retry:  ldx SLOT16
        lda READ_MODE,x
prologue:
        lda SHIFT,x
        bpl prologue
is_d5:  cmp #$D5
        bne prologue
@aa:    lda SHIFT,x
        bpl @aa
        cmp #$AA
        bne is_d5
@third: lda SHIFT,x
        bpl @third
        cmp #$96
        bne data_field
        ldy #5                 ; volume, track and sector: six nibbles
@field: lda SHIFT,x
        bpl @field
        sta FIELD,y
        dey
        bpl @field
        sec
        rol FIELD + 1          ; sector: first nibble, then the second one in A
        and FIELD + 1
        eor SECTOR
        sta MATCH
        bcs prologue           ; carry is bit 7 of the nibble: set
next_sector:
        bcc retry              ; a stepping stone for the branch at the end
data_field:  cmp #$AD
        bne is_d5
        lda MATCH
        bne prologue
        inc MATCH

; The 86 auxiliary values come first, the last one first; then the 256 main values.
        ldy #85
@aux:   lda SHIFT,x
        bpl @aux
        sta AUX,y
        dey
        bpl @aux
        iny
@main:  lda SHIFT,x
        bpl @main
        sta (BUFFER),y
        iny
        bne @main

; Undo the chaining: each value was stored XORed with the one before it.
        tya
        ldx #85
@chain_aux:
        ldy AUX,x
        eor NIBBLE_TO_VALUE,y
        sta AUX,x
        dex
        bpl @chain_aux
        ldy #0
@chain_main:
        pha
        lda (BUFFER),y
        tax
        pla
        eor NIBBLE_TO_VALUE,x
        sta (BUFFER),y
        iny
        bne @chain_main

; Byte i takes its two low bits from auxiliary value 85 - (i mod 86): bits 1-0 for
; i < 86, bits 3-2 below 172, bits 5-4 above; bit 0 of the pair goes into bit 1.
        ldx #85
@merge: lda (BUFFER),y
        lsr AUX,x
        rol a
        lsr AUX,x
        rol a
        sta (BUFFER),y
        dex
        bpl @same
        ldx #85
@same:  iny
        bne @merge

        inc BUFFER + 1
        inc SECTOR
        lda SECTOR
        cmp $0800
        bcc next_sector
        ldx SLOT16
        jmp $0801
