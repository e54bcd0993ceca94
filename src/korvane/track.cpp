/*
 * Turns a circuit folder's files into track_state and then answers the per-frame needs of the
 * race: drawing, pad cycling and finding the section nearest to a point. Loading runs in a fixed
 * order because each step checks its data against the previous one: faces need the vertex count
 * and the texture list, sections need the faces, and numbering, link checks and pad collection
 * need the sections. Inconsistent data ends the program during loading, so the later code follows
 * links and indexes faces without testing them again. Raw file contents live in temp blocks, while
 * faces, sections and pickups stay in the hunk and point at each other.
 */
#include "korvane/track.h"

#include <math.h>
#include <string.h>

#include "korvane/camera.h"
#include "korvane/image.h"
#include "mem.h"
#include "platform.h"
#include "render.h"
#include "system.h"
#include "utils.h"

track_t track_state;

#define TRACK_PATH_BYTES 96

// The size is passed as the constant because out is a plain pointer inside the function, whatever
// bound its declaration shows.
static void track_path(char out[TRACK_PATH_BYTES], const char *folder, const char *name) {
	path_join_into(out, TRACK_PATH_BYTES, folder, name);
}

// Texel coordinates of the four corners in a 128 x 128 texture, without and
// with FACE_FLIP_TEXTURE.
static constexpr float track_corner_uv[2][4][2] = {
	{{128, 0}, {0, 0}, {0, 128}, {128, 128}},
	{{0, 0}, {128, 0}, {128, 128}, {0, 128}},
};

// The two triangles share no vertices, since corners 0 and 2 are stored twice, so all six must be
// written to give the face one even colour.
static void track_face_paint(track_face_t *face, rgba_t color) {
	for (int t = 0; t < 2; t++) {
		for (int v = 0; v < 3; v++) {
			face->tris[t].vertices[v].color = color;
		}
	}
}

// A whole track file and the number of whole records it holds; a partial
// record at the end is ignored.
static uint8_t *track_read_file(const char *path, uint32_t record_bytes, uint32_t *count) {
	uint32_t len = 0;
	// The caller frees this buffer with mem_temp_free. For example, a face file of 50 bytes counts
	// as 2 records of 20 bytes, and its last 10 bytes stay unread.
	uint8_t *file = platform_require_asset_file(path, &len);
	*count = len / record_bytes;
	return file;
}

// Tiles ---------------------------------------------------------------------

track_ttf_t *track_read_tiles(const char *path) {
	uint32_t count = 0;
	uint8_t *file = track_read_file(path, TRACK_TTF_RECORD_BYTES, &count);
	track_ttf_t *ttf = (track_ttf_t *)mem_temp_alloc(sizeof(track_ttf_t) + count * sizeof(track_ttf_record_t));
	ttf->len = count;
	// ttf + 1 is the first byte after the header, so a single mem_temp_free of ttf releases the
	// records too.
	ttf->records = (track_ttf_record_t *)(ttf + 1);
	for (uint32_t r = 0; r < count; r++) {
		const uint8_t *p = file + r * TRACK_TTF_RECORD_BYTES;
		for (int i = 0; i < TRACK_TTF_TILES; i++) {
			ttf->records[r].tiles[i] = get_i16_be(p + 2 * i);
		}
	}
	// This block is older than ttf, which lives on, so temp blocks are not released in stack order
	// here.
	mem_temp_free(file);
	return ttf;
}

