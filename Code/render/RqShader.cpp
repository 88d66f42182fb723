/*
 * Builds shader programs on the render thread and feeds them uniforms set on the writer thread.
 * RqShaderCreate returns an object at once and queues its sources; RqExecBuildShader compiles and
 * links them, then publishes uniform locations and a build state through atomics. The setters keep
 * values and dirty flags in the object, and CommitUniforms packs the dirty ones as typed records
 * into an rqSelectShader command. RqExecSelectShader makes the program current and applies records
 * until the end mark. Identical shader sources share one compiled GL object through two
 * reference-counted caches.
 */
#include "Code/render/RqShader.h"

#include <GLES2/gl2.h>
#include <cstdio>
#include <cstring>

#include "Code/render/GameAlloc.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqHandlers.h"
#include "OS/OsLog.h"

// The position is the uniform slot: Build stores the location of name i in uniforms[i], so this
// order must follow the RQU_ numbering.
const char* const kRqUniformNames[RQU_COUNT] = {
    "AmbientLightColor", "DirLightDiffuseColor", "DirLightDirection", "DirBackLightDirection",
    "DirLight2DiffuseColor", "DirLight2Direction", "DirLight3DiffuseColor", "DirLight3Direction",
    "MaterialEmissive", "MaterialAmbient", "MaterialDiffuse", "EnvMapCoefficient",
    "CameraPosition", "FogDistances", "FogColor", "ContrastMult",
    "ContrastAdd", "DetailTiling", "AlphaModulate", "ColorInterp",
    "RedGrade", "GreenGrade", "BlueGrade", "WaterSpecs",
};

// Indexed by matrix slot in the same way, so the order must follow the RQM_ numbering.
const char* const kRqMatrixNames[RQM_COUNT] = {"ProjMatrix", "ViewMatrix", "ObjMatrix", "NormalMatrix"};

namespace {

// Position i becomes attribute location i. GlobalColor must stay at 3, because RqExecSelectShader
// sets the global colour on that location by number.
const char* const kAttributeNames[7] = {"Position", "TexCoord0", "Normal", "GlobalColor",
                                        "BoneWeight", "BoneIndices", "Color2"};

// The first four values equal the component count minus one, which CommitUniforms relies on. The
// values up to REC_GLOBAL_COLOUR also index kBlockBytes, and REC_END or anything above it stops
// the reader.
enum RecordType : uint32_t {
    REC_1F = 0,
    REC_2F = 1,
    REC_3F = 2,
    REC_4F = 3,
    REC_MAT3 = 4,
    REC_MAT4 = 5,
    REC_BONES = 6,
    REC_GLOBAL_COLOUR = 7,
    REC_END = 8,
};

// Writer thread.
float g_globalColour[4] = {1, 1, 1, 1};
// Starts set so the first commit sends the initial white. There is one flag for all programs,
// because the colour is a vertex attribute value held by the GL context and not by a program.
uint8_t g_globalColourDirty = 1;

// Render thread.
RqShader* g_currentProgram = nullptr;
uint32_t g_failures = 0;

// Compiled shader objects shared between programs, matched by hash and then by the whole source text. A shader that
// failed to compile never enters. The programs using an entry hold references; the last one deletes it.
struct CompiledShader {
    uint32_t hash;
    uint32_t name;
    uint32_t refs;
    // The cache's own copy, needed because the queued source is freed once the build is over.
    char* source;
};

// An unordered array. Add may move it and Release may reorder it, so a pointer from Find holds
// only until the next of either.
struct ShaderCache {
    CompiledShader* entries = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    CompiledShader* Find(uint32_t hash, const char* source)
    {
        // The hash rejects most mismatches cheaply; the text comparison decides, so two sources
        // with equal hashes are never mixed up.
        for (uint32_t i = 0; i < count; i++)
            if (entries[i].hash == hash && std::strcmp(entries[i].source, source) == 0)
                return &entries[i];
        return nullptr;
    }
    bool Add(uint32_t hash, uint32_t name, const char* source)
    {
        if (count == capacity) {
            // Grows by about half plus a few: capacity 0 becomes 4, then 10, then 19.
            uint32_t grown = (3 * (capacity + 1)) / 2 + 3;
            auto* bigger = static_cast<CompiledShader*>(GameRealloc(entries, grown * sizeof(CompiledShader)));
            // The result goes to a separate pointer first, so entries and capacity keep their old
            // values on failure.
            if (!bigger)
                return false;
            entries = bigger;
            capacity = grown;
        }
        size_t length = std::strlen(source) + 1;
        char* copy = static_cast<char*>(GameMalloc(length));
        if (!copy)
            return false;
        std::memcpy(copy, source, length);
        // The count moves only after both allocations have succeeded. The new entry starts with
        // one reference, held by the program being built.
        entries[count++] = {hash, name, 1, copy};
        return true;
    }
    // Drops one reference to a shader; false when the cache does not hold it.
    bool Release(uint32_t name)
    {
        for (uint32_t i = 0; i < count; i++) {
            if (entries[i].name != name)
                continue;
            if (--entries[i].refs == 0) {
                glDeleteShader(name);
                GameFree(entries[i].source);
                // The last entry fills the gap: releasing A from A, B, C leaves C, B. If the
                // released entry is the last one, it is copied onto itself and dropped by the
                // count.
                entries[i] = entries[--count];
            }
            return true;
        }
        return false;
    }
};

// The caches live as long as the process: the GL context they belong to outlives any one render thread here.
ShaderCache g_fragmentCache;
ShaderCache g_vertexCache;

// Logs a source one statement per line, indented inside braces; a line that closes a block is not indented.
void LogStatements(const char* source)
{
    // For example, "void main(){a;}" gives three lines: "void main(){", an indented "a;" and "}".
    // The indent is one step at any depth greater than zero.
    int depth = 0;
    const char* start = source;
    for (const char* p = source; *p; p++) {
        if (*p != ';' && *p != '{' && *p != '}')
            continue;
        int length = static_cast<int>(p - start + 1);
        bool closes = *p == '}';
        if (closes && depth > 0)
            depth--;
        OsLogFormat("%s%.*s", depth > 0 && !closes ? "    " : "", length, start);
        if (*p == '{')
            depth++;
        start = p + 1;
    }
    // Text after the last delimiter, or a source without any, is still logged.
    if (*start)
        OsLogFormat("%s", start);
}

bool CheckCompile(GLuint shader, const char* source)
{
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status)
        return true;
    char log[512];
    GLsizei length = 0;
    // The log is cut to the buffer; length is what GL wrote without the terminator, and it bounds
    // the print.
    glGetShaderInfoLog(shader, sizeof(log), &length, log);
    OsLogFormat("Shader compile failed: %.*s", static_cast<int>(length), log);
    LogStatements(source);
    return false;
}

