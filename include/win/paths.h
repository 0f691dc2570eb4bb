// Paths of the program and the user, and the path arithmetic of the original
// code: folders end with a separator and are joined by plain concatenation,
// backslashes separate components, and a path beginning with ".\" is relative
// to the program folder.
//
// The program folder is $ZELK_HOME when set, otherwise the folder of the
// running executable. The user folder (settings, logs, journals) is
// $ZELK_USER_DIR when set, otherwise $XDG_STATE_HOME/zelk or ~/.local/state/zelk.
#pragma once

#include <QString>

namespace win {

// The program folder, absolute, with a trailing '/'.
QString ProgramFolder();

// Overrides the program folder for this process (tests, tools). An empty
// text returns to the default.
void SetProgramFolder(const QString& folder);

// The user's own folder, absolute, with a trailing '/', created on demand.
QString UserFolder();

// The user's log folder (UserFolder() + "log/"), created on demand.
QString UserLogFolder();

// Turns a path written the original way into a native one: backslashes
// become '/', doubled separators collapse, and ".\x" (or "./x") is resolved
// against the program folder. Other relative paths stay relative.
QString ResolvePath(const QString& path);

// Joins a folder and a relative part with exactly one separator.
QString JoinPath(const QString& folder, const QString& part);

// Ensures a trailing '/' (an empty folder stays empty).
QString WithTrailingSeparator(const QString& folder);

// True when `name` can be used as one path component: not empty, not "." or
// "..", no '/', '\\', ':' or control character, and no leading or trailing blank.
bool IsSafePathComponent(const QString& name);

// True when `path`, once resolved and made canonical as far as it exists,
// lies inside `folder` (or is the folder itself).
bool IsInsideFolder(const QString& path, const QString& folder);

}  // namespace win