// Each library record becomes one 128 x 128 texture of 4 x 4 tiles.
static void track_load_textures(const char *folder) {
	char ttf_path[TRACK_PATH_BYTES], cmp_path[TRACK_PATH_BYTES];
	track_path(ttf_path, folder, "library.ttf");
	track_path(cmp_path, folder, "library.cmp");

	// Records become textures in file order, and a face's texture number counts from this start.
	// Creating another texture before the last record is done would shift the numbers that follow.
	track_state.textures.start = render_texture_count();
	track_state.textures.len = 0;

	track_ttf_t *ttf = track_read_tiles(ttf_path);
	cmp_t *cmp = cmp_load(cmp_path);
	// Tile numbers are checked before the first texture is created, because the second loop
	// indexes cmp->entries and cmp->sizes directly. The sign test comes first, as a negative tile
	// cast to unsigned would print and compare as a huge number.
	for (uint32_t r = 0; r < ttf->len; r++) {
		for (int i = 0; i < TRACK_TTF_GRID * TRACK_TTF_GRID; i++) {
			int16_t tile = ttf->records[r].tiles[i];
			if (tile < 0 || (uint32_t)tile >= cmp->len) {
				die("Tile library %s: texture %u names tile %d, but %s holds %u tiles", ttf_path, r, tile, cmp_path, cmp->len);
			}
		}
	}

	// One work image serves every record without clearing, since 4 x 4 tiles of 32 texels cover
	// all 128 x 128 of it.
	image_t *work = image_new(TRACK_TEXTURE_SIZE, TRACK_TEXTURE_SIZE);
	for (uint32_t r = 0; r < ttf->len; r++) {
		for (int j = 0; j < TRACK_TTF_GRID; j++) {
			for (int k = 0; k < TRACK_TTF_GRID; k++) {
				// k is the row and j the column: entry 6 is k = 1, j = 2 and lands at x = 64, y =
				// 32.
				int16_t tile = ttf->records[r].tiles[k * TRACK_TTF_GRID + j];
				image_t *image = tim_decode(cmp->entries[tile], cmp->sizes[tile], false, cmp_path);
				// The copy does not clip: a smaller tile would be read past its end.
				if (image->width < TRACK_TILE_SIZE || image->height < TRACK_TILE_SIZE) {
					die("Tile library %s: tile %d is %dx%d, smaller than %dx%d", cmp_path, tile,
						image->width, image->height, TRACK_TILE_SIZE, TRACK_TILE_SIZE);
				}
				image_blit(image, work, 0, 0, TRACK_TILE_SIZE, TRACK_TILE_SIZE, TRACK_TILE_SIZE * j, TRACK_TILE_SIZE * k);
				mem_temp_free(image);
			}
		}
		render_texture_create(TRACK_TEXTURE_SIZE, TRACK_TEXTURE_SIZE, work->pixels);
		track_state.textures.len++;
	}
	mem_temp_free(work);
	mem_temp_free(cmp);
	mem_temp_free(ttf);
}

// Vertices and faces --------------------------------------------------------

vec3_t *track_read_vertices(const char *path) {
	uint32_t count = 0;
	uint8_t *file = track_read_file(path, TRACK_TRV_VERTEX_BYTES, &count);
	vec3_t *vertices = (vec3_t *)mem_temp_alloc(count * sizeof(vec3_t));
	for (uint32_t i = 0; i < count; i++) {
		const uint8_t *p = file + i * TRACK_TRV_VERTEX_BYTES;
		// Three big-endian coordinates fill the first 12 bytes of the record; the last 4 are not
		// read.
		vertices[i] = vec3((float)get_i32_be(p), (float)get_i32_be(p + 4), (float)get_i32_be(p + 8));
	}
	mem_temp_free(file);
	// This is the bound track_read_faces checks its indices against, so the vertices must be read
	// first and the same array handed on.
	track_state.vertex_count = (int32_t)count;
	return vertices;
}

