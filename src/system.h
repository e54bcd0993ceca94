#ifndef SYSTEM_H
#define SYSTEM_H

#include "types.h"

// 3600 pi seconds: the cycle time restarts near 0 after this much game time.
#define SYSTEM_CYCLE_WRAP 11309.733552923255

void system_init(void);
void system_cleanup(void);
void system_exit(void);
void system_update(void);
void system_cycle_reset(void);
void system_resize(vec2i_t size);

double system_tick(void);
double system_time(void);
double system_cycle_time(void);

#endif
