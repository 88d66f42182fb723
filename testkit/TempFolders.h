#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

// A fresh temporary data folder and user folder, removed with everything in them on destruction.
// Paths given to the writers are relative to the folder and may contain sub-folders, created as needed.
class TempFolders {
public:
    TempFolders();
    ~TempFolders();
    TempFolders(const TempFolders&) = delete;
    TempFolders& operator=(const TempFolders&) = delete;

    const std::string& Root() const { return m_root; }
    const std::string& DataFolder() const { return m_data; }
    const std::string& UserFolder() const { return m_user; }

    std::string WriteData(std::string_view relPath, const std::vector<uint8_t>& bytes) const;
    std::string WriteData(std::string_view relPath, std::string_view text) const;
    std::string WriteUser(std::string_view relPath, const std::vector<uint8_t>& bytes) const;
    std::string WriteUser(std::string_view relPath, std::string_view text) const;

    // Makes these the process's host folders (what the game's file layer opens against).
    void Install() const;

private:
    std::string m_root, m_data, m_user;
};

// Writes a whole file, creating missing parent folders; returns the path.
std::string WriteFile(const std::string& path, const void* data, size_t size);
std::vector<uint8_t> ReadFile(const std::string& path);
bool FileExists(const std::string& path);
void RemoveTree(const std::string& path);

} // namespace testkit
