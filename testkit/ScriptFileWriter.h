#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

// Bytecode of one code block: 16-bit opcodes followed by typed operands, little-endian. Labels are named places in
// the block; a label operand is written as a 32-bit integer operand and resolved when the block is placed: a
// script-space offset for main code, minus the offset into the block for code compiled to run anywhere (missions
// and streamed scripts).
class ScriptCode {
public:
    // An opcode; `negate` sets bit 15 (the condition is inverted).
    ScriptCode& Op(uint16_t opcode, bool negate = false);

    ScriptCode& End();                                            // type 0
    ScriptCode& Int(int32_t v);                                   // type 1
    ScriptCode& Global(uint16_t offset);                          // type 2
    ScriptCode& Local(uint16_t index);                            // type 3
    ScriptCode& Int8(int8_t v);                                   // type 4
    ScriptCode& Int16(int16_t v);                                 // type 5
    ScriptCode& Float(float v);                                   // type 6
    // Array elements (types 7, 8, 12, 13, 18, 19): base, index variable, and whether the index variable is global.
    ScriptCode& GlobalArray(uint16_t base, uint16_t indexVar, bool globalIndex);
    ScriptCode& LocalArray(uint16_t base, uint16_t indexVar, bool globalIndex);
    ScriptCode& ShortText(std::string_view text);                 // type 9, 8 bytes
    ScriptCode& GlobalShortText(uint16_t offset);                 // type 10
    ScriptCode& LocalShortText(uint16_t index);                   // type 11
    ScriptCode& GlobalShortTextArray(uint16_t base, uint16_t indexVar, bool globalIndex);   // type 12
    ScriptCode& LocalShortTextArray(uint16_t base, uint16_t indexVar, bool globalIndex);    // type 13
    ScriptCode& Text(std::string_view text);                      // type 14, a length byte and the characters
    ScriptCode& LongText(std::string_view text);                  // type 15, 16 bytes
    ScriptCode& GlobalLongText(uint16_t offset);                  // type 16
    ScriptCode& LocalLongText(uint16_t index);                    // type 17
    ScriptCode& GlobalLongTextArray(uint16_t base, uint16_t indexVar, bool globalIndex);    // type 18
    ScriptCode& LocalLongTextArray(uint16_t base, uint16_t indexVar, bool globalIndex);     // type 19
    // Any bytes, for operands no valid script holds.
    ScriptCode& Raw(const std::vector<uint8_t>& bytes);

    // Marks the current place as a label, and writes a label operand (type 1) that refers to one.
    ScriptCode& Label(const std::string& name);
    ScriptCode& LabelRef(const std::string& name);

    // Common commands.
    ScriptCode& Wait(int32_t ms) { return Op(1).Int(ms); }
    ScriptCode& Jump(const std::string& label) { return Op(2).LabelRef(label); }
    ScriptCode& JumpIfFalse(const std::string& label) { return Op(77).LabelRef(label); }
    ScriptCode& EndThread() { return Op(78); }
    ScriptCode& Call(const std::string& label) { return Op(80).LabelRef(label); }
    ScriptCode& Return() { return Op(81); }
    ScriptCode& If(int32_t n) { return Op(214).Int(n); }

    size_t Size() const { return m_bytes.size(); }
    // Offset of a label inside the block.
    int32_t OffsetOf(const std::string& name) const;
    // The block placed at `origin` (its script-space offset) with positive labels, or with negative labels.
    std::vector<uint8_t> Bytes(int32_t origin) const;
    std::vector<uint8_t> RelocatableBytes() const;

private:
    ScriptCode& TypeByte(uint8_t type);
    ScriptCode& U16(uint16_t v);
    ScriptCode& U32(uint32_t v);
    ScriptCode& Array(uint8_t type, uint16_t base, uint16_t indexVar, bool globalIndex);
    ScriptCode& Fixed(std::string_view text, size_t width);
    std::vector<uint8_t> Resolve(int32_t origin, bool negative) const;

    std::vector<uint8_t> m_bytes;
    std::map<std::string, int32_t> m_labels;
    std::vector<std::pair<size_t, std::string>> m_refs;   // payload offset of each label operand
};

// One entry of the streamed-script directory.
struct StreamedScriptEntry {
    std::string name;   // at most 20 characters
    uint32_t offset;
    uint32_t size;
};

// A whole script file: the segment chain (global variables, model names, mission table, streamed-script directory),
// the main code, and the missions after the main part.
struct ScriptFile {
    uint32_t globalBytes = 0;               // the global variable area after segment 1's header
    std::vector<std::string> modelNames;    // entry 0 included; names of at most 24 characters
    int16_t secondCount = 0;
    uint32_t fifthValue = 0;
    uint32_t largestStreamedSize = 0;
    std::vector<StreamedScriptEntry> streamed;
    // The missions under which any ped or vehicle is a camera-marker target: with any, a segment after the
    // streamed-script directory holds the tag "TGTS" and five names of 8 characters (the rest empty).
    std::vector<std::string> targetScripts;
    ScriptCode main;
    std::vector<ScriptCode> missions;
};

// Where the writer put the parts of a script file.
struct ScriptFileLayout {
    int32_t modelNames = 0;          // segment 2
    int32_t missionTable = 0;        // segment 3
    int32_t streamedDirectory = 0;   // segment 4
    int32_t targetScripts = -1;      // the target-script names' segment, -1 without one
    int32_t code = 0;                // the main code
    int32_t mainSize = 0;            // the end of the main code: the size of the main part
    std::vector<int32_t> missions;   // each mission's file offset
};

// Writes the script file format byte for byte; `layout` (optional) receives the offsets.
std::vector<uint8_t> WriteScriptFile(const ScriptFile& file, ScriptFileLayout* layout = nullptr);

} // namespace testkit