// Expands each four-corner record into two triangles. Positions are copied into the face, so the
// vertex array can be freed afterwards, while the faces go to the hunk because pickups and drawing
// keep using them.
void track_read_faces(const char *path, const vec3_t *vertices) {
	uint32_t count = 0;
	uint8_t *file = track_read_file(path, TRACK_TRF_FACE_BYTES, &count);
	track_face_t *faces = (track_face_t *)mem_hunk_alloc_aligned(count * sizeof(track_face_t));
	for (uint32_t i = 0; i < count; i++) {
		const uint8_t *p = file + i * TRACK_TRF_FACE_BYTES;
		vec3_t corner[4];
		for (int c = 0; c < 4; c++) {
			// Indices are signed 16-bit values, so a face can only name vertices 0 to 32767,
			// however many the file holds.
			int16_t index = get_i16_be(p + 2 * c);
			if (index < 0 || index >= track_state.vertex_count) {
				die("Track faces %s: face %u names vertex %d, the track holds %d", path, i, index, track_state.vertex_count);
			}
			corner[c] = vertices[index];
		}
		track_face_t *face = &faces[i];
		// Normals are stored as fixed point with 4096 for 1.0: 4096 becomes 1.0 and -2048 becomes
		// -0.5.
		face->normal = vec3(get_i16_be(p + 8) * (1.0f / 4096.0f), get_i16_be(p + 10) * (1.0f / 4096.0f),
			get_i16_be(p + 12) * (1.0f / 4096.0f));
		face->texture = get_u8(p + 14);
		face->flags = get_u8(p + 15);
		// The number is relative to the circuit's own texture list, not a renderer index;
		// track_draw translates it through texture_list_get.
		if (face->texture >= track_state.textures.len) {
			die("Track faces %s: face %u has texture %u, the tile library holds %u", path, i, face->texture,
				track_state.textures.len);
		}
		rgba_t color = rgba(get_u8(p + 16), get_u8(p + 17), get_u8(p + 18), 255);
		// The flip mirrors only u: corner 0 moves from u = 128 to u = 0, and its v stays 0.
		const float (*uv)[2] = track_corner_uv[(face->flags & FACE_FLIP_TEXTURE) ? 1 : 0];
		// Both triangles share the diagonal between corners 0 and 2 and wind the same way, so they
		// face the same side.
		static constexpr int order[2][3] = {{0, 1, 2}, {3, 0, 2}};
		for (int t = 0; t < 2; t++) {
			for (int v = 0; v < 3; v++) {
				int c = order[t][v];
				vertex_t *vertex = &face->tris[t].vertices[v];
				vertex->pos = corner[c];
				vertex->uv = vec2(uv[c][0], uv[c][1]);
				vertex->color = color;
			}
		}
	}
	mem_temp_free(file);
	track_state.faces = faces;
	track_state.face_count = (int32_t)count;
}

// Sections ------------------------------------------------------------------

static track_section_t *track_section_link(const char *path, uint32_t i, const char *what, int32_t index, bool may_be_none) {
	// -1 stands for "none" on the junction link alone; a previous or next link of -1 falls through
	// to the range check and ends the program.
	if (may_be_none && index == -1) {
		return NULL;
	}
	if (index < 0 || index >= track_state.section_count) {
		die("Track sections %s: section %u has %s section %d, the track holds %d", path, i, what, index,
			track_state.section_count);
	}
	// The target record may not have been read yet. Its address is enough, because the array
	// already has its full size.
	return &track_state.sections[index];
}

// Every user takes a section's road as its first two FACE_TRACK faces with a
// wall face before and after them.
static void track_check_faces(const char *path, uint32_t i, const track_section_t *s) {
	// At least four faces are needed for the pattern test below. With face_start 10 and face_count
	// 4 the last face is 13, so the track must hold 14 or more.
	if (s->face_start < 0 || s->face_count < 4 || (int32_t)s->face_start + s->face_count > track_state.face_count) {
		die("Track sections %s: section %u has faces %d to %d, the track holds %d", path, i, s->face_start,
			s->face_start + s->face_count - 1, track_state.face_count);
	}
	const track_face_t *f = &track_state.faces[s->face_start];
	if ((f[0].flags & FACE_TRACK) || !(f[1].flags & FACE_TRACK) || !(f[2].flags & FACE_TRACK) || (f[3].flags & FACE_TRACK)) {
		die("Track sections %s: section %u does not start with a wall, two road faces and a wall", path, i);
	}
}

