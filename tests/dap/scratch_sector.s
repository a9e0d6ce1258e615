; Writes physical sector 0 of track 34 of the boot disk with byte i = i, through the demo's
; own sector write (firmware/demo/disk_io.s), so that the session test sees the disk written
; back at the end. Returns the write's result in A (0: written). The C runtime reads the
; Language Card's RAM over $D000-$FFFF; the write calls the ROM's WAIT, so the ROM is shown
; for it and the card's RAM again after it.
.include "apple.inc"
.include "disk.inc"
.include "demo.inc"

.import disk_init, disk_on, disk_off, seek, write_sector
.export _write_scratch_sector

BOOT_SLOT16 = $60             ; slot 6
BOOT_TRACK  = $51             ; where the test programs' boot sector left the head
SCRATCH_TRACK = 34
LC_READ_RAM = $C080           ; bank 2, read RAM, no writes
LC_READ_ROM = $C082

.segment "CODE"
_write_scratch_sector:
        bit LC_READ_ROM
        lda #BOOT_SLOT16
        sta DISK_SLOT
        lda BOOT_TRACK
        asl a
        sta HALF_TRACK
        jsr disk_init
        ldx #0
@fill:  txa
        sta SECTOR_DATA,x
        inx
        bne @fill
        jsr disk_on
        lda #SCRATCH_TRACK
        jsr seek
        lda #0
        jsr write_sector
        pha
        jsr disk_off
        bit LC_READ_RAM
        pla
        ldx #0
        rts
