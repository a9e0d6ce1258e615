#!/bin/sh
# The window's debug adapter for the session test: kelvaron --dap on a virtual display,
# without sound.
KELVARON_AUDIO=off exec xvfb-run -a "$KELVARON_WINDOW" --dap