void track_read_sections(const char *path) {
	uint32_t count = 0;
	uint8_t *file = track_read_file(path, TRACK_TRS_SECTION_BYTES, &count);
	// An empty file is refused because numbering starts at sections[0] and follows its links
	// without looking for an empty track.
	if (count == 0 || count > INT32_MAX / 2) {
		die("Track sections %s holds %u sections", path, count);
	}
	// Set before the loop, since track_section_link checks every link against it.
	track_state.section_count = (int32_t)count;
	track_state.sections = (track_section_t *)mem_hunk_alloc_aligned(count * sizeof(track_section_t));
	for (uint32_t i = 0; i < count; i++) {
		const uint8_t *p = file + i * TRACK_TRS_SECTION_BYTES;
		track_section_t *s = &track_state.sections[i];
		s->junction = track_section_link(path, i, "junction", get_i32_be(p), true);
		s->prev = track_section_link(path, i, "previous", get_i32_be(p + 4), false);
		s->next = track_section_link(path, i, "next", get_i32_be(p + 8), false);
		s->center = vec3((float)get_i32_be(p + 12), (float)get_i32_be(p + 16), (float)get_i32_be(p + 20));
		int16_t version = get_i16_be(p + 24);
		if (version != TRACK_SECTION_VERSION) {
			die("Convert track with track10: section: %d Track: %d in track file %s", version, TRACK_SECTION_VERSION, path);
		}
		// Bytes 26 to 141 of the record are skipped, as are 146 to 149.
		s->face_start = get_i16_be(p + 142);
		s->face_count = get_i16_be(p + 144);
		s->flags = get_u16_be(p + 150);
		// Numbering overwrites this on the ring and on the branches it follows; a section it does
		// not reach keeps the number from the file.
		s->num = get_i16_be(p + 152);
		track_check_faces(path, i, s);
	}
	mem_temp_free(file);
}

// Main ring numbers along next; a branch continues the count and the ring
// carries on from the number of the section the branch left. Every walk
// stops after as many steps as there are sections.
static void track_number_sections(const char *path) {
	track_section_t *first = track_state.sections;
	int32_t n = track_state.section_count;
	int32_t counter = 0;
	bool waiting_place = false;
	track_section_t *s = first;
	for (int32_t steps = 0;; steps++) {
		if (steps >= n) {
			die("Track sections %s: the ring from section 0 does not come back to it", path);
		}
		// If this section gets 5 and has a two-section branch, the branch gets 6 and 7, the
		// counter returns to 5, and the next ring section is numbered 5 as well.
		s->num = (int16_t)counter++;
		// Only ring sections count here; the flag on a branch section does not satisfy the check
		// after the loop.
		waiting_place |= (s->flags & SECTION_OUTLINE_TEST) != 0;
		if (s->junction) {
			// The branch's first section is numbered whatever its own junction says. After it the
			// walk stops at the first section that has a junction, and that one gets no number
			// here.
			track_section_t *b = s->junction;
			b->num = (int16_t)counter++;
			b = b->next;
			for (int32_t branch_steps = 0; !b->junction; branch_steps++) {
				if (branch_steps >= n) {
					die("Track sections %s: the branch from section %d does not end in a junction", path,
						(int)(s - first));
				}
				b->num = (int16_t)counter++;
				b = b->next;
			}
			counter = s->num;
		}
		s = s->next;
		if (s == first) {
			break;
		}
	}
	// The rescue droid waits over, and carries ships back to, such sections.
	if (!waiting_place) {
		die("Track sections %s: no section of the ring has flag 1", path);
	}
	track_state.section_num_total = counter;
}

// Walks along the links must come back: the ring runs both ways (each
// section's next has it as previous), and from every section, branches
// included, both links lead onto the ring. Then every search along next or
// previous links meets each ring section, flag-1 ones among them.
enum {
	// Not visited yet in the current direction.
	TRACK_LINK_UNKNOWN,
	// Part of the walk in progress; meeting it again means the links circle without touching the
	// ring.
	TRACK_LINK_WALKING,
	// On the ring, or known to lead onto it.
	TRACK_LINK_REACHES,
};

