#include "particle.h"

particle_t *particles = nullptr;
int32_t particles_active = 0;

void particles_load(void) {}
void particles_init(void) { particles_active = 0; }
void particles_update(void) {}
void particles_draw(void) {}
void particles_spawn(vec3_t position, uint16_t type, vec3_t velocity, int32_t size) { (void)position; (void)type; (void)velocity; (void)size; }
void particles_spawn_enhanced(vec3_t position, uint16_t type, vec3_t velocity, int32_t size) { (void)position; (void)type; (void)velocity; (void)size; }
