#include "engine/startup/commandline.h"
#include "tests/unit/check.h"

using Arguments = std::vector<std::string>;

TEST_CASE("start-up: the command line splits as the run-time splits it") {
  CHECK(Splitcommandline(R"(karveth.exe "C:\My files\a.exe" a "" b)") ==
        Arguments{"karveth.exe", R"(C:\My files\a.exe)", "a", "", "b"});
  CHECK(Splitcommandline(R"(x a\\\"b "c\\" d\e)") == Arguments{"x", R"(a\"b)", R"(c\)", R"(d\e)"});
  CHECK(Splitcommandline("  \t ").empty());
}

TEST_CASE("start-up: options and the debuggee of the command line") {
  Startcommand attach = Parsestartcommand({"-p", "1234"});
  CHECK(attach.jitprocessid == 1234);
  CHECK(!attach.debuggee);
  Startcommand jit = Parsestartcommand({"-AEDEBUG", "1234", "88"});
  CHECK(jit.jitprocessid == 1234);
  CHECK(jit.jitevent == 88);
  CHECK(Parsestartcommand({"-service"}).servicemode);
  CHECK(Parsestartcommand({"-p", "x"}).jitprocessid == 0);

  // Too few arguments for an option: it is a debuggee's name.
  Startcommand alone = Parsestartcommand({"-p"});
  CHECK(alone.debuggee);
  CHECK(alone.exepath.view() == "-p.exe");

  Startcommand program = Parsestartcommand({R"(C:\work\counter)", "a", "", "b"});
  CHECK(program.exepath.view() == R"(C:\work\counter.exe)");
  CHECK(program.arguments == "a b");
  CHECK(Parsestartcommand({"tool.com"}).exepath.view() == "tool.com");

  // An argument that would overflow the argument text ends the joining.
  Startcommand longer = Parsestartcommand({"a.exe", "one", std::string(4093, 'x'), "two"});
  CHECK(longer.arguments == "one");
}

TEST_CASE("start-up: the frame's placement stays on the screen") {
  struct Case {
    const char* saved;
    Placement expected;
  };
  const Case cases[] = {
      {nullptr, {80, 32, 640, 480, false}},
      {"10,20,100,50", {10, 20, 320, 200, false}},
      {"-50,10,700,500,1", {0, 10, 700, 500, true}},
      {"700,500,400,300,0", {400, 300, 400, 300, false}},
      {"5,6", {5, 6, 640, 480, false}},
      {"garbage", {80, 32, 640, 480, false}},
      {"0,0,5000,5000,0", {0, 0, 800, 600, false}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.saved ? c.saved : "none");
    const Placement placement = Frameplacement(c.saved, 800, 600);
    CHECK(placement.left == c.expected.left);
    CHECK(placement.top == c.expected.top);
    CHECK(placement.width == c.expected.width);
    CHECK(placement.height == c.expected.height);
    CHECK(placement.maximised == c.expected.maximised);
  }
}

TEST_CASE("start-up: a local DLL gives way only to a newer system copy") {
  CHECK(!Isolderversion("5.1.0.0", "5.0.9.9"));
  CHECK(Isolderversion("5.0.9.9", "5.1.0.0"));
  CHECK(!Isolderversion("6.1", "6.1.0.0"));
  CHECK(Isolderversion("6", "6.0.0.1"));
}
