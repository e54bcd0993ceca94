// The window classes on the screen: one SDL2 window with an OpenGL 2
// context per open window object, its gadgets drawn and worked through
// Dear ImGui.

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <string.h>

#include "platform.h"
#include "port/common/reaction_view.h"

#define RA_VIEW_WAIT_MS 30
#define RA_VIEW_POLL_MS 5
#define RA_VIEW_SIZING_FRAMES 6
#define RA_VIEW_LABEL_GAP 10.0f
#define RA_VIEW_FRAME_PAD 8.0f
#define RA_VIEW_CHOOSER_WIDTH 210.0f
#define RA_VIEW_BUTTON_WIDTH 150.0f
#define RA_VIEW_TEXT_WIDTH 190.0f

typedef struct {
	SDL_Window *window;
	SDL_GLContext gl;
	ImGuiContext *imgui;
	int width, height;
	int restore_asked;
	int termination_passed; // a termination request went to the window as its close
	uint32_t letters_down; // letters whose press worked a shortcut, until released
	char old_clickthrough[16];
	int had_clickthrough;
} ra_view_t;

// The one window on the screen.
static ra_object_t *ra_view_window = NULL;

static const ImVec4 ra_view_accent = ImVec4(1.0f, 0.62f, 0.18f, 1.0f);

int ra_view_screen_available(void) {
	if (!SDL_WasInit(SDL_INIT_VIDEO)) {
		return 0;
	}
	const char *driver = SDL_GetCurrentVideoDriver();
	if (!driver || strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0) {
		return 0;
	}
	return SDL_GetNumVideoDisplays() > 0;
}

static void ra_view_style(void) {
	ImGui::StyleColorsDark();
	ImGuiStyle &s = ImGui::GetStyle();
	s.WindowRounding = 0.0f;
	s.FrameRounding = 3.0f;
	s.GrabRounding = 3.0f;
	s.FramePadding = ImVec2(8.0f, 4.0f);
	s.ItemSpacing = ImVec2(8.0f, 6.0f);
	s.WindowPadding = ImVec2(10.0f, 10.0f);
	// The window is sized to its content: nothing may shrink it.
	s.DisplaySafeAreaPadding = ImVec2(0.0f, 0.0f);
	ImVec4 *c = s.Colors;
	c[ImGuiCol_WindowBg] = ImVec4(0.06f, 0.05f, 0.11f, 1.0f);
	c[ImGuiCol_FrameBg] = ImVec4(0.16f, 0.12f, 0.26f, 1.0f);
	c[ImGuiCol_FrameBgHovered] = ImVec4(0.28f, 0.18f, 0.42f, 1.0f);
	c[ImGuiCol_FrameBgActive] = ImVec4(0.36f, 0.22f, 0.50f, 1.0f);
	c[ImGuiCol_Button] = ImVec4(0.55f, 0.22f, 0.08f, 1.0f);
	c[ImGuiCol_ButtonHovered] = ImVec4(0.80f, 0.38f, 0.10f, 1.0f);
	c[ImGuiCol_ButtonActive] = ImVec4(0.95f, 0.55f, 0.15f, 1.0f);
	c[ImGuiCol_CheckMark] = ImVec4(0.35f, 0.90f, 1.0f, 1.0f);
	c[ImGuiCol_Header] = ImVec4(0.55f, 0.22f, 0.08f, 1.0f);
	c[ImGuiCol_HeaderHovered] = ImVec4(0.80f, 0.38f, 0.10f, 1.0f);
	c[ImGuiCol_HeaderActive] = ImVec4(0.95f, 0.55f, 0.15f, 1.0f);
	c[ImGuiCol_PopupBg] = ImVec4(0.09f, 0.07f, 0.16f, 0.98f);
	c[ImGuiCol_Border] = ImVec4(0.45f, 0.30f, 0.60f, 0.8f);
}

static void ra_view_textures(ra_object_t *o, int create) {
	if (!o) {
		return;
	}
	if (o->cls == RA_BITMAP && o->pixels) {
		if (create && !o->texture) {
			GLuint t = 0;
			glGenTextures(1, &t);
			glBindTexture(GL_TEXTURE_2D, t);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
			glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)o->width, (GLsizei)o->height, 0, GL_RGBA,
				GL_UNSIGNED_BYTE, o->pixels);
			o->texture = t;
		} else if (!create && o->texture) {
			GLuint t = o->texture;
			glDeleteTextures(1, &t);
			o->texture = 0;
		}
	}
	for (uint32_t i = 0; i < o->child_count; i++) {
		ra_view_textures(o->children[i], create);
	}
}

