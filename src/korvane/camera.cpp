#include "korvane/camera.h"

void camera_init(camera_t *camera, struct track_section_t *section) { (void)camera; (void)section; }
void camera_update(camera_t *camera, struct ship_t *ship, struct droid_t *droid) { (void)camera; (void)ship; (void)droid; }
void camera_heading(vec3_t *out, const camera_t *camera) { (void)camera; *out = vec3(0, 0, 1); }
void camera_mode_chase(camera_t *camera, struct ship_t *ship, struct droid_t *droid) { (void)camera; (void)ship; (void)droid; }
void camera_mode_cockpit(camera_t *camera, struct ship_t *ship, struct droid_t *droid) { (void)camera; (void)ship; (void)droid; }
void camera_mode_fly_in(camera_t *camera, struct ship_t *ship, struct droid_t *droid) { (void)camera; (void)ship; (void)droid; }
void camera_mode_droid(camera_t *camera, struct ship_t *ship, struct droid_t *droid) { (void)camera; (void)ship; (void)droid; }
void camera_mode_attract_pick(camera_t *camera, struct ship_t *ship, struct droid_t *droid) { (void)camera; (void)ship; (void)droid; }
void camera_mode_attract_orbit(camera_t *camera, struct ship_t *ship, struct droid_t *droid) { (void)camera; (void)ship; (void)droid; }
void camera_mode_attract_fixed(camera_t *camera, struct ship_t *ship, struct droid_t *droid) { (void)camera; (void)ship; (void)droid; }
