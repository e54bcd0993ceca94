#include <gtest/gtest.h>

#include "mem.h"

TEST(Mem, TempAllocationOfOneByteTakesEight) {
	void *p = mem_temp_alloc(1);
	EXPECT_EQ(mem_temp_len(), 8u);
	mem_temp_free(p);
	EXPECT_EQ(mem_temp_len(), 0u);
}
