#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the object ends. Path() and File() give UTF-8 paths.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

namespace Kova::Testing {

class TTempFolder {
public:
  TTempFolder() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    FPath = std::filesystem::temp_directory_path() /
            ("kova-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(FPath);
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  std::string Path() const { return Utf8(FPath); }
  std::string File(const std::string& name) const { return Utf8(FPath / name); }

private:
  static std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  }
  std::filesystem::path FPath;
};

}  // namespace Kova::Testing
