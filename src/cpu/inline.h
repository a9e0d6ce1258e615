// Forces inlining where the processor's register copy must stay in host registers.
#pragma once

#define KELVARON_ALWAYS_INLINE [[gnu::always_inline]] inline
