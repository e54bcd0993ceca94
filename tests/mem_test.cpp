/*
 * Tests an allocator that serves two kinds of memory from one block: bump memory grows up from the
 * bottom and is released back to a mark, temp memory grows down from the top and is freed object
 * by object. The two share the space between them, so many tests fill one side to reach the limit
 * of the other. The fixture records the bump end before each test and restores it afterwards, but
 * temp objects are the test's own to free. Misuse and exhaustion end the process with exit code 1
 * and a message, which the tests match.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "mem.h"

// The hunk is one static block for the whole test program: every test takes
// a mark first and leaves bump and temp memory as it found them.
class Mem : public testing::Test {
protected:
	void *mark = nullptr;
	// Bump memory may already be in use when a test starts, so lengths are compared with this
	// value and not with 0.
	uint32_t hunk_len_before = 0;

	void SetUp() override {
		// Leftover temp objects would shift the lengths and addresses the tests expect, so the
		// body does not run if there are any.
		ASSERT_EQ(mem_temp_objects(), 0u);
		ASSERT_EQ(mem_temp_len(), 0u);
		mark = mem_hunk_mark();
		hunk_len_before = mem_hunk_len();
	}
	void TearDown() override {
		// This gives back bump memory only; the temp checks below it catch a test that forgot to
		// free an object.
		mem_hunk_release(mark);
		EXPECT_EQ(mem_hunk_len(), hunk_len_before);
		EXPECT_EQ(mem_temp_objects(), 0u);
		EXPECT_EQ(mem_temp_len(), 0u);
	}

	static uint32_t space_left() {
		// The gap between the bump end and the lowest occupied temp byte.
		return MEM_HUNK_BYTES - mem_hunk_len() - mem_temp_len();
	}
};

TEST_F(Mem, TempAllocationOfOneByteTakesEight) {
	void *p = mem_temp_alloc(1);
	EXPECT_EQ(mem_temp_len(), 8u);
	mem_temp_free(p);
	EXPECT_EQ(mem_temp_len(), 0u);
}

TEST_F(Mem, TempSizesAreRaisedToMultiplesOfEight) {
	struct {
		uint32_t size;
		uint32_t taken;
	} const cases[] = {{1, 8}, {7, 8}, {8, 8}, {9, 16}, {15, 16}, {16, 16}, {1001, 1008}};
	for (const auto &c : cases) {
		uint8_t *p = (uint8_t *)mem_temp_alloc(c.size);
		EXPECT_EQ(mem_temp_len(), c.taken) << "size " << c.size;
		// The next object starts right below the raised size.
		uint8_t *q = (uint8_t *)mem_temp_alloc(8);
		EXPECT_EQ(p - q, 8) << "size " << c.size;
		EXPECT_EQ(mem_temp_len(), c.taken + 8) << "size " << c.size;
		// The newer object lies lowest, so freeing it first lets the length shrink with each call.
		mem_temp_free(q);
		mem_temp_free(p);
	}
}

TEST_F(Mem, BumpAllocationTakesExactlyTheSizeAndIsZeroed) {
	uint8_t *a = (uint8_t *)mem_hunk_alloc(3);
	uint8_t *b = (uint8_t *)mem_hunk_alloc(5);
	// Plain bump allocations are packed without padding, so b may be misaligned for larger types.
	EXPECT_EQ(b, a + 3);
	EXPECT_EQ(mem_hunk_len(), hunk_len_before + 8);
	EXPECT_EQ(a, (uint8_t *)mark);
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(b[i], 0);
	}
}

TEST_F(Mem, AlignedBumpAllocationStartsOn16Bytes) {
	mem_hunk_alloc(3);
	uint8_t *p = (uint8_t *)mem_hunk_alloc_aligned(24);
	EXPECT_EQ((uintptr_t)p % 16, 0u);
	// Only the start is aligned. The size is not rounded up, so the next plain allocation begins
	// right after the 24 bytes.
	EXPECT_EQ((uint8_t *)mem_hunk_mark(), p + 24);
}

// When only the padding would still fit, the message names the record's
// size rather than the padding's.
TEST_F(Mem, AlignedAllocationThatDoesNotFitNamesItsSize) {
	uint8_t *t = (uint8_t *)mem_temp_alloc(4096);
	// Leaves 4 bytes, too few for the record whatever padding its start needs.
	mem_hunk_alloc(space_left() - 4);
	ASSERT_EQ(space_left(), 4u);
	// EXPECT_EXIT runs the call in a child process, so the abort leaves this process's memory as
	// it was and the test can carry on.
	EXPECT_EXIT(mem_hunk_alloc_aligned(100), testing::ExitedWithCode(1), "Failed to allocate 100 bytes in hunk mem");
	mem_hunk_release(mark);
	mem_temp_free(t);
}

TEST_F(Mem, TempObjectsFreedInOrderABC) {
	uint8_t *a = (uint8_t *)mem_temp_alloc(100); // entry 104
	uint8_t *b = (uint8_t *)mem_temp_alloc(200); // entry 304
	uint8_t *c = (uint8_t *)mem_temp_alloc(300); // entry 608
	EXPECT_EQ(a - b, 200);
	// The distance is c's raised size: 300 becomes 304.
	EXPECT_EQ(b - c, 304);
	EXPECT_EQ(mem_temp_len(), 608u);

	// A lies below live objects: its bytes stay occupied.
	mem_temp_free(a);
	EXPECT_EQ(mem_temp_len(), 608u);
	EXPECT_EQ(mem_temp_objects(), 2u);
	// The length follows the deepest object still live: without c that is b, at 304. Freeing b
	// then drops it to 0, since a is already gone.
	mem_temp_free(c);
	EXPECT_EQ(mem_temp_len(), 304u);
	EXPECT_EQ(mem_temp_objects(), 1u);
	mem_temp_free(b);
	EXPECT_EQ(mem_temp_len(), 0u);
	EXPECT_EQ(mem_temp_objects(), 0u);
}

TEST_F(Mem, TempFreedFromTheTopShrinksAtOnce) {
	uint8_t *a = (uint8_t *)mem_temp_alloc(8);
	uint8_t *b = (uint8_t *)mem_temp_alloc(16);
	mem_temp_free(b);
	EXPECT_EQ(mem_temp_len(), 8u);
	// The freed space is handed out again.
	uint8_t *b2 = (uint8_t *)mem_temp_alloc(16);
	EXPECT_EQ(b2, b);
	// The older object is freed first here, so its 8 bytes stay counted under the live 16: 24 in
	// all.
	mem_temp_free(a);
	EXPECT_EQ(mem_temp_len(), 24u);
	mem_temp_free(b2);
}

TEST_F(Mem, ReleaseAndAllocateAgainGivesTheSameZeroedBytes) {
	uint8_t *a = (uint8_t *)mem_hunk_alloc(64);
	uint8_t *b = (uint8_t *)mem_hunk_alloc(1000);
	// Dirties the bytes, so that the zeros read later prove that memory is cleared on reuse and is
	// not merely untouched.
	memset(a, 0xaa, 64);
	memset(b, 0x55, 1000);

	mem_hunk_release(mark);
	EXPECT_EQ(mem_hunk_len(), hunk_len_before);
	// Releasing to the current end changes nothing.
	mem_hunk_release(mem_hunk_mark());
	EXPECT_EQ(mem_hunk_len(), hunk_len_before);

	uint8_t *a2 = (uint8_t *)mem_hunk_alloc(64);
	uint8_t *b2 = (uint8_t *)mem_hunk_alloc(1000);
	EXPECT_EQ(a2, a);
	EXPECT_EQ(b2, b);
	for (int i = 0; i < 64; i++) {
		ASSERT_EQ(a2[i], 0) << i;
	}
	for (int i = 0; i < 1000; i++) {
		ASSERT_EQ(b2[i], 0) << i;
	}
}

TEST_F(Mem, ExactFitFailsAndOneByteLessFits) {
	uint8_t *t = (uint8_t *)mem_temp_alloc(4096);
	uint32_t left = space_left();
	// The bound is strict: a request for every remaining byte fails, and at least one byte must
	// stay free between the two sides.
	EXPECT_EXIT(mem_hunk_alloc(left), testing::ExitedWithCode(1),
		"Failed to allocate " + std::to_string(left) + " bytes in hunk mem");
	uint8_t *p = (uint8_t *)mem_hunk_alloc(left - 1);
	// The bump end stops one byte short of the lowest temp object.
	EXPECT_EQ(p + left - 1, t - 1);
	EXPECT_EQ(space_left(), 1u);
	mem_hunk_release(mark);

	// Make the space left a multiple of 8 so a temp object can fit exactly.
	mem_hunk_alloc(space_left() % 8);
	left = space_left();
	ASSERT_EQ(left % 8, 0u);
	EXPECT_EXIT(mem_temp_alloc(left), testing::ExitedWithCode(1),
		"Failed to allocate " + std::to_string(left) + " bytes in temp mem");
	// Raised to the exact fit, so it fails as well.
	EXPECT_EXIT(mem_temp_alloc(left - 7), testing::ExitedWithCode(1),
		"Failed to allocate " + std::to_string(left) + " bytes in temp mem");
	// Temp sizes move in steps of 8, so the largest that fits leaves a gap of 8 bytes above the
	// bump end.
	uint8_t *q = (uint8_t *)mem_temp_alloc(left - 8);
	EXPECT_EQ(q, (uint8_t *)mem_hunk_mark() + 8);
	mem_temp_free(q);
	mem_temp_free(t);
}

// Sizes read from a bad file can be anything; sums and rounding must not
// wrap past the bound test.
TEST_F(Mem, HugeSizesAbortWithoutWrapping) {
	// The temp messages show the raised size: 0xfffffff9 goes up to 4294967296, which needs 33
	// bits. Held in 32 bits it would become 0 and seem to fit.
	struct {
		uint32_t size;
		const char *hunk_message;
		const char *temp_message;
	} const cases[] = {
		{0xffffffffu, "Failed to allocate 4294967295 bytes in hunk mem", "Failed to allocate 4294967296 bytes in temp mem"},
		{0xfffffff9u, "Failed to allocate 4294967289 bytes in hunk mem", "Failed to allocate 4294967296 bytes in temp mem"},
		{0xfffffff8u, "Failed to allocate 4294967288 bytes in hunk mem", "Failed to allocate 4294967288 bytes in temp mem"},
		{0x80000000u, "Failed to allocate 2147483648 bytes in hunk mem", "Failed to allocate 2147483648 bytes in temp mem"},
		{0xffffffffu - MEM_HUNK_BYTES + 2, "bytes in hunk mem", "bytes in temp mem"},
		{MEM_HUNK_BYTES, "Failed to allocate 16777216 bytes in hunk mem", "Failed to allocate 16777216 bytes in temp mem"},
	};
	// With some bump and temp memory in use the 32-bit sums would wrap
	// for every one of these sizes.
	mem_hunk_alloc(4096);
	// Stays live through the loop, so each size is tried with both sides in use.
	void *t = mem_temp_alloc(4096);
	for (const auto &c : cases) {
		EXPECT_EXIT(mem_hunk_alloc(c.size), testing::ExitedWithCode(1), c.hunk_message) << c.size;
		EXPECT_EXIT(mem_temp_alloc(c.size), testing::ExitedWithCode(1), c.temp_message) << c.size;
	}
	mem_temp_free(t);
}

TEST_F(Mem, EightLiveTempObjectsFitANinthAborts) {
	void *objects[MEM_TEMP_OBJECTS_MAX];
	for (int i = 0; i < MEM_TEMP_OBJECTS_MAX; i++) {
		objects[i] = mem_temp_alloc(16);
	}
	EXPECT_EQ(mem_temp_objects(), 8u);
	// Eight objects of 16 bytes take only 128, so it is the object count that runs out here, not
	// the space.
	EXPECT_EXIT(mem_temp_alloc(16), testing::ExitedWithCode(1), "MEM_TEMP_OBJECTS_MAX reached");
	for (int i = MEM_TEMP_OBJECTS_MAX - 1; i >= 0; i--) {
		mem_temp_free(objects[i]);
	}
}

TEST_F(Mem, DoubleFreeAborts) {
	void *a = mem_temp_alloc(16);
	void *b = mem_temp_alloc(16);
	mem_temp_free(a);
	// The bytes of a are still occupied below the top because b is live, but a no longer counts as
	// an object, so the second free is refused.
	EXPECT_EXIT(mem_temp_free(a), testing::ExitedWithCode(1), "Object 0x.* not in temp hunk");
	mem_temp_free(b);
	// Nothing live at all.
	EXPECT_EXIT(mem_temp_free(b), testing::ExitedWithCode(1), "Object 0x.* not in temp hunk");
}

TEST_F(Mem, FreeOfAPointerThatIsNoTempObjectAborts) {
	uint8_t *a = (uint8_t *)mem_temp_alloc(64);
	uint8_t *bump = (uint8_t *)mem_hunk_alloc(16);
	int on_stack = 0;
	// Only the exact start address of a live object is accepted; a pointer into its middle is
	// refused like one from elsewhere.
	EXPECT_EXIT(mem_temp_free(a + 8), testing::ExitedWithCode(1), "not in temp hunk");
	EXPECT_EXIT(mem_temp_free(bump), testing::ExitedWithCode(1), "not in temp hunk");
	EXPECT_EXIT(mem_temp_free(&on_stack), testing::ExitedWithCode(1), "not in temp hunk");
	EXPECT_EXIT(mem_temp_free(nullptr), testing::ExitedWithCode(1), "not in temp hunk");
	mem_temp_free(a);
}

TEST_F(Mem, ReleaseAboveTheBumpEndAborts) {
	uint8_t *p = (uint8_t *)mem_hunk_alloc(32);
	EXPECT_EXIT(mem_hunk_release(p + 33), testing::ExitedWithCode(1), "Invalid mem reset");
	// Past the end of the whole block, wherever the mark lies in it.
	EXPECT_EXIT(mem_hunk_release((uint8_t *)mark + MEM_HUNK_BYTES + 1), testing::ExitedWithCode(1), "Invalid mem reset");
	// The length now includes the 32 bytes just taken, so this points 33 bytes below the start of
	// the block.
	EXPECT_EXIT(mem_hunk_release((uint8_t *)mark - mem_hunk_len() - 1), testing::ExitedWithCode(1), "Invalid mem reset");
	// The current end is the highest address a release accepts.
	mem_hunk_release(p + 32);
	EXPECT_EQ(mem_hunk_mark(), (void *)(p + 32));
}

TEST_F(Mem, TempResetDropsEveryObject) {
	mem_temp_alloc(8);
	mem_temp_alloc(24);
	// Drops both objects without their pointers, which must not be freed afterwards.
	mem_temp_reset();
	EXPECT_EQ(mem_temp_len(), 0u);
	EXPECT_EQ(mem_temp_objects(), 0u);
}
