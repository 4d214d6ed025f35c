# Checks the dynamic symbols a module defines against the entry points of KELD_UI.
# cmake -DMODULE=<libKELD_UI.so> -P check_exports.cmake
set(expected DevQueryPrintEx DllInitialize DrvConvertDevMode DrvDeviceCapabilities DrvDevicePropertySheets
    DrvDocumentEvent DrvDocumentPropertySheets DrvPrinterEvent DrvQueryJobAttributes DrvUpgradePrinter)
execute_process(COMMAND nm -D --defined-only ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n]+" lines "${symbols}")
set(found)
foreach(line ${lines})
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${line}")
  # The resource directory of the module's own resources is exported too, when it has any.
  if(NOT name STREQUAL "W32ResourceDirectory")
    list(APPEND found ${name})
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exports of ${MODULE}:\n  ${found}\nexpected:\n  ${expected}")
endif()