// A compiled shader for the source, shared when the same text was compiled before; 0 when it does not compile.
GLuint AcquireShader(ShaderCache& cache, GLenum kind, const char* source, uint8_t* owns)
{
    uint32_t hash = RqShaderStringHash(source);
    if (CompiledShader* hit = cache.Find(hash, source)) {
        // A hit adds a reference, so the caller must release the name just as it would a newly
        // compiled one. The owns flag only tells which program compiled it.
        hit->refs++;
        *owns = 0;
        return hit->name;
    }
    GLuint shader = glCreateShader(kind);
    GLint length = static_cast<GLint>(std::strlen(source));
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    if (!CheckCompile(shader, source)) {
        glDeleteShader(shader);
        return 0;
    }
    // A shader that cannot be recorded is given up as well, so each nonzero name returned here has
    // a cache entry.
    if (!cache.Add(hash, shader, source)) {
        glDeleteShader(shader);
        return 0;
    }
    *owns = 1;
    return shader;
}

// Names the cache does not know are deleted directly. Zeroing the caller's field makes a second
// release do nothing.
void ReleaseShader(ShaderCache& cache, uint32_t& name)
{
    if (name && !cache.Release(name))
        glDeleteShader(name);
    name = 0;
}

void DropProgram(RqShader* s)
{
    // GL postpones the deletion of a program in use, so it is unbound first. Clearing the pointer
    // also stops RqExecSelectShader from taking a later object at the same address for the current
    // one.
    if (g_currentProgram == s) {
        glUseProgram(0);
        g_currentProgram = nullptr;
    }
    if (s->program)
        glDeleteProgram(s->program);
    // Each name is zeroed once released, so the destructor can run this again after a failed build
    // without freeing anything twice.
    s->program = 0;
    ReleaseShader(g_fragmentCache, s->fragmentShader);
    ReleaseShader(g_vertexCache, s->vertexShader);
    s->ownsFragmentShader = s->ownsVertexShader = 0;
}