static void track_check_links(const char *path) {
	int32_t n = track_state.section_count;
	track_section_t *first = track_state.sections;
	track_section_t *s = first;
	// This loop has no step limit of its own: it ends because track_number_sections has already
	// shown that the next links return to the first section.
	do {
		if (s->next->prev != s) {
			die("Track sections %s: section %d is not the previous section of the next one, %d", path,
				(int)(s - first), (int)(s->next - first));
		}
		s = s->next;
	} while (s != first);

	uint8_t *state = (uint8_t *)mem_temp_alloc((uint32_t)n);
	for (int forward = 0; forward < 2; forward++) {
		// Each direction starts afresh, with only the ring sections marked as reaching it.
		memset(state, TRACK_LINK_UNKNOWN, (size_t)n);
		s = first;
		do {
			state[s - first] = TRACK_LINK_REACHES;
			s = s->next;
		} while (s != first);
		for (int32_t i = 0; i < n; i++) {
			track_section_t *w = &first[i];
			// A walk stops at the first section already marked, so a section is entered as new
			// once per direction and long branches are not walked again and again.
			while (state[w - first] == TRACK_LINK_UNKNOWN) {
				state[w - first] = TRACK_LINK_WALKING;
				w = forward ? w->next : w->prev;
			}
			// Earlier walks were all turned to TRACK_LINK_REACHES, so a walking mark found here
			// belongs to this walk's own trail.
			if (state[w - first] == TRACK_LINK_WALKING) {
				die("Track sections %s: section %d does not lead onto the ring along its %s links", path, (int)i,
					forward ? "next" : "previous");
			}
			// Retraces the same steps to mark them as good. For a branch 7, 8 that joins the ring,
			// the walk from 7 settles both, and the one from 8 ends at once.
			for (w = &first[i]; state[w - first] == TRACK_LINK_WALKING; w = forward ? w->next : w->prev) {
				state[w - first] = TRACK_LINK_REACHES;
			}
		}
	}
	mem_temp_free(state);
}

static bool track_is_pad(const track_face_t *face) {
	return (face->flags & (FACE_WEAPON_PAD_A | FACE_WEAPON_PAD_B)) != 0;
}

// The pads among each section's two road faces, counted first so that the
// pickups are one aligned block.
static void track_collect_pads(void) {
	int32_t pads = 0;
	for (int32_t i = 0; i < track_state.section_count; i++) {
		// track_check_faces has made sure that the face after the first road face is road too, so
		// face[1] is the other half.
		track_face_t *face = track_section_first_face(&track_state.sections[i]);
		pads += track_is_pad(&face[0]) + track_is_pad(&face[1]);
	}
	track_state.pickups = (track_pickup_t *)mem_hunk_alloc_aligned((uint32_t)pads * sizeof(track_pickup_t));
	track_state.pickups_len = 0;
	for (int32_t i = 0; i < track_state.section_count; i++) {
		track_face_t *face = track_section_first_face(&track_state.sections[i]);
		for (int f = 0; f < 2; f++) {
			if (track_is_pad(&face[f])) {
				// With cooldown 0 there is no wait: unless FACE_PAD_TAKEN is set, the first
				// track_animate_pads makes the pad active.
				track_state.pickups[track_state.pickups_len++] = track_pickup_t{&face[f], 0};
			}
			if (face[f].flags & FACE_SPEED_PAD) {
				// Painted once at load, since track_animate_pads recolours only the faces listed
				// in pickups.
				track_face_paint(&face[f], rgba(0, 0, 255, 255));
			}
		}
	}
}

void track_load_geometry(const char *folder) {
	char path[TRACK_PATH_BYTES];
	track_path(path, folder, "track.trv");
	vec3_t *vertices = track_read_vertices(path);
	track_path(path, folder, "track.trf");
	track_read_faces(path, vertices);
	mem_temp_free(vertices);
	track_path(path, folder, "track.trs");
	track_read_sections(path);
	// Must come before track_check_links, whose ring loops rely on the ring being closed.
	track_number_sections(path);
	track_check_links(path);
	track_collect_pads();
}

void track_load(const char *folder) {
	track_load_textures(folder);
	track_load_geometry(folder);
}

// Queries -------------------------------------------------------------------

track_face_t *track_section_first_face(track_section_t *section) {
	// For a loaded section this stops at face_start + 1, right after the leading wall. The scan is
	// bounded by the end of the track's faces, not by the section's own count.
	for (int32_t i = section->face_start; i >= 0 && i < track_state.face_count; i++) {
		if (track_state.faces[i].flags & FACE_TRACK) {
			return &track_state.faces[i];
		}
	}
	die("Track section %d has no road face", section->num);
}

// A scale of 0 drops an axis: (1, 0, 1) compares centres without regard to height.
static float track_weighted_distance(vec3_t pos, vec3_t scale, const track_section_t *s) {
	return vec3_len(vec3_mul(vec3_sub(pos, s->center), scale));
}

