/*
 * Builds big-endian model data: for each object a 144-byte header, its vertices, its normals and
 * then its primitives. Each primitive becomes a zero-filled record whose size comes from a table,
 * and a switch on its type places the fields at fixed offsets. Bytes that no field covers
 * therefore stay 0. A type without a size ends the program.
 */
#include "writers.h"

#define PRM_WRITE_TYPES 24

// Indexed by type; 0 marks types 0 and 9 as nonexistent. Each size must reach past the last byte
// that prm_write_record places, because the setters do not check offsets: type 19 ends with four
// colours in bytes 34 to 49, hence 50.
static constexpr uint8_t prm_record_sizes[PRM_WRITE_TYPES] = {
	0, 16, 28, 16, 32, 24, 36, 28, 44, 0, 16, 16, 16, 28, 20, 32, 28, 40, 36, 50, 56, 16, 28, 40,
};

uint32_t prm_write_record_size(uint16_t type) {
	return type < PRM_WRITE_TYPES ? prm_record_sizes[type] : 0;
}

// One file record being filled at fixed offsets.
struct prm_record_t {
	// Must have its full size before the first setter runs; the setters overwrite bytes and never
	// extend the vector.
	bytes_t b;
	// Held by reference, so the primitive has to outlive the record.
	const prm_write_primitive_t &p;

	void u16(size_t at, uint16_t v) {
		b[at] = (uint8_t)(v >> 8);
		b[at + 1] = (uint8_t)v;
	}
	void u32(size_t at, uint32_t v) {
		u16(at, (uint16_t)(v >> 16));
		u16(at + 2, (uint16_t)v);
	}
	void words(size_t at, const uint16_t *v, int n) {
		for (int i = 0; i < n; i++) {
			u16(at + 2 * i, v[i]);
		}
	}
	// Texture, palette word and page word, one after another.
	void texture(size_t at) {
		u16(at, p.texture);
		u16(at + 2, p.palette);
		u16(at + 4, p.page);
	}
	void uv(size_t at, int n) {
		for (int i = 0; i < n; i++) {
			b[at + 2 * i] = p.uv[i][0];
			b[at + 2 * i + 1] = p.uv[i][1];
		}
	}
	void colours(size_t at, int n) {
		for (int i = 0; i < n; i++) {
			for (int c = 0; c < 4; c++) {
				b[at + 4 * i + c] = p.colours[i][c];
			}
		}
	}
	void point(size_t at, const int32_t *xyz) {
		for (int i = 0; i < 3; i++) {
			u32(at + 4 * i, (uint32_t)xyz[i]);
		}
	}
	void direction(size_t at) {
		for (int i = 0; i < 3; i++) {
			u16(at + 2 * i, (uint16_t)p.direction[i]);
		}
	}
};