// Each failure path goes through DropProgram, leaving all names at zero, so the same object can be
// built again with edited source.
bool Build(RqShader* s, const char* fragment, const char* vertex)
{
    s->program = glCreateProgram();
    s->fragmentShader = AcquireShader(g_fragmentCache, GL_FRAGMENT_SHADER, fragment, &s->ownsFragmentShader);
    if (!s->fragmentShader) {
        DropProgram(s);
        return false;
    }
    s->vertexShader = AcquireShader(g_vertexCache, GL_VERTEX_SHADER, vertex, &s->ownsVertexShader);
    if (!s->vertexShader) {
        DropProgram(s);
        return false;
    }
    glAttachShader(s->program, s->vertexShader);
    glAttachShader(s->program, s->fragmentShader);
    // Attribute bindings take effect at link time, so they must come before glLinkProgram.
    for (GLuint i = 0; i < 7; i++)
        glBindAttribLocation(s->program, i, kAttributeNames[i]);
    glLinkProgram(s->program);
    GLint linked = 0;
    glGetProgramiv(s->program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[512];
        GLsizei length = 0;
        glGetProgramInfoLog(s->program, sizeof(log), &length, log);
        OsLogFormat("Shader link failed: %.*s", static_cast<int>(length), log);
        LogStatements(fragment);
        LogStatements(vertex);
        DropProgram(s);
        return false;
    }
    // glUniform1i acts on the program in use, so it is made current before the sampler units are
    // set. It stays current afterwards, and g_currentProgram has to record that.
    glUseProgram(s->program);
    g_currentProgram = s;
    // Diffuse reads texture unit 0 and EnvMap unit 1. The location is -1 when the program has no
    // such active uniform.
    GLint sampler = glGetUniformLocation(s->program, "Diffuse");
    if (sampler >= 0)
        glUniform1i(sampler, 0);
    sampler = glGetUniformLocation(s->program, "EnvMap");
    if (sampler >= 0)
        glUniform1i(sampler, 1);
    // Names the program does not use get -1, which makes CommitUniforms skip them. Relaxed stores
    // suffice here because the release store of buildState follows in RqExecBuildShader.
    for (uint32_t i = 0; i < RQM_COUNT; i++)
        s->matrices[i].location.store(glGetUniformLocation(s->program, kRqMatrixNames[i]), std::memory_order_relaxed);
    for (uint32_t i = 0; i < RQU_COUNT; i++)
        s->uniforms[i].location.store(glGetUniformLocation(s->program, kRqUniformNames[i]), std::memory_order_relaxed);
    s->bonesLocation.store(glGetUniformLocation(s->program, "Bones"), std::memory_order_relaxed);
    return true;
}

// Turns the alpha-test block of a fragment source into a comment: "/*ATBEGIN*/" loses its "*/", "/*ATEND*/" its "/*".
void CommentOutAlphaTest(char* text)
{
    for (char* p = std::strstr(text, "/*ATBEGIN*/"); p; p = std::strstr(p + 11, "/*ATBEGIN*/")) {
        p[9] = ' ';
        p[10] = ' ';
    }
    for (char* p = std::strstr(text, "/*ATEND*/"); p; p = std::strstr(p + 9, "/*ATEND*/")) {
        p[0] = ' ';
        p[1] = ' ';
    }
}

// Header of the uniform, matrix and colour records. Bone records differ: a row count follows the
// type instead of an index.
void PutRecordHeader(RenderQueue* q, uint32_t type, uint32_t index)
{
    q->PutU32(type);
    q->PutU32(index);
}

} // namespace

// Multiplies by 33 and adds each byte, wrapping at 32 bits: "ab" gives 97 * 33 + 98 = 3299, and
// the final fold adds 3299 >> 5 = 103, making 3402. Reading bytes as unsigned gives the same hash
// whether or not char is signed.
uint32_t RqShaderStringHash(const char* text)
{
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        h = h * 33 + *p;
    return h + (h >> 5);
}

// Compares bits, not values: 0.0 and -0.0 count as different, and a matrix holding NaN equals its
// exact copy.
bool RqMatrixEqual(const float* a, const float* b) { return std::memcmp(a, b, 64) == 0; }

// Points at the live writer-side array, so its contents change with the next SetGlobalColour.
const float* RqGlobalColour() { return g_globalColour; }

// ---- Writer side ----

RqShader* RqShaderCreate(char* fragmentSource, char* vertexSource, uint32_t key)
{
    // The object comes back before it is built. Both sources now belong to the render thread,
    // which releases them with GameFree, so they must come from that allocator and not be touched
    // again by the caller.
    RqShader* s = new RqShader;
    RenderQueue* q = gRenderQueue;
    q->Begin(rqBuildShader);
    q->PutPtr(s);
    q->PutPtr(fragmentSource);
    q->PutPtr(vertexSource);
    q->PutU32(key);
    q->Commit();
    return s;
}

