/*
 * Serialises a ColModel as one collision chunk: a 32-byte prefix of tag, length, name and model
 * id, then a body. The version 0 body is sequential, with a 32-bit count ahead of each array.
 * Versions 1 to 3 share a writer that lays out a fixed header, appends the arrays while noting
 * where they start, and patches those positions into the header at the end.
 */
#include "testkit/CollisionWriter.h"

#include <algorithm>
#include <cmath>

#include "testkit/ByteWriter.h"

namespace testkit {

namespace {

const char* const kTags[4] = {"COLL", "COL2", "COL3", "COL4"};

void Vec(ByteWriter& w, const float* v) { w.F32(v[0]).F32(v[1]).F32(v[2]); }

// Counts are written even when zero, since the sequential layout has no offsets to skip by. The
// vertex count is the number of floats divided by three, so vertices must hold whole triples. Face
// groups, shadow data, headerOnly and the collision flag play no part here.
std::vector<uint8_t> BodyV0(const ColModel& m)
{
    ByteWriter w;
    w.F32(m.radius);
    Vec(w, m.centre);
    Vec(w, m.boxMin);
    Vec(w, m.boxMax);
    w.U32(static_cast<uint32_t>(m.spheres.size()));
    for (const ColSphere& s : m.spheres)
        w.F32(s.radius).F32(s.cx).F32(s.cy).F32(s.cz).U8(s.surface).U8(s.piece).U8(0).U8(s.lighting);
    w.U32(static_cast<uint32_t>(m.lines.size()));
    for (const ColLine& l : m.lines)
        w.F32(l.sx).F32(l.sy).F32(l.sz).F32(l.ex).F32(l.ey).F32(l.ez);
    w.U32(static_cast<uint32_t>(m.boxes.size()));
    for (const ColBox& b : m.boxes)
        w.F32(b.minX).F32(b.minY).F32(b.minZ).F32(b.maxX).F32(b.maxY).F32(b.maxZ)
            .U8(b.surface).U8(b.piece).U8(0).U8(b.lighting);
    w.U32(static_cast<uint32_t>(m.vertices.size() / 3));
    for (float f : m.vertices)
        w.F32(f);
    w.U32(static_cast<uint32_t>(m.faces.size()));
    for (const ColFace& f : m.faces)
        w.U32(f.a).U32(f.b).U32(f.c).U8(f.surface).U8(0).U8(0).U8(f.lighting);
    return w.Take();
}

// Stores a coordinate in steps of 1/128, rounded to the nearest: 1.5 becomes 192. Values must lie
// between -256 and about 255.99 to fit 16 bits.
int16_t Fixed(float v) { return static_cast<int16_t>(std::lround(v * 128.0f)); }

// Offsets count from chunk byte 4: body byte b is offset b + 28.
uint32_t Off(size_t bodyPos) { return static_cast<uint32_t>(bodyPos + 28); }

std::vector<uint8_t> BodyV123(const ColModel& m, int version)
{
    const size_t header = CollisionHeaderLength(version);
    ByteWriter w;
    Vec(w, m.boxMin);
    Vec(w, m.boxMax);
    Vec(w, m.centre);
    w.F32(m.radius);
    w.U16(static_cast<uint16_t>(m.spheres.size()));
    w.U16(static_cast<uint16_t>(m.boxes.size()));
    w.U16(static_cast<uint16_t>(m.faces.size()));
    // Lines are counted in one byte, so at most 255 fit, against 65535 for the 16-bit counts
    // above.
    w.U8(static_cast<uint8_t>(m.lines.size()));
    w.U8(0);
    uint32_t flags = (m.hasCollisionFlag ? 2u : 0u) | (m.faceGroups.empty() ? 0u : 8u);
    w.U32(flags);
    // The fields so far take 52 bytes; zeros fill the header up to its full length, 24 of them in
    // version 1. The offsets are patched over these zeros later.
    w.Zeros(header - w.Size());
    // Leaves the counts from the model in place while every offset stays zero.
    if (m.headerOnly)
        return w.Take();

    size_t spheres = 0, boxes = 0, lines = 0, vertices = 0, faces = 0, shadowVertices = 0, shadowFaces = 0;
    if (!m.spheres.empty()) {
        spheres = w.Size();
        for (const ColSphere& s : m.spheres)
            w.F32(s.cx).F32(s.cy).F32(s.cz).F32(s.radius).U8(s.surface).U8(s.piece).U8(s.lighting).U8(0);
    }
    if (!m.boxes.empty()) {
        boxes = w.Size();
        for (const ColBox& b : m.boxes)
            w.F32(b.minX).F32(b.minY).F32(b.minZ).F32(b.maxX).F32(b.maxY).F32(b.maxZ)
                .U8(b.surface).U8(b.piece).U8(b.lighting).U8(0);
    }
    if (!m.lines.empty()) {
        lines = w.Size();
        for (const ColLine& l : m.lines)
            w.F32(l.sx).F32(l.sy).F32(l.sz).F32(0).F32(l.ex).F32(l.ey).F32(l.ez).F32(0);
    }
    if (!m.vertices.empty()) {
        vertices = w.Size();
        for (float f : m.vertices)
            w.I16(Fixed(f));
        // A vertex takes 6 bytes, so an odd number of them would leave the next array off a
        // multiple of 4.
        w.Align(4);
    }
    if (!m.faceGroups.empty()) {
        // Groups have no offset of their own: they are found by going backwards from the faces.
        // The count sits 4 bytes before the first face, group 0 (28 bytes) starts 32 bytes before
        // it and group 1 starts 60 before, hence the reversed order.
        for (size_t i = m.faceGroups.size(); i-- > 0;) {
            const ColFaceGroup& g = m.faceGroups[i];
            w.F32(g.minX).F32(g.minY).F32(g.minZ).F32(g.maxX).F32(g.maxY).F32(g.maxZ).I16(g.first).I16(g.last);
        }
        w.U32(static_cast<uint32_t>(m.faceGroups.size()));
    }
    if (!m.faces.empty()) {
        faces = w.Size();
        for (const ColFace& f : m.faces)
            w.U16(static_cast<uint16_t>(f.a)).U16(static_cast<uint16_t>(f.b)).U16(static_cast<uint16_t>(f.c))
                .U8(f.surface).U8(f.lighting);
    }
    if (version >= 2) {
        if (!m.shadowVertices.empty()) {
            w.Align(4);
            shadowVertices = w.Size();
            for (float f : m.shadowVertices)
                w.I16(Fixed(f));
        }
        if (!m.shadowFaces.empty()) {
            w.Align(4);
            shadowFaces = w.Size();
            for (const ColFace& f : m.shadowFaces)
                w.U16(static_cast<uint16_t>(f.a)).U16(static_cast<uint16_t>(f.b)).U16(static_cast<uint16_t>(f.c))
                    .U8(f.surface).U8(f.lighting);
        }
    }

    // Position 0 lies inside the header, so it can stand for an array that was not written and
    // stays 0. A first array at body byte 76 is stored as 104.
    auto off = [](size_t pos) { return pos ? Off(pos) : 0u; };
    std::vector<uint8_t> bytes = w.Take();
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put64 = [&](size_t at, uint64_t v) {
        for (int i = 0; i < 8; i++) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Version 3 has 64-bit offsets. Bytes 52 to 55 and 108 to 111 stay zero so that each of them
    // starts at a multiple of 8.
    if (version == 3) {
        put64(56, off(spheres)); put64(64, off(boxes)); put64(72, off(lines));
        put64(80, off(vertices)); put64(88, off(faces)); put64(96, 0);
        put32(104, static_cast<uint32_t>(m.shadowFaces.size()));
        put64(112, off(shadowVertices)); put64(120, off(shadowFaces));
    } else {
        put32(52, off(spheres)); put32(56, off(boxes)); put32(60, off(lines));
        put32(64, off(vertices)); put32(68, off(faces)); put32(72, 0);
        if (version == 2) {
            put32(76, static_cast<uint32_t>(m.shadowFaces.size()));
            put32(80, off(shadowVertices)); put32(84, off(shadowFaces));
        }
    }
    return bytes;
}

} // namespace

size_t CollisionHeaderLength(int version)
{
    // Anything but 1 and 2 gets the version 3 length, so version 0, which has no such header, must
    // not be asked for.
    return version == 1 ? 76 : version == 2 ? 88 : 136;
}

std::vector<uint8_t> WriteCollisionBody(const ColModel& model, int version)
{
    return version == 0 ? BodyV0(model) : BodyV123(model, version);
}

std::vector<uint8_t> WriteCollisionChunk(const ColModel& model, int version)
{
    std::vector<uint8_t> body = WriteCollisionBody(model, version);
    ByteWriter w;
    w.Chars(kTags[version]);
    // The length leaves out the tag and itself but counts the 22-byte name and 2-byte id, hence 24
    // more than the body.
    w.U32(static_cast<uint32_t>(body.size() + 24));
    w.FixedString(model.name, 22);
    w.U16(model.modelId);
    w.Bytes(body);
    return w.Take();
}

} // namespace testkit
