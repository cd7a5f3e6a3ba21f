// The catalogue's two mask lists, compiled into the program.
#include "ListOfUserConfigurableKVDFiles.h"

// The adjacent literals join into one string, so each piece but the last must end in ";".
std::string GetUserConfigurableFileMasks() {
  return "*.?dt;*.xml;*.bmp;*.pcx;*.jpg;*.png;*.pqf;*.vlq;QVSavedProgramSettings.dat;hvln.dat;qvspec.dat;"
         "lunqet.dat;user grade bands.dat;qv4spec.dat;*.ndx;*.$*;*.cs;*.qv;*.tbw;*.sh;*.wz;user.zdc;*.rpt;*.ini;"
         "*.KVDValidate;QVStdSiv.dat;*.KVDSelectionList;plomrdb'.mdb;plomrdb.mdb";
}

// Both masks carve exceptions out of the include mask "*.?dt", which matches them too.
std::string GetExcludedFileMasks() { return "*.jdt;*.5dt"; }
