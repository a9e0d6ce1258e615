; The boot sector of the test programs' disks: loads a program that starts at $0803 and
; starts it, as a disk system would, with HIMEM ($73/$74) set and a warm-start JMP to the
; monitor at $03D0.
;
; The disk builder puts the program's pages in sector slots: slot 0 is physical sector 3
; of track 0, then the rest of track 0 and each following track, every third sector so
; that each comes round soon after the last one is decoded, also at the slow disk speed. Pages $09, $0A, ... take slots
; 0, 1, ...; page $08 takes the slot after them. It holds $00 $EA $EA in front of the
; program's first byte: read last, over this boot sector, it ends the controller ROM's
; read ($0800 = 0 sectors more) and its jump to $0801 runs two NOPs into the program.
; Each sector is read through the controller ROM at $Cn5C, which comes back to $0801.

.include "apple.inc"
.include "disk.inc"

BUFFER_PAGE = $27             ; the controller ROM's read: the page to fill
SLOT16      = $2B             ; slot * 16, kept by the controller ROM
SECTOR      = $3D             ; the physical sector to read
ROM_READ    = $3A             ; $Cn5C (16 bits)
LOADED      = $50             ; pages loaded so far
TRACK       = $51             ; where the head is
POSITION    = $52             ; the next slot's place in the sector order
TOP_OF_MEMORY = $9600         ; one above the memory a program may use

.segment "CODE"
        .byte 1                ; the controller ROM loads one sector, this one
entry:  lda BUFFER_PAGE
        cmp #$09               ; back from the boot itself: nothing loaded yet
        bne @next
        stz LOADED
        stz TRACK
        lda #1                 ; track 0's sector 0 is this boot sector
        sta POSITION
@next:  ldy POSITION
        cpy #16
        bne @same_track
        jsr next_track
        ldy #0
        sty POSITION
@same_track:
        lda sector_order,y
        sta SECTOR
        inc POSITION
        lda LOADED
        cmp other_pages
        bcs @last
        adc #$09               ; carry clear
        sta BUFFER_PAGE
        inc LOADED
        bra read
@last:  lda #$08
        sta BUFFER_PAGE
        lda #<TOP_OF_MEMORY
        sta HIMEM
        lda #>TOP_OF_MEMORY
        sta HIMEM + 1
        lda #$4C               ; JMP MONZ
        sta DOS_WARM
        lda #<MONZ
        sta DOS_WARM + 1
        lda #>MONZ
        sta DOS_WARM + 2
read:   txa
        lsr a
        lsr a
        lsr a
        lsr a
        ora #$C0
        sta ROM_READ + 1
        lda #$5C
        sta ROM_READ
        jmp (ROM_READ)

; The head one track in: two half-track steps. X = slot * 16.
next_track:
        lda TRACK
        asl a
        inc a
        jsr step
        lda TRACK
        asl a
        inc a
        inc a
        jsr step
        inc TRACK
        rts

; A = a stepper phase: on for a moment, then off.
step:   and #$03
        asl a
        ora SLOT16
        tay
        lda PHASE_0_ON,y
        lda #$20
        jsr WAIT
        lda PHASE_0_OFF,y
        rts

sector_order:
        .byte 0, 3, 6, 9, 12, 15, 2, 5, 8, 11, 14, 1, 4, 7, 10, 13

.segment "PARAMETERS"
other_pages:
        .byte 0                ; the program's pages less one, set by the disk builder
