/*
 * Turns track records into big-endian arrays of fixed-size entries, one function per kind of file.
 * No count or header is written, so a reader finds entry n at n times the record size, and each
 * record must come out at exactly its full length.
 */
#include "writers.h"

bytes_t track_write_tiles(const std::vector<track_write_tiles_t> &records) {
	bytes_t b;
	for (const track_write_tiles_t &r : records) {
		for (int i = 0; i < TRACK_WRITE_TTF_TILES; i++) {
			bytes_put_u16_be(b, (uint16_t)(i < 16 ? r.tiles[i] : 0));
		}
	}
	return b;
}

bytes_t track_write_vertices(const std::vector<track_write_vertex_t> &vertices) {
	bytes_t b;
	for (const track_write_vertex_t &v : vertices) {
		for (int i = 0; i < 3; i++) {
			bytes_put_u32_be(b, (uint32_t)v.xyz[i]);
		}
		// A zero word brings the three coordinates up to 16 bytes.
		bytes_put_u32_be(b, 0);
	}
	return b;
}

bytes_t track_write_faces(const std::vector<track_write_face_t> &faces) {
	bytes_t b;
	for (const track_write_face_t &f : faces) {
		for (int i = 0; i < 4; i++) {
			bytes_put_u16_be(b, (uint16_t)f.vertices[i]);
		}
		for (int i = 0; i < 3; i++) {
			bytes_put_u16_be(b, (uint16_t)f.normal[i]);
		}
		bytes_put_u8(b, f.texture);
		bytes_put_u8(b, f.flags);
		for (int i = 0; i < 3; i++) {
			bytes_put_u8(b, f.colour[i]);
		}
		bytes_put_u8(b, 0);
	}
	return b;
}

bytes_t track_write_sections(const std::vector<track_write_section_t> &sections) {
	bytes_t b;
	for (const track_write_section_t &s : sections) {
		// Offsets below are relative to this record, since b already holds the earlier ones.
		size_t start = b.size();
		bytes_put_u32_be(b, (uint32_t)s.junction);
		bytes_put_u32_be(b, (uint32_t)s.prev);
		bytes_put_u32_be(b, (uint32_t)s.next);
		for (int i = 0; i < 3; i++) {
			bytes_put_u32_be(b, (uint32_t)s.centre[i]);
		}
		bytes_put_u16_be(b, (uint16_t)s.version);
		// Growing with zeros skips the unused bytes from 26 to 141. The offset must stay beyond
		// what has been written, or resize would cut fields off.
		b.resize(start + 142, 0);
		bytes_put_u16_be(b, (uint16_t)s.face_start);
		bytes_put_u16_be(b, (uint16_t)s.face_count);
		b.resize(start + 150, 0);
		bytes_put_u16_be(b, s.flags);
		bytes_put_u16_be(b, (uint16_t)s.num);
		b.resize(start + 156, 0);
	}
	return b;
}
