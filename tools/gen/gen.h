#ifndef GEN_H
#define GEN_H

// The data generator's areas, one source file each under tools/gen/; the
// generator's main (tools/mkdata.cpp) calls them in turn. Each writes its
// files under the program directory `root` (ending in '/').

#include <string>

#include "writers/writers.h"

#define GEN_HD_DIR "korvane/tazmornGFX/"

// Writes bytes to root + name, creating the folders on the way.
void gen_put(const std::string &root, const std::string &name, const bytes_t &b);

// Weapons, effects, particles and the rescue droid (weapons.cpp).
void gen_weapons(const std::string &root);

// Ship models, collision models, shadows and their HD pictures.
void gen_ships(const std::string &root);
// Ship n's model (team n / 2) as allsh.prm holds it, and its livery: 64 x 64
// TIM colour words, the archive's entry n (entries 8 and 9 are the engine
// glow and the cockpit glass), or its HD replacement.
prm_write_object_t gen_ship_model(int ship);
std::vector<uint16_t> gen_ship_livery(int ship, bool hd);

// Every circuit folder of both circuit sets: track files, tile library,
// scenery and sky (circuits.cpp).
void gen_circuits(const std::string &root);
// A short circuit of few and wide bends in place of one circuit folder's
// (`folder` as "korvane/track04/"), in that folder's look, about `sections`
// long: for runs that need a race flown to its end in a few minutes by a
// pilot that only watches the screen.
void gen_circuit_short(const std::string &root, const std::string &folder, int sections);

// The aurora of the circuit folders whose sky holds one (scene.cpp): its 80
// curtain quads appended to the sky object with the given texture of the
// sky's archive, and that texture.
bool gen_scene_has_aurora(const std::string &folder);
void gen_scene_aurora(prm_write_object_t &sky, uint16_t texture);
bytes_t gen_scene_aurora_texture(void);

// The fonts and UI icons, the main menu's pictures, circuit previews and
// models, and the pilots' portraits (menus.cpp). Reads the circuits' track
// files, so it runs after gen_circuits.
void gen_menus(const std::string &root);
// The HUD's speedometer dial, reticles and weapon icons (hud.cpp).
void gen_hud(const std::string &root);

// Every music track of both track tables and the intro track.
void gen_music(const std::string &root);
// The edition-logo splash and the two title pictures (title.cpp).
void gen_title(const std::string &root);

// The WAV engine's effects, in both folders (the echo folder's with an echo).
void gen_wav(const std::string &root);
// The launcher window's banner and logo pictures.
void gen_launcher(const std::string &root);
// The three intro movies, drawn here and encoded by ffmpeg; they use the
// circuits' track files and the intro music, so they come after both.
void gen_intro(const std::string &root);

#endif
