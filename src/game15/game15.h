// The game library: extended memory and start-up, graphics, input and
// timing, and the act engine. Plain procedures over global variables, as
// the original DOS library is.
#pragma once

#include "game15/act.h"
#include "game15/buffers.h"
#include "game15/gamexms.h"
#include "game15/image.h"
#include "game15/keyboard.h"
#include "game15/pcx.h"
#include "game15/player.h"
#include "game15/screen.h"
#include "game15/startup.h"
#include "game15/timer.h"
#include "game15/xms.h"
