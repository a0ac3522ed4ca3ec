#pragma once
// A fresh folder under the system's temporary folder for one test, removed
// with everything in it afterwards, and raw byte access to the files in it
// that does not go through the file store.
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>
#include <algorithm>
#include <string>

#include "Kova.Platform.Files.h"

namespace Kova::Testing {

class TTempFolder {
public:
  TTempFolder() {
    std::random_device random;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kova-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path);
    FPath = path.string();
  }
  ~TTempFolder() {
    std::error_code ignored;
#ifdef _WIN32
    // Long paths made by a test need the extended form to be removed.
    std::filesystem::remove_all("\\\\?\\" + FPath, ignored);
#endif
    std::filesystem::remove_all(FPath, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return FPath; }
  // The path of a name (or relative path with the platform's separator) inside.
  std::string operator/(const std::string& name) const { return FPath + PlatformFiles::PathDelim + name; }
  // The path of a chain of names inside.
  std::string At(std::initializer_list<std::string> names) const {
    std::string path = FPath;
    for (const std::string& name : names) path += PlatformFiles::PathDelim + name;
    return path;
  }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
  // Names of everything directly in a folder, sorted.
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::string FPath;
};

}  // namespace Kova::Testing