// Underlines the letter that an underscore marks in `text`, drawn without
// the underscore from `at`.
static void ra_view_underline(const char *text, ImVec2 at, int disabled) {
	const char *u = strchr(text, '_');
	if (!u || !u[1]) {
		return;
	}
	char prefix[RA_TEXT_BYTES];
	size_t n = (size_t)(u - text);
	memcpy(prefix, text, n);
	prefix[n] = '\0';
	char letter[2] = {u[1], '\0'};
	float x = at.x + ImGui::CalcTextSize(prefix).x;
	float y = at.y + ImGui::GetFontSize();
	ImU32 colour = ImGui::GetColorU32(disabled ? ImGuiCol_TextDisabled : ImGuiCol_Text);
	ImGui::GetWindowDrawList()->AddLine(ImVec2(x, y), ImVec2(x + ImGui::CalcTextSize(letter).x, y), colour, 1.0f);
}

static void ra_view_keep_box(ra_object_t *o) {
	ImVec2 min = ImGui::GetItemRectMin();
	ImVec2 max = ImGui::GetItemRectMax();
	o->box[0] = (int32_t)min.x;
	o->box[1] = (int32_t)min.y;
	o->box[2] = (int32_t)(max.x - min.x);
	o->box[3] = (int32_t)(max.y - min.y);
}

static float ra_view_text_width(const char *text) {
	char plain[RA_TEXT_BYTES];
	ra_text_plain(text, plain, sizeof(plain));
	return ImGui::CalcTextSize(plain).x;
}

static void ra_view_draw(ra_object_t *w, ra_object_t *o);

static void ra_view_draw_layout(ra_object_t *w, ra_object_t *o) {
	char plain[RA_TEXT_BYTES];
	int framed = o->text[0] != '\0';
	ImVec2 frame_at = ImGui::GetCursorScreenPos();
	if (framed) {
		ImGui::Dummy(ImVec2(0.0f, RA_VIEW_FRAME_PAD));
		ImGui::Indent(RA_VIEW_FRAME_PAD);
	}
	ImGui::BeginGroup();
	float label_width = 0.0f;
	for (uint32_t i = 0; i < o->child_count; i++) {
		if (o->labels[i]) {
			float lw = ra_view_text_width(o->labels[i]->text);
			label_width = lw > label_width ? lw : label_width;
		}
	}
	for (uint32_t i = 0; i < o->child_count; i++) {
		if (o->orientation == RA_HORIZONTAL && i > 0) {
			ImGui::SameLine(0.0f, 12.0f);
		}
		ra_object_t *label = o->labels[i];
		if (label) {
			ImGui::AlignTextToFramePadding();
			ra_text_plain(label->text, plain, sizeof(plain));
			ImGui::PushID(label);
			ImGui::TextUnformatted(plain);
			ImVec2 at = ImGui::GetItemRectMin();
			ra_view_underline(label->text, at, o->children[i]->disabled);
			ImGui::PopID();
			// The gadgets of a column line up after its widest label.
			float pad = o->orientation == RA_VERTICAL ? label_width - ImGui::CalcTextSize(plain).x : 0.0f;
			ImGui::SameLine(0.0f, 0.0f);
			ImGui::Dummy(ImVec2(pad + RA_VIEW_LABEL_GAP, 1.0f));
			ImGui::SameLine(0.0f, 0.0f);
		}
		ra_view_draw(w, o->children[i]);
	}
	ImGui::EndGroup();
	if (framed) {
		ImGui::Unindent(RA_VIEW_FRAME_PAD);
		ImVec2 max = ImGui::GetItemRectMax();
		ImDrawList *dl = ImGui::GetWindowDrawList();
		ra_text_plain(o->text, plain, sizeof(plain));
		ImVec2 title = ImGui::CalcTextSize(plain);
		float top = frame_at.y + RA_VIEW_FRAME_PAD * 0.5f;
		ImVec2 right_bottom(ImGui::GetWindowPos().x + ImGui::GetWindowSize().x - ImGui::GetStyle().WindowPadding.x,
			max.y + RA_VIEW_FRAME_PAD);
		if (right_bottom.x < max.x + RA_VIEW_FRAME_PAD) {
			right_bottom.x = max.x + RA_VIEW_FRAME_PAD;
		}
		dl->AddRect(ImVec2(frame_at.x, top), right_bottom, ImGui::GetColorU32(ImGuiCol_Border), 4.0f);
		ImVec2 title_at(frame_at.x + 12.0f, top - title.y * 0.5f);
		dl->AddRectFilled(ImVec2(title_at.x - 4.0f, title_at.y), ImVec2(title_at.x + title.x + 4.0f, title_at.y + title.y),
			ImGui::GetColorU32(ImGuiCol_WindowBg));
		dl->AddText(title_at, ImGui::GetColorU32(ra_view_accent), plain);
		ImGui::Dummy(ImVec2(0.0f, RA_VIEW_FRAME_PAD));
	}
}

