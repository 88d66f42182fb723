/*
 * Gives a test its own data and user folders on disk, with helpers to write, read, probe and
 * remove files. Both Write methods prefix the folder and go through WriteFile, which throws on
 * failure; the other helpers report a failure by their result or not at all.
 */
#include "testkit/TempFolders.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "OS/OsHostPaths.h"

namespace testkit {

namespace fs = std::filesystem;

TempFolders::TempFolders()
{
    std::string tmpl = (fs::temp_directory_path() / "vrx-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so tmpl holds the real folder name
    // afterwards.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_root = tmpl;
    m_data = m_root + "/data";
    m_user = m_root + "/user";
    fs::create_directories(m_data);
    fs::create_directories(m_user);
}

TempFolders::~TempFolders() { RemoveTree(m_root); }

std::string TempFolders::WriteData(std::string_view relPath, const std::vector<uint8_t>& bytes) const
{
    return WriteFile(m_data + "/" + std::string(relPath), bytes.data(), bytes.size());
}

std::string TempFolders::WriteData(std::string_view relPath, std::string_view text) const
{
    return WriteFile(m_data + "/" + std::string(relPath), text.data(), text.size());
}

std::string TempFolders::WriteUser(std::string_view relPath, const std::vector<uint8_t>& bytes) const
{
    return WriteFile(m_user + "/" + std::string(relPath), bytes.data(), bytes.size());
}

std::string TempFolders::WriteUser(std::string_view relPath, std::string_view text) const
{
    return WriteFile(m_user + "/" + std::string(relPath), text.data(), text.size());
}

void TempFolders::Install() const { OsHostSetFolders({m_data, m_user}); }

std::string WriteFile(const std::string& path, const void* data, size_t size)
{
    fs::path p(path);
    // A bare file name has no parent folder to create.
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A failed open ends up here too, because the stream is then already in a failed state.
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// With an error code the check does not throw; an error counts as false.
bool FileExists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

// Errors are dropped instead of thrown, which the TempFolders destructor relies on.
void RemoveTree(const std::string& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
}

} // namespace testkit
