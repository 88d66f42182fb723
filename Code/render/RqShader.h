#pragma once
#include <atomic>
#include <cstdint>

// Uniform slots of every program, in slot order.
enum RqUniform : uint32_t {
    RQU_AMBIENT_LIGHT_COLOR = 0,
    RQU_DIR_LIGHT_DIFFUSE_COLOR,
    RQU_DIR_LIGHT_DIRECTION,
    RQU_DIR_BACK_LIGHT_DIRECTION,
    RQU_DIR_LIGHT2_DIFFUSE_COLOR,
    RQU_DIR_LIGHT2_DIRECTION,
    RQU_DIR_LIGHT3_DIFFUSE_COLOR,
    RQU_DIR_LIGHT3_DIRECTION,
    RQU_MATERIAL_EMISSIVE,
    RQU_MATERIAL_AMBIENT,
    RQU_MATERIAL_DIFFUSE,
    RQU_ENV_MAP_COEFFICIENT,
    RQU_CAMERA_POSITION,
    RQU_FOG_DISTANCES,
    RQU_FOG_COLOR,
    RQU_CONTRAST_MULT,
    RQU_CONTRAST_ADD,
    RQU_DETAIL_TILING,
    RQU_ALPHA_MODULATE,
    RQU_COLOR_INTERP,
    RQU_RED_GRADE,
    RQU_GREEN_GRADE,
    RQU_BLUE_GRADE,
    RQU_WATER_SPECS,
    RQU_COUNT
};

enum RqMatrixSlot : uint32_t {
    RQM_PROJ = 0,
    RQM_VIEW,
    RQM_OBJ,
    RQM_NORMAL, // sent as the upper-left 3 x 3
    RQM_COUNT
};

// Uniform and matrix names by slot.
extern const char* const kRqUniformNames[RQU_COUNT];
extern const char* const kRqMatrixNames[RQM_COUNT];

// What the render thread made of a program's build.
enum RqShaderBuild : uint8_t {
    RQ_BUILD_PENDING = 0,
    RQ_BUILD_OK = 1,
    RQ_BUILD_FAILED = 2, // reported; never used for drawing
};

struct RqUniformSlot {
    std::atomic<int32_t> location{-2}; // -2 not yet looked up, -1 not in the program
    uint8_t dirty = 1;
    float value[4] = {1, 1, 1, 1};
    int32_t type = 4;
};

struct RqMatrixSlotData {
    std::atomic<int32_t> location{-2};
    uint8_t dirty = 1;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// One linked GLSL program and its uniform table. Values are set on the writer thread and travel to the render thread
// only when they changed, inside rqSelectShader.
class RqShader {
public:
    RqUniformSlot uniforms[RQU_COUNT];
    RqMatrixSlotData matrices[RQM_COUNT];
    std::atomic<int32_t> bonesLocation{-1};
    uint32_t fragmentShader = 0;
    uint32_t vertexShader = 0;
    uint8_t ownsFragmentShader = 0;
    uint8_t ownsVertexShader = 0;
    uint32_t program = 0;
    uint32_t key = 0xFFFFFFFFu;
    std::atomic<uint8_t> buildState{RQ_BUILD_PENDING};

    // Render thread (rqDeleteShader).
    virtual ~RqShader();
    // type: number of components 1..4; marks the slot only when a component changed.
    virtual void SetUniform(uint32_t slot, const float* values, int32_t type);
    virtual void SetMatrix(uint32_t slot, const float* matrix);
    // Sends rows x 4 floats to "Bones" at once.
    virtual void SetBones(uint32_t rows, const float* data);
    virtual void SetGlobalColour(const float* rgba);
    // Appends rqSelectShader with every changed value.
    virtual void CommitUniforms();
};

// Writer thread. The sources must be GameMalloc'ed copies: the render thread frees them.
RqShader* RqShaderCreate(char* fragmentSource, char* vertexSource, uint32_t key);
void RqShaderDelete(RqShader* shader);
bool RqMatrixEqual(const float* a, const float* b);
uint32_t RqShaderStringHash(const char* text);
// Writer thread: the global colour shadow (the constant GlobalColor attribute).
const float* RqGlobalColour();

// Render thread: the program in use can draw (built and linked).
bool RqShaderCurrentUsable();
// Render thread: compile/link failures so far (for tests and diagnostics).
uint32_t RqShaderFailureCount();
