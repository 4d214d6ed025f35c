// The layer's error codes and the per-thread last error.
//
// Public calls keep the Win32 contract: they return a BOOL, a count or a handle and leave the
// reason in the calling thread's last error. Registry calls return the code directly (LONG).
#pragma once

#include "win32/base.h"

// 0 is success both as a registry call's LONG result and as a last error; every other code here is
// positive, so any nonzero registry result is a failure.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
// Two separate out-of-memory codes (8 and 14); a caller checking for exhausted memory must test
// both.
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_BAD_FORMAT = 11;
inline constexpr LONG ERROR_INVALID_DATA = 13;
inline constexpr LONG ERROR_OUTOFMEMORY = 14;
inline constexpr LONG ERROR_NOT_SAME_DEVICE = 17;
inline constexpr LONG ERROR_SHARING_VIOLATION = 32;
inline constexpr LONG ERROR_HANDLE_EOF = 38;
inline constexpr LONG ERROR_NOT_SUPPORTED = 50;
inline constexpr LONG ERROR_FILE_EXISTS = 80;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LONG ERROR_MOD_NOT_FOUND = 126;
inline constexpr LONG ERROR_PROC_NOT_FOUND = 127;
inline constexpr LONG ERROR_ALREADY_EXISTS = 183;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr LONG ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr LONG ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
// From here the list is no longer in numeric order, and the compiler accepts two names with one
// value. A new code must be checked against every line for a duplicate number.
inline constexpr LONG ERROR_BAD_PATHNAME = 161;
inline constexpr LONG ERROR_DIRECTORY = 267;
inline constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
inline constexpr LONG ERROR_NEGATIVE_SEEK = 131;
inline constexpr LONG ERROR_DISK_FULL = 112;
inline constexpr LONG ERROR_WRITE_FAULT = 29;
inline constexpr LONG ERROR_READ_FAULT = 30;
inline constexpr LONG ERROR_NOACCESS = 998;
inline constexpr LONG ERROR_INVALID_FLAGS = 1004;
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_BADKEY = 1010;
inline constexpr LONG ERROR_CANTOPEN = 1011;
inline constexpr LONG ERROR_CANTREAD = 1012;
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_KEY_DELETED = 1018;
inline constexpr LONG ERROR_DATATYPE_MISMATCH = 1629;
inline constexpr LONG ERROR_UNSUPPORTED_TYPE = 1630;
// The printer and spooler codes sit in 1795–1805, with ERROR_INVALID_LEVEL (124) among them.
inline constexpr LONG ERROR_INVALID_PRINTER_NAME = 1801;
inline constexpr LONG ERROR_INVALID_LEVEL = 124;
inline constexpr LONG ERROR_PRINTER_DRIVER_ALREADY_INSTALLED = 1795;
inline constexpr LONG ERROR_UNKNOWN_PRINTER_DRIVER = 1797;
inline constexpr LONG ERROR_PRINTER_ALREADY_EXISTS = 1802;
inline constexpr LONG ERROR_INVALID_ENVIRONMENT = 1805;

extern "C" {
// The constants are LONG and this returns DWORD. All values are non-negative, so comparing the two
// converts without changing the number.
DWORD GetLastError();
void SetLastError(DWORD code);
}