track_section_t *track_find_section(vec3_t pos, vec3_t scale, track_section_t *section, float *distance) {
	// The window runs from three sections back to two ahead: for 10 on a plain ring it is 7 to 12.
	// Something that moved further than that since its last query is matched to the nearest
	// section inside the window.
	track_section_t *s = section->prev->prev->prev;
	track_section_t *best = s;
	// If no distance is below this, the first section of the window is returned.
	float best_distance = 1e9f;
	track_section_t *branch = NULL;
	for (int i = 0; i < 6; i++) {
		if (s->junction) {
			// When several sections of the window have a junction, the last one decides which
			// branch is searched.
			branch = s->junction;
		}
		float d = track_weighted_distance(pos, scale, s);
		if (d < best_distance) {
			best_distance = d;
			best = s;
		}
		s = s->next;
	}
	if (branch) {
		s = branch;
		// A branch entered at its start is followed along next; otherwise it is walked backwards
		// from the section the junction names.
		bool forward = (branch->flags & SECTION_JUNCTION_START) != 0;
		for (int i = 0; i < 6; i++) {
			float d = track_weighted_distance(pos, scale, s);
			if (d < best_distance) {
				best_distance = d;
				best = s;
			}
			s = forward ? s->next : s->prev;
		}
	}
	if (distance) {
		*distance = best_distance;
	}
	return best;
}

// Drawing and pads ----------------------------------------------------------

void track_draw(camera_t *camera) {
	vec3_t forward;
	camera_heading(&forward, camera);
	// Vertices and section centres are used as world positions, so the track needs no transform of
	// its own.
	mat4_t identity = mat4_identity();
	render_model_matrix(&identity);
	render_model_push();
	float far_squared = draw_distance * draw_distance;
	for (int32_t i = 0; i < track_state.section_count; i++) {
		const track_section_t *s = &track_state.sections[i];
		vec3_t d = vec3_sub(camera->position, s->center);
		// d runs from the section to the camera, so a positive product with forward means the
		// centre lies behind. Up to 2048 is allowed, because faces of a section with its centre
		// behind can still reach into view. Distances are compared squared, which saves the root.
		if (vec3_dot(d, forward) < 2048 && far_squared > vec3_dot(d, d)) {
			for (int32_t f = 0; f < s->face_count; f++) {
				const track_face_t *face = &track_state.faces[s->face_start + f];
				uint16_t texture = texture_list_get(track_state.textures, face->texture);
				render_add_triangles(face->tris[0], texture);
				render_add_triangles(face->tris[1], texture);
			}
		}
	}
	render_model_pop();
}

// A taken pad keeps the white that track_take_pad gave it through its whole cooldown, because
// colours are written only in the active branch.
void track_animate_pads(void) {
	float t = (float)(system_cycle_time() * 1.5);
	for (int32_t i = 0; i < track_state.pickups_len; i++) {
		track_pickup_t *pickup = &track_state.pickups[i];
		track_face_t *face = pickup->face;
		// The flag is a message from track_take_pad: it is cleared here and becomes a cooldown of
		// 1.0, which starts to run down on the next call.
		if (face->flags & FACE_PAD_TAKEN) {
			face->flags &= (uint8_t)~FACE_PAD_TAKEN;
			pickup->cooldown = 1.0f;
		} else if (pickup->cooldown > 0) {
			pickup->cooldown -= (float)system_tick();
		} else {
			face->flags |= FACE_PAD_ACTIVE;
			// The index shifts each pad's wave by one radian against its neighbour in the list.
			// Every channel stays within 127 x -1 + 128 = 1 and 127 x 1 + 128 = 255, so the byte
			// casts cannot wrap.
			float phase = (float)i + t;
			track_face_paint(face, rgba((uint8_t)(int)(127 * sinf(phase) + 128), (uint8_t)(int)(127 * cosf(phase) + 128),
				(uint8_t)(int)(127 * sinf(-t - (float)i) + 128), 255));
		}
	}
}

// Only the first caller gets an active pad: clearing FACE_PAD_ACTIVE makes the next attempt fail
// until track_animate_pads sets it again.
bool track_take_pad(track_face_t *face) {
	if (!(face->flags & FACE_PAD_ACTIVE)) {
		return false;
	}
	track_face_paint(face, rgba(255, 255, 255, 255));
	face->flags = (uint8_t)((face->flags & ~FACE_PAD_ACTIVE) | FACE_PAD_TAKEN);
	return true;
}
