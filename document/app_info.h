#pragma once
// What Help > About, Help > Contents and the dictionary tool command need to know: the
// version line, the licences of the standards data the program ships, where the user guide
// is, and which dictionary tool is configured.
#include <string>
#include <vector>

namespace tarn {

// "Version: <major>.<minor> (Build <patch>)" of a version text such as "0.1.0"; empty when
// the text has no major and minor number.
std::string VersionLine(const char* version);

// The sources and licences named in the headers of the dictionary sources below `folder`
// (lines of the form "... from NAME (where), LICENCE licence."), each once, sorted.
std::vector<std::string> DataLicences(const std::string& folder);

// The user guide as installed (HTML); the first of `candidates` that exists, else empty.
std::string FindUserGuide(const std::vector<std::string>& candidates);
// Where the guide lies below an installation prefix (the build tree is laid out as one).
inline constexpr char kUserGuideSubpath[] = "share/doc/tarnix/user-guide.html";
// The guide below `prefix`; empty for an empty prefix.
std::string UserGuideBelow(const std::string& prefix);
// Where the guide may be: below the prefix of the running program.
std::vector<std::string> UserGuideCandidates();

// The dictionary tool the user has configured ("Tools" "Lexdor": the program's path), or
// empty when none is set or the file is not an executable program.
std::string ConfiguredDictionaryTool();

}  // namespace tarn
