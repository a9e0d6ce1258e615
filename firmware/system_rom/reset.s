; Reset, NMI and IRQ/BRK handling. A reset sets up text page 1 and the screen hooks; if
; the soft entry vector at $03F2 is valid (its check byte $03F4 = $03F3 EOR $A5) it
; goes there, otherwise it is a cold start: banner, then a boot from slot 6, then the
; monitor. A cold start points the soft entry at the monitor, so a later reset stops there.

.include "apple.inc"

.export reset, nmi, irq
.import init_screen, home, print, crout, prbyte, cout, monitor, boot_slot

SAVED_A = $45

.segment "CODE"

reset:  cld
        ldx #$FF
        txs
        lda TXTSET
        lda LOWSCR
        lda MIXCLR
        lda LORES
        bit KBDSTRB
        jsr init_screen
        lda SOFT_ENTRY + 1
        eor #$A5
        cmp POWER_UP
        bne @cold
        jmp (SOFT_ENTRY)
@cold:  lda #<monitor
        sta SOFT_ENTRY
        lda #>monitor
        sta SOFT_ENTRY + 1
        eor #$A5
        sta POWER_UP
        lda #$4C               ; JMP monitor until a program puts its own NMI handler there
        sta NMI_JUMP
        lda #<monitor
        sta NMI_JUMP + 1
        lda #>monitor
        sta NMI_JUMP + 2
        lda #<monitor
        sta IRQ_VECTOR
        lda #>monitor
        sta IRQ_VECTOR + 1
        jsr home
        lda #<banner
        ldy #>banner
        jsr print
        lda #6
        jsr boot_slot
        jmp monitor

nmi:    jmp NMI_JUMP

; A BRK shows where it happened and enters the monitor; an IRQ goes through $03FE.
irq:    sta SAVED_A
        pla
        pha
        and #$10               ; the B flag in the pushed status
        bne @break
        lda SAVED_A
        jmp (IRQ_VECTOR)
@break: lda CH
        beq @left
        jsr crout
@left:  lda #<break_text
        ldy #>break_text
        jsr print
        tsx
        sec
        lda $0102,x            ; the pushed PC is the BRK's address + 2
        sbc #2
        tay
        lda $0103,x
        sbc #0
        jsr prbyte
        tya
        jsr prbyte
        jmp monitor

banner:     .byte "KELVARON STAND-IN ROM", CHAR_RETURN, 0
break_text: .byte "BRK AT ", 0
