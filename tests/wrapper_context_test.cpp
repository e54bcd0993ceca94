// The GL wrapper's context table and the order of its platform calls,
// against a recording platform library.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "port/gles/gl4es.h"
#include "wrapper/cfg.h"
#include "wrapper/context.h"

namespace {

std::vector<std::string> calls;
// Only the addresses matter, nothing is stored here. fake_create2 hands them out in order without
// a bounds check, so a single test may create at most 40 contexts; the largest one creates 25.
char contexts[40]; // the fake's contexts: their addresses, named "c<index>"
int contexts_made;
bool fail_creation;
// Keeps the caller's pointer, not a copy, so tests can check that the very same tag list was
// passed on.
const agl_tag_t *last_tags;
// Copies of the layer's counters taken inside the platform swap. They show which steps ran before
// it and which had yet to run.
uint32_t pre_swaps_at_swap;
uint32_t post_swaps_at_swap;

std::string name(void *context) {
	if (!context) {
		return "null";
	}
	// The subtraction is valid only for pointers into contexts, so every non-null context given to
	// the fake must come from that array.
	return "c" + std::to_string((char *)context - contexts);
}

void *fake_create2(uint32_t *errcode, const agl_tag_t *tags) {
	last_tags = tags;
	if (fail_creation) {
		calls.push_back("create none");
		*errcode = AGL_OK; // a platform that reports nothing
		return nullptr;
	}
	void *c = &contexts[contexts_made++];
	calls.push_back("create " + name(c));
	*errcode = AGL_OK;
	return c;
}

void fake_destroy(void *context) {
	calls.push_back("destroy " + name(context));
}

void fake_make_current(void *context) {
	calls.push_back("current " + name(context));
}

void fake_swap(void) {
	calls.push_back("swap");
	pre_swaps_at_swap = gl4es_pre_swaps;
	post_swaps_at_swap = gl4es_post_swaps;
}

void fake_set_params2(const agl_tag_t *tags) {
	last_tags = tags;
	calls.push_back("params");
}

void fake_set_bitmap(void *bitmap) {
	// Reads the bitmap as a null-terminated string, so a test may pass a null bitmap only while
	// the platform library is unset.
	calls.push_back(std::string("bitmap ") + (const char *)bitmap);
}

// Initialised by position, so the order must match the members of ogles2_iface_t.
const ogles2_iface_t fake = {
	fake_create2, fake_destroy, fake_make_current, fake_swap, fake_set_params2, fake_set_bitmap,
};

class WrapperContext : public testing::Test {
protected:
	void SetUp() override {
		// Set again for each test because one of them clears it. The swap counters are not reset,
		// so tests compare them with values read beforehand.
		gl4es_ogles2 = &fake;
		calls.clear();
		contexts_made = 0;
		fail_creation = false;
	}
	void TearDown() override {
		// Leaves no table behind for the next test.
		gl4es_ogles2 = &fake;
		// Needs the platform library set, since without it a destroy leaves the table as it is.
		// The loop ends only because destroying the last entry lowers the count.
		while (agl_context_count > 0) {
			aglDestroyContext_gl4es(agl_context_table[agl_context_count - 1].context);
		}
	}
	void *create() {
		// Starts at a value other than AGL_OK, so the check fails if the wrapper leaves the error
		// unwritten.
		uint32_t error = 99;
		void *c = aglCreateContext2_gl4es(&error, tags);
		EXPECT_EQ(error, (uint32_t)AGL_OK);
		return c;
	}
	const agl_tag_t tags[2] = {{AGL_TAG_DEPTH, 24}, {AGL_TAG_DONE, 0}};
};

// The second call still reaches the platform, but finds the existing entry: the count stays 1 and
// the capacity stays 20.
TEST_F(WrapperContext, SameContextTwiceMakesOneStateAndGrowsOnce) {
	void *a = create();
	aglMakeCurrent_gl4es(a);
	gl4es_state_t *state = gl4es_active_state;
	aglMakeCurrent_gl4es(a);

	ASSERT_NE(state, nullptr);
	EXPECT_TRUE(state->initialised);
	EXPECT_EQ(gl4es_active_state, state);
	EXPECT_EQ(agl_context_capacity, 20);
	EXPECT_EQ(agl_context_count, 1);
	EXPECT_EQ(agl_context_table[0].context, a);
	EXPECT_EQ(agl_context_table[0].state, state);
	EXPECT_EQ(calls, (std::vector<std::string>{"create c0", "current c0", "current c0"}));
}

TEST_F(WrapperContext, DestroyingLeavesHolesAndTheLastOneFreesTheTable) {
	void *a = create();
	void *b = create();
	aglMakeCurrent_gl4es(a);
	gl4es_state_t *state_a = gl4es_active_state;
	aglMakeCurrent_gl4es(b);
	gl4es_state_t *state_b = gl4es_active_state;
	EXPECT_NE(state_a, state_b);
	EXPECT_EQ(agl_context_capacity, 30);
	calls.clear();

	aglDestroyContext_gl4es(a);

	// The context being destroyed is first made current, then released, and only then destroyed on
	// the platform.
	EXPECT_EQ(calls, (std::vector<std::string>{"current c0", "current null", "destroy c0"}));
	// The count is one past the last used entry, not the number of live contexts: b sits in entry
	// 1, so it stays 2 with entry 0 empty.
	EXPECT_EQ(agl_context_count, 2);
	EXPECT_EQ(agl_context_capacity, 30);
	EXPECT_EQ(agl_context_table[0].context, nullptr);
	EXPECT_EQ(agl_context_table[0].state, nullptr);
	EXPECT_EQ(agl_context_table[1].context, b);
	// Reads the state after its context is gone, so the state's memory must outlive the table
	// entry.
	EXPECT_FALSE(state_a->in_use);
	EXPECT_EQ(gl4es_active_state, state_b);

	// A new context goes after the used entries, not into the hole.
	void *c = create();
	aglMakeCurrent_gl4es(c);
	EXPECT_EQ(agl_context_count, 3);
	EXPECT_EQ(agl_context_capacity, 40);
	EXPECT_EQ(agl_context_table[2].context, c);

	aglDestroyContext_gl4es(c);
	EXPECT_EQ(agl_context_count, 2);
	// Entry 0 is already a hole, so removing b leaves no live context and the whole table is
	// released.
	aglDestroyContext_gl4es(b);

	EXPECT_EQ(agl_context_table, nullptr);
	EXPECT_EQ(agl_context_capacity, 0);
	EXPECT_EQ(agl_context_count, 0);
	EXPECT_EQ(gl4es_active_state, nullptr);
}

TEST_F(WrapperContext, TableGrowsByTenAtEveryNewContext) {
	const int n = 25;
	for (int i = 0; i < n; i++) {
		aglMakeCurrent_gl4es(create());
		// Capacity begins at 10 and gains 10 per new context: 20 after the first, 260 after the
		// 25th.
		EXPECT_EQ(agl_context_capacity, 10 + 10 * (i + 1));
		EXPECT_EQ(agl_context_count, i + 1);
		// Growth must leave the entries past the count null, not just allocate them.
		for (int j = agl_context_count; j < agl_context_capacity; j++) {
			ASSERT_EQ(agl_context_table[j].context, nullptr);
			ASSERT_EQ(agl_context_table[j].state, nullptr);
		}
	}
}

// Creation alone adds no table entry; only making a context current does. The platform still sees
// the full current, release, destroy sequence.
TEST_F(WrapperContext, NeverCurrentContextIsOnlyDestroyedOnThePlatform) {
	void *a = create();
	aglDestroyContext_gl4es(a);

	EXPECT_EQ(calls, (std::vector<std::string>{"create c0", "current c0", "current null", "destroy c0"}));
	EXPECT_EQ(agl_context_table, nullptr);
}

TEST_F(WrapperContext, DestroyingNullOnlyCallsThePlatform) {
	aglDestroyContext_gl4es(nullptr);
	EXPECT_EQ(calls, (std::vector<std::string>{"destroy null"}));
}

// The platform loses its current context, while the layer keeps the last state active and its
// table entry in place.
TEST_F(WrapperContext, NullMakeCurrentKeepsTheActiveState) {
	aglMakeCurrent_gl4es(create());
	gl4es_state_t *state = gl4es_active_state;
	calls.clear();

	aglMakeCurrent_gl4es(nullptr);

	EXPECT_EQ(calls, (std::vector<std::string>{"current null"}));
	EXPECT_EQ(gl4es_active_state, state);
	EXPECT_EQ(agl_context_count, 1);
}

TEST_F(WrapperContext, SwapRunsTheLayerStepsAroundThePlatformSwap) {
	uint32_t pre = gl4es_pre_swaps;
	uint32_t post = gl4es_post_swaps;

	aglSwapBuffers_gl4es();

	EXPECT_EQ(calls, (std::vector<std::string>{"swap"}));
	// The pre-swap step must already have run when the platform swaps, and the post-swap step must
	// not have.
	EXPECT_EQ(pre_swaps_at_swap, pre + 1);
	EXPECT_EQ(post_swaps_at_swap, post);
	EXPECT_EQ(gl4es_post_swaps, post + 1);
}

TEST_F(WrapperContext, BothCreationsForwardToTheTagListCall) {
	uint32_t error = 99;
	EXPECT_NE(aglCreateContext_gl4es(&error, tags), nullptr);
	EXPECT_EQ(last_tags, tags);
	EXPECT_EQ(error, (uint32_t)AGL_OK);
	// Cleared so that the second check can't pass on the pointer left by the first call.
	last_tags = nullptr;
	EXPECT_NE(aglCreateContext2_gl4es(&error, tags), nullptr);
	EXPECT_EQ(last_tags, tags);
	EXPECT_EQ(calls, (std::vector<std::string>{"create c0", "create c1"}));
}

TEST_F(WrapperContext, ParamsAndBitmapForward) {
	aglSetParams2_gl4es(tags);
	EXPECT_EQ(last_tags, tags);
	char bitmap[] = "b";
	aglSetBitmap_gl4es(bitmap);
	EXPECT_EQ(calls, (std::vector<std::string>{"params", "bitmap b"}));
}

TEST_F(WrapperContext, FailedCreationReportsAnError) {
	fail_creation = true;
	// The fake returns null yet writes AGL_OK, so the wrapper has to turn the null result into an
	// error itself.
	uint32_t error = AGL_OK;
	EXPECT_EQ(aglCreateContext2_gl4es(&error, tags), nullptr);
	EXPECT_NE(error, (uint32_t)AGL_OK);
}

TEST_F(WrapperContext, WithoutThePlatformLibrary) {
	gl4es_ogles2 = nullptr;
	uint32_t error = AGL_OK;
	EXPECT_EQ(aglCreateContext2_gl4es(&error, tags), nullptr);
	EXPECT_EQ(error, (uint32_t)AGL_ERROR_NO_INTERFACE);
	error = AGL_OK;
	EXPECT_EQ(aglCreateContext_gl4es(&error, tags), nullptr);
	EXPECT_EQ(error, (uint32_t)AGL_ERROR_NO_INTERFACE);
	// A null error pointer must be accepted on this path.
	EXPECT_EQ(aglCreateContext2_gl4es(nullptr, tags), nullptr);

	uint32_t pre = gl4es_pre_swaps;
	uint32_t post = gl4es_post_swaps;
	aglSwapBuffers_gl4es();
	EXPECT_EQ(gl4es_pre_swaps, pre + 1);
	EXPECT_EQ(gl4es_post_swaps, post + 1);

	// The layer still follows the caller's context.
	aglMakeCurrent_gl4es(&contexts[5]);
	EXPECT_EQ(agl_context_count, 1);
	aglDestroyContext_gl4es(&contexts[5]);
	// The entry survives because destroy does nothing to the table without the platform library.
	// TearDown restores the fake and then removes it.
	EXPECT_EQ(agl_context_count, 1);
	aglSetParams2_gl4es(tags);
	aglSetBitmap_gl4es(nullptr);
	EXPECT_TRUE(calls.empty());
}

TEST_F(WrapperContext, LayerLookupHandsOutTheContextFunctions) {
	struct proc_case_t {
		const char *name;
		void *function;
	};
	const proc_case_t cases[] = {
		{"aglCreateContext", (void *)aglCreateContext_gl4es},
		{"aglCreateContext2", (void *)aglCreateContext2_gl4es},
		{"aglDestroyContext", (void *)aglDestroyContext_gl4es},
		{"aglMakeCurrent", (void *)aglMakeCurrent_gl4es},
		{"aglSwapBuffers", (void *)aglSwapBuffers_gl4es},
		{"aglSetParams2", (void *)aglSetParams2_gl4es},
		{"aglSetBitmap", (void *)aglSetBitmap_gl4es},
		{"aglcreatecontext2", nullptr},
		{"aglCreateContext3", nullptr},
		{"glClear", nullptr},
		{"", nullptr},
	};
	// Names must match exactly, including case, and an unknown name gives null.
	for (const proc_case_t &c : cases) {
		EXPECT_EQ(gl4es_get_proc_address(c.name), c.function) << c.name;
	}
}

TEST_F(WrapperContext, TracesWhileDebugIsOn) {
	wrapper_trace = 1;
	testing::internal::CaptureStdout();
	void *a = create();
	aglMakeCurrent_gl4es(a);
	aglSwapBuffers_gl4es();
	aglDestroyContext_gl4es(a);
	fail_creation = true;
	uint32_t error;
	aglCreateContext_gl4es(&error, tags);
	std::string out = testing::internal::GetCapturedStdout();
	// Switched off before the comparison, so later tests run without tracing whether or not the
	// text matches.
	wrapper_trace = 0;

	EXPECT_EQ(out,
		"Enter on aglCreateContext2_gl4es\n"
		"Enter on aglMakeCurrent_gl4es\n"
		"LIBGL: agl_context_find ended..\n"
		"Enter on aglSwapBuffers_gl4es\n"
		"Enter on aglDestroyContext_gl4es\n"
		"LIBGL: agl_context_remove ended..\n"
		"Enter on aglCreateContext_gl4es\n"
		"NO agl Context Created\n");
}

} // namespace
