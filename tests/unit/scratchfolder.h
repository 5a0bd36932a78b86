// An empty folder that goes away with the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class Scratchfolder {
 public:
  Scratchfolder() : path_(std::filesystem::temp_directory_path() / "karveth-XXXXXX") {
    if (!mkdtemp(path_.data())) std::abort();
  }
  Scratchfolder(const Scratchfolder&) = delete;
  Scratchfolder& operator=(const Scratchfolder&) = delete;
  ~Scratchfolder() { std::filesystem::remove_all(path_); }

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