static void ra_view_draw(ra_object_t *w, ra_object_t *o) {
	char plain[RA_TEXT_BYTES];
	ImGui::PushID(o);
	switch (o->cls) {
	case RA_LAYOUT:
		ra_view_draw_layout(w, o);
		break;
	case RA_BUTTON:
		ra_text_plain(o->text, plain, sizeof(plain));
		if (o->read_only) {
			// A framed text that does not press.
			ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_FrameBg];
			ImGui::PushStyleColor(ImGuiCol_Button, bg);
			ImGui::PushStyleColor(ImGuiCol_ButtonHovered, bg);
			ImGui::PushStyleColor(ImGuiCol_ButtonActive, bg);
			float width = ImGui::CalcTextSize(plain).x + 24.0f;
			ImGui::Button(plain, ImVec2(width > RA_VIEW_TEXT_WIDTH ? width : RA_VIEW_TEXT_WIDTH, 0.0f));
			ImGui::PopStyleColor(3);
			ra_view_keep_box(o);
		} else {
			ImGui::BeginDisabled(o->disabled != 0);
			if (ImGui::Button(plain, ImVec2(RA_VIEW_BUTTON_WIDTH, 0.0f))) {
				ra_window_gadget_up(w, o, 0);
			}
			ImGui::EndDisabled();
			ra_view_keep_box(o);
			ImVec2 min = ImGui::GetItemRectMin();
			float tw = ImGui::CalcTextSize(plain).x;
			ra_view_underline(o->text,
				ImVec2(min.x + (RA_VIEW_BUTTON_WIDTH - tw) * 0.5f, min.y + ImGui::GetStyle().FramePadding.y), o->disabled);
		}
		break;
	case RA_CHOOSER: {
		const char *items[RA_CHOICES_MAX];
		for (uint16_t i = 0; i < o->choice_count; i++) {
			items[i] = o->choices[i];
		}
		int current = o->selected;
		ImGui::BeginDisabled(o->disabled != 0);
		ImGui::SetNextItemWidth(RA_VIEW_CHOOSER_WIDTH);
		// A choice made counts even when it is the one already shown.
		if (ImGui::Combo("##choices", &current, items, o->choice_count, RA_CHOICES_MAX)) {
			ra_window_gadget_up(w, o, (uint16_t)current);
		}
		ImGui::EndDisabled();
		ra_view_keep_box(o);
		break;
	}
	case RA_CHECKBOX: {
		ra_text_plain(o->text, plain, sizeof(plain));
		bool on = o->checked != 0;
		ImGui::BeginDisabled(o->disabled != 0);
		if (ImGui::Checkbox(plain, &on)) {
			ra_window_gadget_up(w, o, on ? 1 : 0);
		}
		ImGui::EndDisabled();
		ra_view_keep_box(o);
		if (o->help[0] && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
			ImGui::SetTooltip("%s", o->help);
		}
		ImVec2 min = ImGui::GetItemRectMin();
		const ImGuiStyle &s = ImGui::GetStyle();
		ra_view_underline(o->text,
			ImVec2(min.x + ImGui::GetFrameHeight() + s.ItemInnerSpacing.x, min.y + s.FramePadding.y), o->disabled);
		break;
	}
	case RA_LABEL:
		ra_text_plain(o->text, plain, sizeof(plain));
		ImGui::TextUnformatted(plain);
		ra_view_keep_box(o);
		ra_view_underline(o->text, ImGui::GetItemRectMin(), 0);
		break;
	case RA_BITMAP:
		if (o->texture) {
			ImGui::Image((ImTextureID)(intptr_t)o->texture, ImVec2((float)o->width, (float)o->height));
		} else {
			// Without its picture it still takes its place in the line, so
			// what follows it on the same line does not climb onto the line
			// before.
			ImGui::Dummy(ImVec2(0.0f, 0.0f));
		}
		ra_view_keep_box(o);
		break;
	case RA_WINDOW:
		break;
	}
	ImGui::PopID();
}

