#pragma once
// <windows.h> for the framework's Win32 code: the system's A/W macros below
// would rename the framework's own members of the same names (file store
// operations such as DeleteFile or CreateFile), so they are taken away; the
// code calls the W functions by their full names.
#include <windows.h>

#undef CopyFile
#undef CreateDirectory
#undef CreateFile
#undef DeleteFile
#undef GetTempPath
#undef MoveFile
#undef RemoveDirectory
#undef ReplaceFile
