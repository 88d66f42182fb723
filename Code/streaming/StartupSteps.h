#pragma once
#include <cstdint>

class CCollisionShape;

// The game's start-up steps: boot data when the front end starts, game data once per process, and three stages
// around the level files of every new game. Each stage that fails returns 0 at once, the step that stopped it having
// logged one line naming itself and what it lacked (StartupStopReason keeps it).

// Boot data: text, the reflective and building pipelines, the frame clock, the touch layouts and shop textures.
// 1, or 0 when a pipeline cannot be made.
int32_t InitialiseBootData();
// Game data once per process: static collision shapes, handling, surfaces, ped statistics and decisions, the colour
// and population cycles, the car recordings, the audio event volumes, the ped IK tables.
// 0 when a required data file is missing or refused (the reader has said which).
int32_t LoadGameDataOnce();
// Fills the 32 static collision shapes.
void BuildStaticCollisionShapes();
// Before the level files: pools, the generic and particle dictionaries, world systems, the animation library,
// the model store, the standard archives, the settings and fight files. 1, or 0 when a set-up step fails.
int32_t InitialiseGameStage1(const char* levelFile);
// After the level files: streaming, animations, game variables, with their loading-screen captions. 1, or 0 when
// the road signs cannot be set up.
int32_t InitialiseGameStage2();
// After the main script has started. 1.
int32_t InitialiseGameStage3();
// The line of the step that stopped the last stage to stop (naming the step and what it lacked); empty when the
// last stages ran through. Boot data and game stage 1 clear it.
const char* StartupStopReason();
// Every entry of the special-model-id table becomes -1.
void ResetSpecialModelIds();
// The world distance factor that scales the parked-car spawn radius; no start-up step changes it from 1.
inline float WorldDistanceFactor = 1.0f;

// The static collision shapes and the users' indexes into them.
enum {
    STATIC_SHAPE_HIERARCHY = 0,
    STATIC_SHAPE_CUTSCENE_FIRST = 1, // 1-5 sized here as shape 0, 6-20 left to the cutscene player
    STATIC_SHAPE_PED = 21,
    STATIC_SHAPE_PED_DETAIL = 22,
    STATIC_SHAPE_MODEL_374 = 23, // 23-30: fixed models 374-381
    STATIC_SHAPE_WEAPON = 31,
    STATIC_SHAPE_COUNT = 32,
};
CCollisionShape& StaticCollisionShape(int32_t index);
// The static shape of a fixed model 374 to 381; null for any other model.
CCollisionShape* StaticCollisionShapeOfModel(int32_t modelId);
// The level file name kept by stage 1.
const char* CurrentLevelFile();
