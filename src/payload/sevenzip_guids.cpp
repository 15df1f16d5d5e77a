// The one place where the interface ids of 7-Zip's headers are defined.
#include <windows.h>
#include <ole2.h>

#include <initguid.h>

#include "7zip/Archive/IArchive.h"
#include "7zip/IPassword.h"
#include "7zip/IStream.h"
