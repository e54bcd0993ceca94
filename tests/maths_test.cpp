/*
 * Checks the vector, matrix, angle and colour helpers, by exact comparison where the result must
 * be exact and within a tolerance where rounding creeps in. Fixed cases pin the edges, and loops
 * over seeded random input check properties such as orthogonality or inversion. The matrix tests
 * build on each other's conventions: elements are stored column by column, the translation sits in
 * elements 12 to 14, and a product applies its right operand first. The tests share no state
 * except the rand() sequence, which the tests that use it seed themselves.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include "types.h"

namespace {

float frand(float lo, float hi) {
	// Maps 0 to lo and RAND_MAX to hi, so both bounds can occur.
	return lo + (hi - lo) * (float)rand() / (float)RAND_MAX;
}

mat4_t filled(float v) {
	mat4_t m;
	for (float &e : m.m) {
		e = v;
	}
	return m;
}

// The 3x3 rotation part as rows r of columns c.
float rot(const mat4_t &m, int r, int c) {
	// Columns lie one after another, four floats each: row 1 of column 2 is element 9.
	return m.m[c * 4 + r];
}

// Unit columns at right angles still allow a mirrored matrix, whose determinant is -1, so the
// determinant is checked as well.
void expect_proper_rotation(const mat4_t &m) {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			float dot = 0;
			for (int k = 0; k < 3; k++) {
				dot += rot(m, k, i) * rot(m, k, j);
			}
			EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-5) << "columns " << i << ", " << j;
		}
	}
	float det =
		rot(m, 0, 0) * (rot(m, 1, 1) * rot(m, 2, 2) - rot(m, 1, 2) * rot(m, 2, 1)) -
		rot(m, 0, 1) * (rot(m, 1, 0) * rot(m, 2, 2) - rot(m, 1, 2) * rot(m, 2, 0)) +
		rot(m, 0, 2) * (rot(m, 1, 0) * rot(m, 2, 1) - rot(m, 1, 1) * rot(m, 2, 0));
	EXPECT_NEAR(det, 1.0f, 1e-5);
}

TEST(Maths, AngleWrapEdges) {
	// The wrapped range is half open: PI itself becomes -PI, while -PI stays.
	vec3_t a = angle_wrap(vec3(PI, -PI, 0));
	EXPECT_EQ(a.x, -PI);
	EXPECT_EQ(a.y, -PI);
	EXPECT_EQ(a.z, 0.0f);
	vec3_t b = angle_wrap(vec3(0.5f, 7, -7));
	EXPECT_FLOAT_EQ(b.x, 0.5f);
	EXPECT_FLOAT_EQ(b.y, 7 - TWO_PI);
	EXPECT_FLOAT_EQ(b.z, -7 + TWO_PI);
	const float values[] = {nextafterf(PI, 0), nextafterf(-PI, 0), 3 * PI, -3 * PI, 1000.25f, -1000.25f, 1e-7f};
	for (float v : values) {
		float w = angle_wrap(vec3(v, 0, 0)).x;
		EXPECT_GE(w, -PI) << v;
		EXPECT_LT(w, PI) << v;
		// Equal sine and cosine mean that only whole turns were removed, without computing how
		// many.
		EXPECT_NEAR(sinf(w), sinf(v), 2e-4) << v;
		EXPECT_NEAR(cosf(w), cosf(v), 2e-4) << v;
	}
	// A value already in range must come back bit for bit, even right beside the open end.
	EXPECT_EQ(angle_wrap(vec3(nextafterf(PI, 0), 0, 0)).x, nextafterf(PI, 0));
}

TEST(Maths, AngleBetweenVectors) {
	// A zero vector has no direction; the result must be 0, not the NaN of a division by zero
	// length.
	EXPECT_EQ(vec3_angle(vec3(0, 0, 0), vec3(1, 2, 3)), 0.0f);
	EXPECT_EQ(vec3_angle(vec3(1, 0, 0), vec3(-1, 0, 0)), PI);
	EXPECT_FLOAT_EQ(vec3_angle(vec3(1, 0, 0), vec3(0, 5, 0)), PI / 2);
	// Opposite vectors whose computed cosine may fall outside [-1, 1].
	srand(7);
	for (int i = 0; i < 2000; i++) {
		vec3_t a = vec3(frand(-100, 100), frand(-100, 100), frand(-100, 100));
		float k = frand(0.01f, 50);
		float same = vec3_angle(a, vec3_mulf(a, k));
		float opposite = vec3_angle(a, vec3_mulf(a, -k));
		ASSERT_FALSE(isnan(same));
		ASSERT_FALSE(isnan(opposite));
		EXPECT_NEAR(same, 0, 1e-3);
		EXPECT_NEAR(opposite, PI, 1e-3);
	}
}

TEST(Maths, VectorByMatrixDividesByW) {
	mat4_t m = mat4_identity();
	mat4_position(&m, vec3(1, 2, 3));
	vec3_t p = vec3_mul_mat4(vec3(1, 1, 1), &m);
	EXPECT_EQ(p.x, 2.0f);
	EXPECT_EQ(p.y, 3.0f);
	EXPECT_EQ(p.z, 4.0f);
	// Element 15 alone makes w here, so the moved point (2, 3, 4) is halved to (1, 1.5, 2).
	m.m[15] = 2;
	p = vec3_mul_mat4(vec3(1, 1, 1), &m);
	EXPECT_EQ(p.x, 1.0f);
	EXPECT_EQ(p.z, 2.0f);
	// A w row that yields 0 counts as 1.
	m.m[15] = 0;
	p = vec3_mul_mat4(vec3(1, 1, 1), &m);
	EXPECT_EQ(p.x, 2.0f);
	EXPECT_EQ(p.z, 4.0f);
}

TEST(Maths, TranslateAlongTheMatrixAxes) {
	mat4_t m = mat4_identity();
	mat4_translate(&m, vec3(1, 2, 3));
	EXPECT_EQ(m.m[12], 1.0f);
	EXPECT_EQ(m.m[13], 2.0f);
	EXPECT_EQ(m.m[14], 3.0f);
	mat4_t yaw = mat4_identity();
	// Half a turn of yaw flips the x and z axes, so a move of (1, 2, 3) along them ends at (-1, 2,
	// -3).
	mat4_rotation_ypr(&yaw, vec3(0, PI, 0));
	mat4_translate(&yaw, vec3(1, 2, 3));
	EXPECT_NEAR(yaw.m[12], -1, 1e-6);
	EXPECT_NEAR(yaw.m[13], 2, 1e-6);
	EXPECT_NEAR(yaw.m[14], -3, 1e-6);
	EXPECT_EQ(yaw.m[15], 1.0f);
}

TEST(Maths, RotationsWriteOnlyTheirNineElements) {
	const int rotation[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
	void (*builders[])(mat4_t *, vec3_t) = {mat4_rotation_ypr, mat4_rotation_rpy};
	for (auto build : builders) {
		// The 7 is a marker that neither a rotation by zero nor the identity contains, so any
		// stray write shows up.
		mat4_t m = filled(7);
		build(&m, vec3(0, 0, 0));
		mat4_t id = mat4_identity();
		for (int i : rotation) {
			EXPECT_EQ(m.m[i], id.m[i]) << i;
		}
		for (int i : {3, 7, 11, 12, 13, 14, 15}) {
			EXPECT_EQ(m.m[i], 7.0f) << i;
		}
	}
}

TEST(Maths, RotationsAreProperAndInvertEachOther) {
	srand(11);
	for (int i = 0; i < 500; i++) {
		vec3_t a = vec3(frand(-4, 4), frand(-4, 4), frand(-4, 4));
		mat4_t ypr = mat4_identity(), rpy = mat4_identity();
		mat4_rotation_ypr(&ypr, a);
		// Undoing a chain of turns means negating each angle and reversing the order, which is why
		// rpy of -a inverts ypr of a.
		mat4_rotation_rpy(&rpy, vec3_inv(a));
		expect_proper_rotation(ypr);
		expect_proper_rotation(rpy);
		mat4_t product;
		mat4_mul(&product, &ypr, &rpy);
		mat4_t id = mat4_identity();
		for (int e = 0; e < 16; e++) {
			ASSERT_NEAR(product.m[e], id.m[e], 1e-5) << "angles " << a.x << ", " << a.y << ", " << a.z << " element " << e;
		}
	}
}

TEST(Maths, YawTurnsTheNoseFromPlusZ) {
	// Yaw 0 faces +z; the forward vector of a ship with yaw y, pitch p is
	// (-sin y cos p, -sin p, cos y cos p): the third column of ypr.
	vec3_t a = vec3(0.3f, 1.1f, 0.7f);
	mat4_t m = mat4_identity();
	mat4_rotation_ypr(&m, a);
	// With no translation and w at 1, transforming (0, 0, 1) reads out the third column.
	vec3_t f = vec3_mul_mat4(vec3(0, 0, 1), &m);
	EXPECT_NEAR(f.x, -sinf(a.y) * cosf(a.x), 1e-6);
	EXPECT_NEAR(f.y, -sinf(a.x), 1e-6);
	EXPECT_NEAR(f.z, cosf(a.y) * cosf(a.x), 1e-6);
}

TEST(Maths, MultiplyComposes) {
	mat4_t a = mat4_identity(), b = mat4_identity();
	mat4_rotation_ypr(&a, vec3(0.4f, -1.3f, 2.0f));
	mat4_position(&a, vec3(5, -6, 7));
	mat4_rotation_rpy(&b, vec3(1.0f, 0.2f, -0.5f));
	mat4_position(&b, vec3(-1, 2, 30));
	mat4_t ab;
	mat4_mul(&ab, &a, &b);
	vec3_t v = vec3(3, -4, 9);
	vec3_t one = vec3_mul_mat4(v, &ab);
	vec3_t two = vec3_mul_mat4(vec3_mul_mat4(v, &b), &a);
	EXPECT_NEAR(one.x, two.x, 1e-4);
	EXPECT_NEAR(one.y, two.y, 1e-4);
	EXPECT_NEAR(one.z, two.z, 1e-4);
	// The output may be the left operand too; writing elements before all inputs are read would
	// break the exact match with ab.
	mat4_mul(&a, &a, &b);
	for (int e = 0; e < 16; e++) {
		EXPECT_EQ(a.m[e], ab.m[e]);
	}
}

TEST(Maths, RayPlaneAndReflection) {
	vec3_t p = vec3_onto_ray(vec3(3, 5, 0), vec3(0, 0, 0), vec3(10, 0, 0));
	EXPECT_FLOAT_EQ(p.x, 3);
	EXPECT_FLOAT_EQ(p.y, 0);
	EXPECT_FLOAT_EQ(p.z, 0);
	EXPECT_FLOAT_EQ(plane_distance(vec3(1, 7, 1), vec3(0, 2, 0), vec3(0, 1, 0)), 5);
	// The offset is divided by the normal's squared length: 5 * -2 / 4 = -2.5. Only a unit normal
	// gives a true distance.
	EXPECT_FLOAT_EQ(plane_distance(vec3(1, 7, 1), vec3(0, 2, 0), vec3(0, -2, 0)), -2.5f);
	// The last argument scales the part removed along the normal: the dot product is -1, so y
	// becomes -1 + 2 = 1. A factor of 2 is a mirror bounce.
	vec3_t r = vec3_reflect(vec3(1, -1, 0), vec3(0, 1, 0), 2);
	EXPECT_FLOAT_EQ(r.x, 1);
	EXPECT_FLOAT_EQ(r.y, 1);
}

TEST(Maths, FullAlphaSetsTheAlphaByte) {
	rgba_t c = rgba_full_alpha(rgba(1, 2, 3, 4));
	const uint8_t *bytes = (const uint8_t *)&c;
	EXPECT_EQ(bytes[0], 1);
	EXPECT_EQ(bytes[1], 2);
	EXPECT_EQ(bytes[2], 3);
	EXPECT_EQ(bytes[3], 255);
}

} // namespace
