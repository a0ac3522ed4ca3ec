#pragma once
// A new empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
#include <atomic>
#include <filesystem>
#include <string>

namespace Kova::Testing {

class TTempFolder {
public:
  TTempFolder() {
    static std::atomic<int> counter{0};
    const auto stamp = std::filesystem::file_time_type::clock::now().time_since_epoch().count();
    FPath = std::filesystem::temp_directory_path() /
            ("kova-test-" + std::to_string(stamp) + "-" + std::to_string(counter.fetch_add(1)));
    std::filesystem::create_directories(FPath);
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // A path below the folder as UTF-8 text.
  std::string Text(const std::filesystem::path& relative = {}) const {
    const std::u8string text = (relative.empty() ? FPath : FPath / relative).u8string();
    return std::string(text.begin(), text.end());
  }

private:
  std::filesystem::path FPath;
};

}  // namespace Kova::Testing
