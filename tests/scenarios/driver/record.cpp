/*
 * Keeps a running log of the current scenario in memory and turns its first failure into files on
 * disk. A doctest listener starts a new log with each test case and feeds in failed asserts,
 * failure messages and exceptions, beside the lines that other code adds through Note. The first
 * failure saves the picture and the log; the end of a failed case writes the log once more. All of
 * it rests on one global record, so the name, times and failure folder belong to the case started
 * last.
 */
#include "driver/record.h"

#include <windows.h>

#include <doctest/doctest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "driver/kit.h"
#include "driver/screen.h"

namespace scenario {
namespace {

struct Record {
  std::string name;
  DWORD start = 0;
  std::vector<std::string> lines;
  bool failed = false;
};

Record gRecord;

// Opening the file empties it, so a second call replaces the earlier log with the longer one.
void Writeactions() {
  std::ofstream log(std::filesystem::path(Failurefolder()) / "actions.log");
  for (const std::string& line : gRecord.lines) log << line << '\n';
}

// At the first failure, while the screen still shows it.
void Failed(const std::string& what) {
  // Noted before the return, so later failures reach the log too, though only the first takes a
  // picture.
  Note("FAILED: " + what);
  if (gRecord.failed) return;
  gRecord.failed = true;
  Savescreen((std::filesystem::path(Failurefolder()) / "screen.bmp").string());
  Writeactions();
}

std::string Place(const char* file, int line) {
  return std::filesystem::path(file).filename().string() + ":" + std::to_string(line);
}

// Follows doctest's run to know the scenario's name and its first failure.
struct Listener : doctest::IReporter {
  explicit Listener(const doctest::ContextOptions&) {}
  void report_query(const doctest::QueryData&) override {}
  void test_run_start() override {}
  void test_run_end(const doctest::TestRunStats&) override {}
  void test_case_start(const doctest::TestCaseData& data) override {
    // The reset comes before the first Note, which reads the new start time and appends to the new
    // lines.
    gRecord = Record{data.m_name, GetTickCount(), {}, false};
    Note(std::string("scenario \"") + data.m_name + "\"");
  }
  void test_case_reenter(const doctest::TestCaseData&) override {}
  // scripts/test counts these lines: doctest's own summary counts the scenarios outside --first and --last too.
  void test_case_end(const doctest::CurrentTestCaseStats& stats) override {
    // Adds what was noted after the first failure wrote the log.
    if (gRecord.failed) Writeactions();
    std::printf("scenario %s (%.1f s): %s\n", stats.testCaseSuccess ? "passed" : "failed",
                (GetTickCount() - gRecord.start) / 1000.0, gRecord.name.c_str());
    std::fflush(stdout);
  }
  void test_case_exception(const doctest::TestCaseException& exception) override {
    Failed(std::string("exception: ") + exception.error_string.c_str());
  }
  void subcase_start(const doctest::SubcaseSignature& subcase) override {
    Note(std::string("subcase \"") + subcase.m_name.c_str() + "\"");
  }
  void subcase_end() override {}
  void log_assert(const doctest::AssertData& data) override {
    if (!data.m_failed) return;
    std::ostringstream what;  // the message of a ..._MESSAGE check travels as a context
    for (int i = 0; i < get_num_active_contexts(); ++i) {
      get_active_contexts()[i]->stringify(&what);
      what << "; ";
    }
    what << data.m_expr << " at " << Place(data.m_file, data.m_line);
    Failed(what.str());
  }
  void log_message(const doctest::MessageData& data) override {
    // A plain MESSAGE has only warning severity and is passed over; FAIL and FAIL_CHECK set one of
    // these bits.
    const bool failure = data.m_severity & (doctest::assertType::is_check | doctest::assertType::is_require);
    if (failure) Failed(std::string(data.m_string.c_str()) + " at " + Place(data.m_file, data.m_line));
  }
  void test_case_skipped(const doctest::TestCaseData&) override {}
};

REGISTER_LISTENER("record", 1, Listener);

}  // namespace

void Note(std::string_view line) {
  char time[16];
  // Unsigned subtraction stays right when the tick count wraps. Even its largest value,
  // "4294967.295 ", fits in the 16 bytes.
  std::snprintf(time, sizeof time, "%7.3f ", (GetTickCount() - gRecord.start) / 1000.0);
  gRecord.lines.push_back(time + std::string(line));
}

bool Scenariofailed() { return gRecord.failed; }

std::string Scenarioname() {
  std::string name;
  // "Open (F3)" becomes "Open--F3-". The cast matters because isalnum is undefined for negative
  // char values.
  for (const char c : gRecord.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  return name.empty() ? "scenario" : name;
}

std::string Failurefolder() {
  const std::filesystem::path folder = std::filesystem::path(Keptfolder("failed")) / Scenarioname();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder.string();
}

void Keepfolder(const std::string& folder) {
  const std::filesystem::path kept = std::filesystem::path(Failurefolder()) / "folder";
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || extension == ".exe" || extension == ".dll") continue;
    // The path below the folder is kept, so logs\a.txt lands in folder\logs\a.txt; its parent is
    // made here because the loop skips directory entries.
    const std::filesystem::path target = kept / std::filesystem::relative(entry.path(), folder);
    std::filesystem::create_directories(target.parent_path(), error);
    Copyfile(entry.path(), target);
  }
}

}  // namespace scenario