// Queued rather than done here, so commands already appended with this pointer run first. The
// writer must not use the shader after this call.
void RqShaderDelete(RqShader* shader)
{
    RenderQueue* q = gRenderQueue;
    q->Begin(rqDeleteShader);
    q->PutPtr(shader);
    q->Commit();
}

void RqShader::SetUniform(uint32_t slot, const float* values, int32_t type)
{
    // type is the component count, 1 to 4; anything else is ignored, as is an unknown slot.
    if (slot >= RQU_COUNT || type < 1 || type > 4)
        return;
    RqUniformSlot& u = uniforms[slot];
    u.type = type;
    bool differs = false;
    // Only the first type components are compared and copied. Setting equal values again leaves
    // the dirty flag as it was, so a pending change is still sent.
    for (int32_t i = 0; i < type; i++)
        differs |= u.value[i] != values[i];
    if (!differs)
        return;
    std::memcpy(u.value, values, static_cast<size_t>(type) * sizeof(float));
    u.dirty = 1;
}

void RqShader::SetMatrix(uint32_t slot, const float* matrix)
{
    if (slot >= RQM_COUNT || RqMatrixEqual(matrices[slot].matrix, matrix))
        return;
    std::memcpy(matrices[slot].matrix, matrix, 64);
    matrices[slot].dirty = 1;
}

void RqShader::SetBones(uint32_t rows, const float* data)
{
    RenderQueue* q = gRenderQueue;
    // Each row is four floats, 16 bytes; the extra 64 cover the command's other words. For 72 rows
    // that is 1152 + 64 = 1216 bytes.
    q->Reserve(static_cast<size_t>(rows) * 16 + 64);
    q->Begin(rqSelectShader);
    q->PutPtr(this);
    // Bones bypass the dirty flags: the rows go straight into a command of their own, which also
    // makes this program current.
    q->PutU32(REC_BONES);
    q->PutU32(rows);
    q->PutBlock(data, static_cast<size_t>(rows) * 16);
    q->PutU32(REC_END);
    q->Commit();
}

void RqShader::SetGlobalColour(const float* rgba)
{
    std::memcpy(g_globalColour, rgba, sizeof(g_globalColour));
    g_globalColourDirty = 1;
}

void RqShader::CommitUniforms()
{
    RenderQueue* q = gRenderQueue;
    // With the 24 uniforms at 24 bytes each, four matrices at 72 and the colour at 24, the records
    // come to at most 888 bytes before any alignment.
    q->Reserve(1024);
    // The command is sent even when nothing is dirty, since it also selects the program.
    q->Begin(rqSelectShader);
    q->PutPtr(this);
    for (uint32_t i = 0; i < RQU_COUNT; i++) {
        RqUniformSlot& u = uniforms[i];
        // A value skipped for its location keeps its dirty flag, so it is looked at again in the
        // next commit.
        if (!u.dirty || u.location.load(std::memory_order_relaxed) == -1)
            continue;
        PutRecordHeader(q, static_cast<uint32_t>(u.type - 1), i);
        q->PutBlock(u.value, static_cast<size_t>(u.type) * sizeof(float));
        u.dirty = 0;
    }
    for (uint32_t i = 0; i < RQM_COUNT; i++) {
        RqMatrixSlotData& m = matrices[i];
        if (!m.dirty || m.location.load(std::memory_order_relaxed) == -1)
            continue;
        // The normal matrix is sent with all 64 bytes too; the reader picks out the 3x3 part.
        PutRecordHeader(q, i == RQM_NORMAL ? REC_MAT3 : REC_MAT4, i);
        q->PutBlock(m.matrix, 64);
        m.dirty = 0;
    }
    if (g_globalColourDirty) {
        PutRecordHeader(q, REC_GLOBAL_COLOUR, 0);
        q->PutBlock(g_globalColour, 16);
        g_globalColourDirty = 0;
    }
    // The handler has no record count and stops only at this mark.
    q->PutU32(REC_END);
    q->Commit();
}

// ---- Render side ----

RqShader::~RqShader() { DropProgram(this); }

bool RqShaderCurrentUsable()
{
    // Relaxed is enough because buildState is stored on this same render thread.
    return g_currentProgram && g_currentProgram->buildState.load(std::memory_order_relaxed) == RQ_BUILD_OK;
}

uint32_t RqShaderFailureCount() { return g_failures; }

