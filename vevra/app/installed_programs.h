// Where an installed vevra finds its shipped program files: in the folder installed beside its
// executable (bin/../share/cloth/vevra/shaders), wherever the installation has been moved. A
// vevra without that folder, the one in the build tree, keeps the source tree's.
#pragma once

void useInstalledProgramFiles();
