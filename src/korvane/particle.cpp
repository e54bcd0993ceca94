/*
 * Runs a fixed pool of short-lived sprites, kept packed at the front of one array. Spawning
 * appends an entry, the update moves and ages the entries and fills the gaps left by expired ones,
 * and drawing walks what remains. particles_load has to come first, since it allocates the pool
 * and loads the textures; particles_init only empties the pool again between races.
 */
#include "particle.h"

#include "korvane/image.h"
#include "mem.h"
#include "port/launcher.h"
#include "system.h"
#include "utils.h"

particle_t *particles = nullptr;
int32_t particles_active = 0;

static texture_list_t particle_textures;

// The enhanced version's own pictures of the spawn types, made into
// textures once at load: a texture per spawn would fill the texture table
// within a race or two.
typedef struct {
	uint16_t type;
	const char *path;
} particle_picture_t;

// Type 6 has no entry, so an enhanced spawn of it takes the picture of the last listed type.
static constexpr particle_picture_t particle_pictures[] = {
	{1, "korvane/tazmornGFX/effects.cmp.6.tim"},
	{2, "korvane/tazmornGFX/effects.cmp.7.tim"},
	{3, "korvane/tazmornGFX/effects.cmp.8.tim"},
	{4, "korvane/tazmornGFX/effects.cmp.9.tim"},
	{5, "korvane/tazmornGFX/effects.cmp.10.tim"},
	{7, "korvane/tazmornGFX/effects.cmp.11.tim"},
	{8, "korvane/tazmornGFX/effects.cmp.12.tim"},
};

#define PARTICLE_PICTURES (sizeof(particle_pictures) / sizeof(particle_pictures[0]))

// Runs parallel to particle_pictures: entry i is the texture of picture i.
static uint16_t particle_picture_textures[PARTICLE_PICTURES];
// The texture of the last enhanced spawn of a type with a picture.
static uint16_t particle_last_picture = 0;

void particles_load(void) {
	particles = (particle_t *)mem_hunk_alloc_aligned(PARTICLES_MAX * sizeof(particle_t));
	particle_textures = texture_list_load_cmp("korvane/common/effects.cmp");
	// The pictures are loaded only if the setting is already on here, and particles_spawn_enhanced
	// relies on that when it reads the table.
	if (launcher_enhanced) {
		for (uint32_t i = 0; i < PARTICLE_PICTURES; i++) {
			particle_picture_textures[i] = texture_load_tim(particle_pictures[i].path);
		}
	}
	// An index kept from an earlier load would not belong to the textures loaded now.
	particle_last_picture = 0;
	particles_active = 0;
}

void particles_init(void) {
	particles_active = 0;
}

// The caller has checked that the pool has room.
static void particle_add(vec3_t position, vec3_t velocity, int32_t size, uint16_t texture) {
	// The slot may still hold an expired particle, so every field is written anew.
	particle_t *p = &particles[particles_active++];
	p->color = rgba(128, 128, 128, 128);
	p->texture = texture;
	p->position = position;
	p->velocity = velocity;
	p->size = vec2i(size, size);
	// Lives for 0.75 to 1 second: at 100 units per second it flies 75 to 100 units.
	p->timer = random_float(0.75f, 1.0f);
}

void particles_spawn(vec3_t position, uint16_t type, vec3_t velocity, int32_t size) {
	// With 1024 particles alive a new one is dropped silently; no older one makes way.
	if (particles_active >= PARTICLES_MAX) {
		return;
	}
	particle_add(position, velocity, size, texture_list_get(particle_textures, type));
}

void particles_spawn_enhanced(vec3_t position, uint16_t type, vec3_t velocity, int32_t size) {
	if (particles_active >= PARTICLES_MAX) {
		return;
	}
	uint16_t texture;
	if (launcher_enhanced) {
		for (uint32_t i = 0; i < PARTICLE_PICTURES; i++) {
			if (particle_pictures[i].type == type) {
				particle_last_picture = particle_picture_textures[i];
			}
		}
		texture = particle_last_picture;
	} else {
		texture = texture_list_get(particle_textures, type);
	}
	// Half the size asked for, with or without the pictures; integer division turns 15 into 7.
	particle_add(position, velocity, size / 2, texture);
}

void particles_update(void) {
	float dt = (float)system_tick();
	int32_t i = 0;
	// The index advances only past a survivor. If the expired particle is itself the last, it is
	// copied onto itself and the smaller count ends the loop.
	while (i < particles_active) {
		particle_t *p = &particles[i];
		p->timer -= dt;
		p->position = vec3_add(p->position, vec3_mulf(p->velocity, dt));
		if (p->timer < 0) {
			// The last one moves in here and takes its update in this slot.
			particles[i] = particles[--particles_active];
		} else {
			i++;
		}
	}
}

void particles_draw(void) {
	if (particles_active == 0) {
		return;
	}
	// Positions are already in world space, so no model transform may apply.
	mat4_t identity = mat4_identity();
	render_model_matrix(&identity);
	// Sprites that wrote depth could hide others drawn later behind them, although additive light
	// should add up. The states are put back below for whatever is drawn next.
	render_set_depth_write(false);
	render_set_blend_mode(RENDER_BLEND_LIGHTER);
	render_set_depth_offset(-32);
	render_model_push();
	for (int32_t i = 0; i < particles_active; i++) {
		particle_t *p = &particles[i];
		render_add_sprite(p->position, p->size, p->color, p->texture);
	}
	render_model_pop();
	render_set_depth_offset(0);
	render_set_depth_write(true);
	render_set_blend_mode(RENDER_BLEND_NORMAL);
}
