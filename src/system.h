#ifndef SYSTEM_H
#define SYSTEM_H

#include "types.h"

// 3600 pi seconds: the cycle time restarts near 0 after this much game time.
#define SYSTEM_CYCLE_WRAP 11309.733552923255

// The factor applied to the platform clock for the launcher's performance
// mode, the machine flag and vsync.
float system_clock_factor(int hardcore, int without_spe, int vsync);

void system_init(void);
void system_cleanup(void);
void system_exit(void);
void system_update(void);
// Advances the game clock to the platform clock value now: the first steps
// of every frame.
void system_clock_step(double now);
void system_cycle_reset(void);
void system_resize(vec2i_t size);

double system_tick(void);
double system_time(void);
double system_cycle_time(void);

#endif
