/*
 * Vector, angle and matrix maths without any state of its own. Matrices multiply column vectors,
 * so a transform starts from the identity, gets its rotation and translation, and is then applied
 * to points by vec3_mul_mat4.
 */
#include "types.h"

#include <math.h>

float vec3_len(vec3_t a) {
	return (float)sqrt(vec3_dot(a, a));
}

vec3_t vec3_normalize(vec3_t a) {
	float len = vec3_len(a);
	// A zero vector comes back unchanged instead of being divided by 0.
	if (len == 0) {
		return a;
	}
	return vec3_divf(a, len);
}

float vec3_distance(vec3_t a, vec3_t b) {
	return vec3_len(vec3_sub(a, b));
}

rgba_t rgba_full_alpha(rgba_t c) {
	c.a = 255;
	return c;
}

static float angle_wrap_one(float x) {
	// In double, around the float pi: pi itself wraps to -pi.
	double t = fmod((double)x + (double)PI, (double)TWO_PI);
	// fmod keeps the sign of its input, so negative results need one more turn: -4 gives about
	// -0.858, then 5.425, and finally 2.283.
	if (t < 0) {
		t += (double)TWO_PI;
	}
	return (float)(t - (double)PI);
}

vec3_t angle_wrap(vec3_t a) {
	return vec3(angle_wrap_one(a.x), angle_wrap_one(a.y), angle_wrap_one(a.z));
}

float vec3_angle(vec3_t a, vec3_t b) {
	float m = (float)sqrt(vec3_dot(a, a) * vec3_dot(b, b));
	if (m == 0) {
		return 0;
	}
	float c = vec3_dot(a, b) / m;
	// Rounding can push the cosine just past 1 or -1, where acos returns NaN.
	if (c < -1) {
		c = -1;
	}
	else if (c > 1) {
		c = 1;
	}
	return (float)acos(c);
}

vec3_t vec3_mul_mat4(vec3_t v, const mat4_t *mat) {
	const float *m = mat->m;
	float w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15];
	if (w == 0) {
		w = 1;
	}
	return vec3(
		(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12]) / w,
		(m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13]) / w,
		(m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]) / w);
}

vec3_t vec3_onto_ray(vec3_t p, vec3_t a, vec3_t b) {
	vec3_t ab = vec3_sub(b, a);
	vec3_t d = vec3_divf(ab, vec3_len(ab));
	// The dot product is the signed length along the line, so the result may lie before a or
	// beyond b.
	return vec3_add(a, vec3_mulf(d, vec3_dot(vec3_sub(p, a), d)));
}

// Signed, and measured in lengths of n: with p - q = (0, 6, 0) and n = (0, 2, 0) the result is 12
// / 4 = 3. For a unit n it is the plain distance.
float plane_distance(vec3_t p, vec3_t q, vec3_t n) {
	return vec3_dot(vec3_sub(p, q), n) / vec3_dot(n, n);
}

// For a unit n, f = 2 mirrors and f = 1 removes the part along n: (1, -3, 0) against (0, 1, 0)
// becomes (1, 3, 0) or (1, 0, 0).
vec3_t vec3_reflect(vec3_t v, vec3_t n, float f) {
	return vec3_sub(v, vec3_mulf(n, f * vec3_dot(v, n)));
}

void mat4_mul(mat4_t *res, const mat4_t *a, const mat4_t *b) {
	// Built apart from res, so a and b stay intact while they are read.
	mat4_t r;
	for (int c = 0; c < 4; c++) {
		for (int row = 0; row < 4; row++) {
			r.m[c * 4 + row] =
				a->m[0 * 4 + row] * b->m[c * 4 + 0] +
				a->m[1 * 4 + row] * b->m[c * 4 + 1] +
				a->m[2 * 4 + row] * b->m[c * 4 + 2] +
				a->m[3 * 4 + row] * b->m[c * 4 + 3];
		}
	}
	*res = r;
}

void mat4_position(mat4_t *m, vec3_t p) {
	m->m[12] = p.x;
	m->m[13] = p.y;
	m->m[14] = p.z;
}

typedef struct {
	float s1, c1, s2, c2, s3, c3;
} rotation_terms_t;

// Both builders share these terms; y and z enter negated, x does not.
static rotation_terms_t rotation_terms(vec3_t a) {
	return rotation_terms_t{
		(float)sin(a.x), (float)cos(a.x),
		(float)sin(-a.y), (float)cos(-a.y),
		(float)sin(-a.z), (float)cos(-a.z)};
}

void mat4_rotation_ypr(mat4_t *mat, vec3_t angles) {
	rotation_terms_t t = rotation_terms(angles);
	float *m = mat->m;
	m[0] = t.s1 * t.s2 * t.s3 + t.c2 * t.c3;
	m[1] = t.c1 * t.s3;
	m[2] = t.s1 * t.c2 * t.s3 - t.s2 * t.c3;
	m[4] = t.s1 * t.s2 * t.c3 - t.c2 * t.s3;
	m[5] = t.c1 * t.c3;
	m[6] = t.s1 * t.c2 * t.c3 + t.s2 * t.s3;
	m[8] = t.c1 * t.s2;
	m[9] = -t.s1;
	m[10] = t.c1 * t.c2;
}

void mat4_rotation_rpy(mat4_t *mat, vec3_t angles) {
	rotation_terms_t t = rotation_terms(angles);
	float *m = mat->m;
	m[0] = t.c2 * t.c3 - t.s1 * t.s2 * t.s3;
	m[1] = t.s1 * t.s2 * t.c3 + t.c2 * t.s3;
	m[2] = -t.c1 * t.s2;
	m[4] = -t.c1 * t.s3;
	m[5] = t.c1 * t.c3;
	m[6] = t.s1;
	m[8] = t.s2 * t.c3 + t.s1 * t.c2 * t.s3;
	m[9] = t.s2 * t.s3 - t.s1 * t.c2 * t.c3;
	m[10] = t.c1 * t.c2;
}

void mat4_translate(mat4_t *mat, vec3_t t) {
	float *m = mat->m;
	for (int r = 0; r < 4; r++) {
		// Adds to the existing translation, with t turned by the rotation already in the matrix.
		m[12 + r] += m[r] * t.x + m[4 + r] * t.y + m[8 + r] * t.z;
	}
}
