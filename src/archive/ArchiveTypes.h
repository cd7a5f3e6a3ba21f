// Enumerations and sets shared by the archive object, its component and the save.
#pragma once

#include "Sets.h"

enum TCvStoreOption { soStripDrive, soStripPath, soRemoveDots, soRecurse, soFreshen, soReplace };
using TCvStoreOptions = TSet<TCvStoreOption>;

enum TCvArchiveState { stInvalid, stIdle, stBusy };

// The order is fixed by use: DoConfirmProcessItem takes the value as an index into its table of
// log texts, so ptAdd (0) picks " added ". A value inserted here needs its text at the same place
// there.
enum TCvProcessType { ptAdd, ptDelete, ptExtract, ptFreshen, ptMove, ptReplace, ptFoundUnhandled };

enum TCvErrorClass { ecCorvala, ecInOutError, ecFilerError, ecFileCreateError, ecFileOpenError, ecCabError, ecOther };

enum TCvZipSupportedMethod { smStored, smDeflated, smBestMethod };

enum TCvZipDeflationOption { doNormal, doMaximum, doFast, doSuperFast, doInvalid };

enum TCvArchiveKind { akUnknown, akZip, akZipSpanned, akZipSelfExtracting, akTar, akGzip, akTarGzip, akCab };