// One frame of the window; returns the size its content asks for.
static ImVec2 ra_view_frame(ra_object_t *w) {
	ra_view_t *v = (ra_view_t *)w->view;
	ImGui::SetCurrentContext(v->imgui);
	SDL_GL_MakeCurrent(v->window, v->gl);
	ImGui_ImplOpenGL2_NewFrame();
	ImGui_ImplSDL2_NewFrame();
	ImGui::NewFrame();
	ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
	ImGui::Begin("##launcher", NULL,
		ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
			ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
	if (w->root) {
		ra_view_draw(w, w->root);
	}
	// What the content asks for, not clipped to the window's present size.
	ImGuiWindow *iw = ImGui::GetCurrentWindow();
	ImVec2 size(iw->ContentSizeIdeal.x + iw->WindowPadding.x * 2.0f, iw->ContentSizeIdeal.y + iw->WindowPadding.y * 2.0f);
	ImGui::End();
	ImGui::Render();
	ImGuiIO &io = ImGui::GetIO();
	glViewport(0, 0, (int)io.DisplaySize.x, (int)io.DisplaySize.y);
	glClearColor(0.06f, 0.05f, 0.11f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
	SDL_GL_SwapWindow(v->window);
	return size;
}

static void ra_view_fit(ra_view_t *v, ImVec2 size) {
	int width = (int)(size.x + 0.5f), height = (int)(size.y + 0.5f);
	if (width > 0 && height > 0 && (width != v->width || height != v->height)) {
		v->width = width;
		v->height = height;
		SDL_SetWindowSize(v->window, width, height);
		SDL_SetWindowPosition(v->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
	}
}

int ra_view_open(ra_object_t *w) {
	if (w->view) {
		// Back from its icon.
		ra_view_t *v = (ra_view_t *)w->view;
		SDL_RestoreWindow(v->window);
		SDL_RaiseWindow(v->window);
		v->restore_asked = 0;
		return 1;
	}
	if (ra_view_window || !ra_view_screen_available()) {
		return 0;
	}
	ra_view_t *v = new ra_view_t();
	const char *old = SDL_GetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
	v->had_clickthrough = old != NULL;
	snprintf(v->old_clickthrough, sizeof(v->old_clickthrough), "%s", old ? old : "");
	// Large while hidden, so the content is measured unclipped.
	v->width = 1600;
	v->height = 1200;
	v->window = SDL_CreateWindow(w->text, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, v->width, v->height,
		SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
	if (!v->window) {
		delete v;
		return 0;
	}
	v->gl = SDL_GL_CreateContext(v->window);
	if (!v->gl) {
		SDL_DestroyWindow(v->window);
		delete v;
		return 0;
	}
	SDL_GL_MakeCurrent(v->window, v->gl);
	SDL_GL_SetSwapInterval(1);
	IMGUI_CHECKVERSION();
	v->imgui = ImGui::CreateContext();
	ImGui::SetCurrentContext(v->imgui);
	ImGuiIO &io = ImGui::GetIO();
	io.IniFilename = NULL;
	io.LogFilename = NULL;
	io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
	ra_view_style();
	ImGui_ImplSDL2_InitForOpenGL(v->window, v->gl);
	ImGui_ImplOpenGL2_Init();
	w->view = v;
	ra_view_window = w;
	ra_view_textures(w->root, 1);

	// Size the window to what it holds before it shows.
	for (int i = 0; i < RA_VIEW_SIZING_FRAMES; i++) {
		ra_view_fit(v, ra_view_frame(w));
	}
	SDL_ShowWindow(v->window);
	SDL_RaiseWindow(v->window);
	// Opens activated: the pointer and keys work it at once.
	SDL_SetWindowInputFocus(v->window);
	return 1;
}

void ra_view_close(ra_object_t *w) {
	ra_view_t *v = (ra_view_t *)w->view;
	if (!v) {
		return;
	}
	ImGui::SetCurrentContext(v->imgui);
	SDL_GL_MakeCurrent(v->window, v->gl);
	ra_view_textures(w->root, 0);
	ImGui_ImplOpenGL2_Shutdown();
	ImGui_ImplSDL2_Shutdown();
	ImGui::DestroyContext(v->imgui);
	SDL_GL_MakeCurrent(v->window, NULL);
	SDL_GL_DeleteContext(v->gl);
	SDL_DestroyWindow(v->window);
	// What the user did in this window stays here, and the hint the GUI
	// back-end set goes back to what it was.
	SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
	if (v->had_clickthrough) {
		SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, v->old_clickthrough);
	} else {
		SDL_ResetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
	}
	delete v;
	w->view = NULL;
	w->open = 0;
	w->iconified = 0;
	ra_view_window = NULL;
}

static void ra_view_event(ra_object_t *w, const SDL_Event *ev) {
	ra_view_t *v = (ra_view_t *)w->view;
	uint32_t id = SDL_GetWindowID(v->window);
	switch (ev->type) {
	case SDL_QUIT:
		// The interrupt signal (SDL turns it into a quit event; termination
		// requests come through platform_termination_requested).
		exec_signal(w->owner, SIGBREAKF_CTRL_C);
		return;
	case SDL_WINDOWEVENT:
		if (ev->window.windowID != id) {
			return;
		}
		if (ev->window.event == SDL_WINDOWEVENT_CLOSE) {
			ra_window_close_request(w);
		} else if (ev->window.event == SDL_WINDOWEVENT_MINIMIZED && w->open) {
			ra_window_iconify_request(w);
		} else if ((ev->window.event == SDL_WINDOWEVENT_RESTORED || ev->window.event == SDL_WINDOWEVENT_SHOWN) &&
			w->iconified && !v->restore_asked) {
			v->restore_asked = 1;
			ra_window_uniconify_request(w);
		}
		break;
	case SDL_KEYDOWN:
		if (!w->open) {
			return;
		}
		if ((ev->key.keysym.mod & KMOD_CTRL) && ev->key.keysym.sym == SDLK_c) {
			exec_signal(w->owner, SIGBREAKF_CTRL_C);
			return;
		}
		if ((ev->key.keysym.mod & KMOD_ALT) && ev->key.keysym.sym >= SDLK_a && ev->key.keysym.sym <= SDLK_z) {
			// One step per press: a letter held down repeats nothing. Kept
			// here rather than taken from SDL's repeat flag, which stays set
			// for a key whose release went to an earlier window.
			uint32_t bit = 1u << (ev->key.keysym.sym - SDLK_a);
			if (!(v->letters_down & bit)) {
				v->letters_down |= bit;
				ra_window_shortcut(w, (char)('a' + (ev->key.keysym.sym - SDLK_a)),
					(ev->key.keysym.mod & KMOD_SHIFT) != 0);
			}
			return;
		}
		break;
	case SDL_KEYUP:
		if (ev->key.keysym.sym >= SDLK_a && ev->key.keysym.sym <= SDLK_z) {
			v->letters_down &= ~(1u << (ev->key.keysym.sym - SDLK_a));
		}
		break;
	default:
		break;
	}
	if (w->open) {
		ImGui::SetCurrentContext(v->imgui);
		ImGui_ImplSDL2_ProcessEvent(ev);
	}
}

void ra_view_pump(void) {
	ra_object_t *w = ra_view_window;
	if (!w || !w->view) {
		SDL_Delay(RA_VIEW_WAIT_MS);
		return;
	}
	// Polled, never waited for: a wait has SDL wake its thread by an event
	// sent to a window, and once the launcher's window is gone such an event
	// still in flight is an X error that ends the program.
	SDL_Event ev;
	int got = SDL_PollEvent(&ev);
	for (int waited = 0; !got && waited < RA_VIEW_WAIT_MS; waited += RA_VIEW_POLL_MS) {
		SDL_Delay(RA_VIEW_POLL_MS);
		got = SDL_PollEvent(&ev);
	}
	while (got && w->view) {
		ra_view_event(w, &ev);
		got = SDL_PollEvent(&ev);
	}
	// The system asks the program to end: the window is closed, as its
	// close gadget does (an interrupt is Ctrl-C, above).
	ra_view_t *v = (ra_view_t *)w->view;
	if (v && platform_termination_requested() && !v->termination_passed) {
		v->termination_passed = 1;
		ra_window_close_request(w);
	}
	if (w->view && w->open) {
		ra_view_fit((ra_view_t *)w->view, ra_view_frame(w));
	}
}
