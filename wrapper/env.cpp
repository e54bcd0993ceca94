/*
 * Applies the LIBGL_ settings in two steps switched by env_armed: the first initialyzeENV_gl4es
 * call loads and traces them, the second loads them again and sends each to its file, its
 * environment variable and the layer's live setting. shutdownENV_gl4es removes the variables but
 * keeps the files.
 */
#include "wrapper/env.h"

#include <stdint.h>
#include <stdlib.h>

#include "port/gles/gl4es.h"
#include "utils.h"
#include "wrapper/cfg.h"

static int32_t env_armed;

static void env_store_live(const cfg_libgl_t *setting, const char *value) {
	int *live = gl4es_setting_find(setting->name);
	if (!live) {
		die("The GL translation layer has no setting %s", setting->name);
	}
	// The live LIBGL_FB setting becomes 1 whatever the member holds; member 1 differs only by also
	// switching fbo on.
	if (setting->kind == CFG_ENV_FB) {
		*live = 1;
		if (*setting->member == 1) {
			gl4es_settings.fbo = 1;
		}
	} else {
		// The number the layer itself reads from the variable.
		*live = atoi(value);
	}
}

void initialyzeENV_gl4es(void) {
	load_cfg_egl();
	// Tracing is only switched on here, so a later load with egldebug 0 does not stop it.
	if (options.egldebug == 1) {
		wrapper_trace = 1;
	}
	if (!env_armed) {
		env_armed = 1;
		wrapper_trace_print("-------- enter on initialyzeENV_gl4es --------");
		wrapper_trace_print("options.egldebug == %d", (int)options.egldebug);
		for (const cfg_libgl_t &setting : cfg_libgl) {
			wrapper_trace_print("options.%s == %d", setting.name, (int)*setting.member);
		}
		return;
	}

	gl4es_startup_flag = 0;
	for (const cfg_libgl_t &setting : cfg_libgl) {
		const char *value = cfg_env_value(&setting);
		if (!value) {
			continue;
		}
		cfg_write_setting_file(&setting, value);
		// The layer's own LIBGL_FB numbers run one below the file's.
		const char *variable = value;
		// Member 1 puts "3" in the file and "2" in the variable; other values give "2" and "1".
		if (setting.kind == CFG_ENV_FB) {
			variable = *setting.member == 1 ? "2" : "1";
		}
		cfg_setenv(setting.name, variable);
		env_store_live(&setting, value);
	}
	env_armed = 0;
	wrapper_trace_print("-------- initialyzeENV_gl4es is initialyzed now!! --------");
}

void shutdownENV_gl4es(void) {
	gl4es_startup_flag = 0;
	wrapper_trace_print("-------- enter on shutdownENV_gl4es --------");
	load_cfg_egl();
	for (const cfg_libgl_t &setting : cfg_libgl) {
		const char *value = cfg_env_value(&setting);
		if (value) {
			cfg_write_setting_file(&setting, value);
			cfg_unsetenv(setting.name);
		}
	}
}
