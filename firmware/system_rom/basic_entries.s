; The BASIC ROM's routines that compiled programs call, each at its usual address: the
; block move, the high-resolution package, and the two BASIC entries, which say that this
; ROM holds no BASIC.

.include "apple.inc"
.include "entry.inc"

.import bltu2, no_basic, text, hgr2, hgr, bkgnd, hposn, hplot, hlin, hfind, draw, xdraw
.import sethcol

.segment "BLOCK_MOVE"          ; $D39A
        jmp bltu2

.segment "BASIC_ENTRIES"       ; $E000 cold start, $E003 warm start
        jmp no_basic
        jmp no_basic

SEGMENT_BASE = TEXT

.segment "HIRES_ENTRIES"
segment_start:
        jmp text               ; $F399 TEXT
        at HGR2
        jmp hgr2
        at HGR
        jmp hgr
; HCLR: the page in black; BKGND: the page in the colour byte HCOLOR1.
        at HCLR
        lda #0
        sta HCOLOR1
        here BKGND
        jmp bkgnd
        at HPOSN
        jmp hposn
        at HPLOT
        jmp hplot
        at HLIN
        jmp hlin
        at HFIND
        jmp hfind
        at DRAW
        jmp draw
        at XDRAW
        jmp xdraw
        at SETHCOL
        jmp sethcol
