#pragma once
// The texts of the desktop files in res/ (desktop entry, MIME package, icon), built into the
// program so that it can write the user's copy; res/CMakeLists.txt makes their definitions from
// the files themselves, so the installed files and the program's copies never differ.
namespace tarn::res {

extern const char kDesktopEntry[];
extern const char kMimePackage[];
extern const char kIconSvg[];

}  // namespace tarn::res
