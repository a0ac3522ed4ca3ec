#pragma once
// <windows.h> for the framework's Win32 code: the system's A/W macros below
// would rename the framework's own members of the same names (file store
// operations such as DeleteFile or CreateFile, the native-window helper's
// CreateWindowEx, the layout's DrawText), so they are taken away; the
// code calls the W functions by their full names.
#include <windows.h>

#undef CopyFile
#undef CreateDirectory
#undef CreateFile
#undef CreateWindowEx
#undef DeleteFile
#undef DrawText
#undef GetTempPath
#undef MoveFile
#undef RemoveDirectory
#undef ReplaceFile