void RqShaderRenderReset()
{
    glUseProgram(0);
    g_currentProgram = nullptr;
}

void RqExecBuildShader(RqReader& r)
{
    auto* s = static_cast<RqShader*>(r.Ptr());
    char* fragment = static_cast<char*>(r.Ptr());
    char* vertex = static_cast<char*>(r.Ptr());
    uint32_t key = r.U32();
    bool ok = fragment && vertex && Build(s, fragment, vertex);
    // Retries only when the marker is present; otherwise the text would be unchanged.
    if (!ok && fragment && vertex && std::strstr(fragment, "/*ATBEGIN*/")) {
        // Second attempt without the alpha-test block (sized to the source: it cannot overflow).
        size_t length = std::strlen(fragment) + 1;
        char* edited = static_cast<char*>(GameMalloc(length));
        if (edited) {
            std::memcpy(edited, fragment, length);
            CommentOutAlphaTest(edited);
            ok = Build(s, edited, vertex);
            // The cache made its own copy during Build, so the edited text can go.
            GameFree(edited);
        }
    }
    // Ends the ownership taken over in RqShaderCreate, whether the build worked or not.
    GameFree(fragment);
    GameFree(vertex);
    s->key = key;
    if (!ok) {
        g_failures++;
        OsLogFormat("rqBuildShader: program for key 0x%x failed to build; it will not draw", key);
    }
    // Stored last and with release order, so a thread that reads the state with acquire also sees
    // the locations and key written before it.
    s->buildState.store(ok ? RQ_BUILD_OK : RQ_BUILD_FAILED, std::memory_order_release);
}

void RqExecSelectShader(RqReader& r)
{
    auto* s = static_cast<RqShader*>(r.Ptr());
    // Skips the GL call when the program is already in use. A failed build has program 0, so
    // selecting it unbinds any program while its records are still read through.
    if (s != g_currentProgram) {
        glUseProgram(s->program);
        g_currentProgram = s;
    }
    // Payload bytes by record type. Bones have 0 here because their size comes from the row count.
    static const uint32_t kBlockBytes[8] = {4, 8, 12, 16, 64, 64, 0, 16};
    for (;;) {
        uint32_t type = r.U32();
        if (type >= REC_END)
            return;
        if (type == REC_BONES) {
            uint32_t rows = r.U32();
            // The rows are consumed before the location is checked, so the reader reaches the next
            // record even when the program has no Bones uniform.
            const uint8_t* block = r.Block(static_cast<size_t>(rows) * 16);
            int32_t location = s->bonesLocation.load(std::memory_order_relaxed);
            if (location >= 0 && s->program) {
                float* rowsData = const_cast<float*>(reinterpret_cast<const float*>(block));
                glUniform4fv(location, static_cast<GLsizei>(rows), rowsData);
            }
            continue;
        }
        uint32_t index = r.U32();
        const float* data = reinterpret_cast<const float*>(r.Block(kBlockBytes[type]));
        // This value applies while attribute array 3 is disabled. It is context state, so it is
        // set even without a usable program.
        if (type == REC_GLOBAL_COLOUR) {
            glVertexAttrib4fv(3, data);
            continue;
        }
        int32_t location = -1;
        // The type decides which table the index refers to; an index out of range leaves -1 and
        // the record is dropped.
        if (type <= REC_4F && index < RQU_COUNT)
            location = s->uniforms[index].location.load(std::memory_order_relaxed);
        else if (index < RQM_COUNT)
            location = s->matrices[index].location.load(std::memory_order_relaxed);
        if (location < 0 || !s->program)
            continue;
        switch (type) {
        case REC_1F: glUniform1fv(location, 1, data); break;
        case REC_2F: glUniform2fv(location, 1, data); break;
        case REC_3F: glUniform3fv(location, 1, data); break;
        case REC_4F: glUniform4fv(location, 1, data); break;
        case REC_MAT3: {
            // Keeps the first three floats of each of the first three columns: elements 3, 7 and
            // 11 to 15 are left out, since GL expects nine tightly packed values.
            const float m3[9] = {data[0], data[1], data[2], data[4], data[5], data[6], data[8], data[9], data[10]};
            glUniformMatrix3fv(location, 1, GL_FALSE, m3);
            break;
        }
        case REC_MAT4: glUniformMatrix4fv(location, 1, GL_FALSE, data); break;
        default: break;
        }
    }
}

// Runs the destructor on the render thread, where DropProgram can make its GL calls.
void RqExecDeleteShader(RqReader& r) { delete static_cast<RqShader*>(r.Ptr()); }
