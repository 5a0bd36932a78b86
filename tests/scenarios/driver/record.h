// What the running scenario did and saw. When it fails, the driver keeps, in the kit's kept\failed\NAME\ folder,
// a photograph of the screen at the first failure (screen.bmp), this record (actions.log) and the texts of the
// scenario's folder (folder\): whatever a person needs to see what went wrong.
#pragma once

#include <string>
#include <string_view>

namespace scenario {

// Adds a line to the record, with the time since the scenario began.
void Note(std::string_view line);

bool Scenariofailed();

// The scenario's name, made fit for a file name.
std::string Scenarioname();

// Where the failed scenario's things are kept; made on first use.
std::string Failurefolder();

// Copies the texts of FOLDER (not its programs) to the failure folder.
void Keepfolder(const std::string& folder);

}  // namespace scenario