static bytes_t prm_write_record(const prm_write_primitive_t &p) {
	uint32_t size = prm_write_record_size(p.type);
	// Checked before anything is placed, since an empty record has no room even for the type and
	// flags.
	if (size == 0) {
		writer_fail("PRM primitive type %u does not exist", p.type);
	}
	prm_record_t r = {bytes_t(size, 0), p};
	r.u16(0, p.type);
	r.u16(2, p.flags);
	switch (p.type) {
	case 1: r.words(4, p.vertices, 3); r.u16(10, p.values[0]); r.colours(12, 1); break;
	// As an example of the layout, the vertices fill bytes 4 to 9, the texture words 10 to 15, the
	// uv pairs 16 to 21, the value 22 to 23 and the colour 24 to 27, which makes the 28 bytes of
	// the table.
	case 2: r.words(4, p.vertices, 3); r.texture(10); r.uv(16, 3); r.u16(22, p.values[0]); r.colours(24, 1); break;
	case 3: r.words(4, p.vertices, 4); r.colours(12, 1); break;
	case 4: r.words(4, p.vertices, 4); r.texture(12); r.uv(18, 4); r.u16(26, p.values[0]); r.colours(28, 1); break;
	case 5: r.words(4, p.vertices, 3); r.u16(10, p.values[0]); r.colours(12, 3); break;
	case 6: r.words(4, p.vertices, 3); r.texture(10); r.uv(16, 3); r.u16(22, p.values[0]); r.colours(24, 3); break;
	case 7: r.words(4, p.vertices, 4); r.colours(12, 4); break;
	case 8: r.words(4, p.vertices, 4); r.texture(12); r.uv(18, 4); r.u16(26, p.values[0]); r.colours(28, 4); break;
	case 10:
	case 11:
		// Both types share one layout, with a single vertex index and a size in place of further
		// corners.
		r.u16(4, p.vertices[0]); r.u16(6, (uint16_t)p.width); r.u16(8, (uint16_t)p.height);
		r.u16(10, p.texture); r.colours(12, 1);
		break;
	case 12: r.words(4, p.vertices, 3); r.u16(10, p.normals[0]); r.colours(12, 1); break;
	case 13: r.words(4, p.vertices, 3); r.u16(10, p.normals[0]); r.texture(12); r.uv(18, 3); r.colours(24, 1); break;
	case 14: r.words(4, p.vertices, 4); r.u16(12, p.normals[0]); r.u16(14, p.values[0]); r.colours(16, 1); break;
	case 15: r.words(4, p.vertices, 4); r.u16(12, p.normals[0]); r.texture(14); r.uv(20, 4); r.colours(28, 1); break;
	case 16: r.words(4, p.vertices, 3); r.words(10, p.normals, 3); r.colours(16, 3); break;
	case 17: r.words(4, p.vertices, 3); r.words(10, p.normals, 3); r.texture(16); r.uv(22, 3); r.colours(28, 3); break;
	case 18: r.words(4, p.vertices, 4); r.words(12, p.normals, 4); r.colours(20, 4); break;
	case 19:
		r.words(4, p.vertices, 4); r.words(12, p.normals, 4); r.texture(20); r.uv(26, 3);
		r.u16(32, p.values[0]); r.colours(34, 4);
		break;
	// A point takes 12 bytes but the next field starts 16 after it, so four zero bytes follow each
	// point here and in types 22 and 23.
	case 20: r.point(4, p.points[0]); r.point(20, p.points[1]); r.point(36, p.points[2]); r.colours(52, 1); break;
	case 21: r.direction(4); r.u16(10, p.values[0]); r.colours(12, 1); break;
	case 22: r.point(4, p.points[0]); r.colours(20, 1); r.words(24, p.values, 2); break;
	case 23: r.point(4, p.points[0]); r.direction(20); r.colours(28, 1); r.words(32, p.values, 4); break;
	}
	return r.b;
}

static void prm_put_vectors(bytes_t &b, const std::vector<std::vector<int16_t>> &vectors) {
	for (const std::vector<int16_t> &v : vectors) {
		// Missing components become 0 and those past the third are dropped. The extra zero word
		// rounds a vector up to 8 bytes: {5, -1} gives 00 05 ff ff 00 00 00 00.
		for (int i = 0; i < 3; i++) {
			bytes_put_u16_be(b, (uint16_t)(i < (int)v.size() ? v[i] : 0));
		}
		bytes_put_u16_be(b, 0);
	}
}

bytes_t prm_write(const std::vector<prm_write_object_t> &objects) {
	bytes_t b;
	for (const prm_write_object_t &o : objects) {
		// Kept as an offset, because growing b may move its buffer and would leave a pointer
		// dangling.
		size_t h = b.size();
		b.resize(h + 144, 0);
		// A name of 16 or more characters fills the field and has no terminator.
		for (size_t i = 0; i < o.name.size() && i < 16; i++) {
			b[h + i] = (uint8_t)o.name[i];
		}
		bytes_t counts;
		bytes_put_u16_be(counts, (uint16_t)o.vertices.size());
		bytes_put_u16_be(counts, (uint16_t)o.normals.size());
		bytes_put_u16_be(counts, (uint16_t)o.primitives.size());
		// The counts land at 16, 24 and 32 in the header, each followed by six zero bytes.
		for (int i = 0; i < 3; i++) {
			b[h + 16 + 8 * i] = counts[2 * i];
			b[h + 17 + 8 * i] = counts[2 * i + 1];
		}
		bytes_t fields;
		bytes_put_u32_be(fields, o.flags);
		bytes_put_u16_be(fields, (uint16_t)o.header_value);
		// Flags go to header bytes 52 to 55 and header_value to 56 and 57.
		std::copy(fields.begin(), fields.end(), b.begin() + h + 52);
		for (int i = 0; i < 3; i++) {
			bytes_t v;
			bytes_put_u32_be(v, (uint32_t)o.origin[i]);
			std::copy(v.begin(), v.end(), b.begin() + h + 84 + 4 * i);
		}
		prm_put_vectors(b, o.vertices);
		prm_put_vectors(b, o.normals);
		for (const prm_write_primitive_t &p : o.primitives) {
			bytes_t r = prm_write_record(p);
			b.insert(b.end(), r.begin(), r.end());
		}
	}
	return b;
}
