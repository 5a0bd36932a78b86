// How the Handles window translates native names, learns registry prefixes and picks the unimportant handles.
#include "views/handles/handlenames.h"

#include <string>

#include "base/text.h"
#include "tests/unit/check.h"

namespace {

Registryroot Root(const char* name, const char* probe, const char* prefix) {
  Registryroot root{0x80000000, name, probe, 0, ""};
  root.prefixlength = Copytext(root.prefix, prefix);
  return root;
}

}  // namespace

TEST_CASE("a key is named under the most specific root whose prefix ends at a backslash") {
  const Registryroot roots[] = {
      Root("HKEY_CLASSES_ROOT", "Software", "\\REGISTRY\\MACHINE\\SOFTWARE\\CLASSES"),
      Root("HKEY_CURRENT_USER", "Software", "\\REGISTRY\\USER\\S-1-5-21-1"),
      Root("HKEY_USERS", ".Default", "\\REGISTRY\\USER"),
      Root("HKEY_LOCAL_MACHINE", "Software", "\\REGISTRY\\MACHINE"),
      Root("HKEY_CURRENT_CONFIG", "Software", ""),
  };
  struct Case {
    const char* native;
    const char* translated;
  };
  const Case cases[] = {
      {"\\REGISTRY\\MACHINE\\SOFTWARE", "HKEY_LOCAL_MACHINE\\SOFTWARE"},
      {"\\REGISTRY\\MACHINE\\SOFTWARE\\Classes\\.txt", "HKEY_CLASSES_ROOT\\.txt"},
      {"\\REGISTRY\\MACHINE", "HKEY_LOCAL_MACHINE"},
      {"\\REGISTRY\\USER\\S-1-5-21-1\\Software", "HKEY_CURRENT_USER\\Software"},
      {"\\REGISTRY\\USER\\S-1-5-21-10\\Software", "HKEY_USERS\\S-1-5-21-10\\Software"},
      {"\\REGISTRY\\MACHINEX\\Software", ""},
      {"\\Device\\HarddiskVolume1", ""},
  };
  for (const Case& test : cases) {
    CAPTURE(test.native);
    CHECK(Translatekeyname(test.native, roots) == test.translated);
  }
}

TEST_CASE("a drive's device must end where the name goes on with a backslash") {
  Devicenames devices;
  devices.drives[2] = "\\Device\\HarddiskVolume1";   // c:
  devices.drives[3] = "\\Device\\HarddiskVolume10";  // d:
  devices.drives[4] = "x";                           // a one-character device is never taken
  devices.ports[1] = "\\Device\\Serial0";
  CHECK(Translatedrivename("\\Device\\HarddiskVolume10\\x.txt", devices) == "d:\\x.txt");
  CHECK(Translatedrivename("\\Device\\HarddiskVolume1\\dir\\f", devices) == "c:\\dir\\f");
  CHECK(Translatedrivename("\\Device\\HarddiskVolume1", devices) == "c:");
  CHECK(Translatedrivename("x\\y", devices).empty());
  CHECK(Translatedrivename("\\??\\Z:\\tmp\\f.dat", devices) == "Z:\\tmp\\f.dat");
  CHECK(Translatedrivename("\\??\\pipe\\x", devices).empty());
  CHECK(Translatedrivename("\\Device\\Other\\y", devices).empty());
  CHECK(Translateportname("\\device\\serial0", devices) == "COM1:");
  CHECK(Translateportname("\\Device\\Serial01", devices).empty());
}

TEST_CASE("a root learns its prefix from the name of its probe key") {
  Registryroot user = Root("HKEY_CURRENT_USER", "Software", "");
  Learnrootprefix(user, "\\REGISTRY\\USER\\S-1-5-21-7\\Software\\");
  CHECK(std::string(user.prefix, static_cast<size_t>(user.prefixlength)) == "\\REGISTRY\\USER\\S-1-5-21-7");
  Registryroot machine = Root("HKEY_LOCAL_MACHINE", "Software", "\\REGISTRY\\MACHINE");
  Learnrootprefix(machine, "\\REGISTRY\\MACHINE\\Elsewhere");
  CHECK(std::string(machine.prefix) == "\\REGISTRY\\MACHINE");
  Registryroot bare = Root("HKEY_CURRENT_CONFIG", "Software", "");
  Learnrootprefix(bare, "\\Software");
  CHECK(bare.prefixlength == 0);
}

TEST_CASE("unimportant handles and the access decoding of each type") {
  struct Case {
    const char* type;
    const char* name;
    bool unimportant;
  };
  const Case cases[] = {
      {"Event", "", true},           {"WindowStation", "\\Windows\\WindowStations\\WinSta0", true},
      {"Desktop", "\\Default", true}, {"Directory", "\\KnownDlls", true},
      {"Mutant", "\\NlsCacheMutant", true}, {"Mutant", "\\BaseNamedObjects\\Mine", false},
      {"Key", "\\REGISTRY\\MACHINE", false},
  };
  for (const Case& test : cases) {
    CAPTURE(test.type);
    Handleitem item{};
    Copytext(item.objecttype, test.type);
    Copytext(item.nativename, test.name);
    CHECK(Isunimportanthandle(item) == test.unimportant);
  }
  CHECK(std::string(Accesstypeof("File (dir)")) == "ACCESS_MASK_DIR");
  CHECK(std::string(Accesstypeof("File (temp)")) == "ACCESS_MASK_FILE");
  CHECK(std::string(Accesstypeof("Event")) == "ACCESS_MASK_SIMPLE");
}
