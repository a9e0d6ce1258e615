; Kelvaron stand-in serial card ROM: 2 KB, the slot page $Cn00 followed by the $C800
; expansion area. For now the card offers no firmware service: its entry at $Cn00
; simply returns, and the rest is zero.

.segment "CODE"
entry:  rts
