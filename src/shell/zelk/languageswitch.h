// A language switch reaches the open project: the function trees of every
// device, module and of the industry take the texts of the new language (all
// languages' tables are read when a project loads), and every parameter set
// reads its texts (names, option and status texts, command names) again. The
// records keep their places, so pages and lists that point into them stay
// valid and show the new texts at their next refresh.
#pragma once

namespace shell {
// Gives the open project the texts of language `index`; the number of nodes
// whose texts changed. Nothing happens without an open project.
int ApplyLanguageToProject(int index);
}  // namespace shell
