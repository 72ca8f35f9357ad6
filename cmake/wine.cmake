# Test programs of a Windows build run under Wine, in a prefix of the build's
# own: 32-bit Wine for the win32 build, 64-bit Wine for the win64 twin. ctest
# creates the prefix before the first test and stops its wineserver after the
# last.
#
# Not every machine runs 32-bit programs. The win32 build's fixture asks a
# short probe (cmake/runs-32bit.sh) first and keeps its answer in the build;
# where the answer is no, the prefix is not made and every Wine test of the
# build ends as skipped (exit code 77) with one line saying why.
if(ZEPHO_WIN32)
  set(ZEPHO_WINEARCH win32)
  set(_loader /usr/lib/wine/wine)
  set(_fallback wine)
else()
  set(ZEPHO_WINEARCH win64)
  set(_loader /usr/lib/wine/wine64)
  set(_fallback wine64)
endif()
if(NOT EXISTS ${_loader})
  set(_loader ${_fallback})
endif()
set(ZEPHO_WINE_LOADER ${_loader} CACHE STRING "The Wine loader that runs this build's programs")
set(ZEPHO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
# The probe's answer: "yes", or "no: why". Only the win32 build has one.
if(ZEPHO_WIN32)
  set(ZEPHO_32BIT_ANSWER ${CMAKE_BINARY_DIR}/runs-32bit)
else()
  set(ZEPHO_32BIT_ANSWER "")
endif()
foreach(script wine-run.sh wine-prefix.sh)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/${script}.in ${CMAKE_BINARY_DIR}/${script}
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                  WORLD_EXECUTE @ONLY)
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

# zepho_add_wine_test(NAME target [args...]): a test that needs the prefix,
# limited to ZEPHO_TEST_TIMEOUT (a slow one sets its own TIMEOUT after).
# The tests share one wineserver and so one desktop, on which several open
# modal dialogs and drive them: they run one at a time, so that none meets
# another's windows, activation or focus.
function(zepho_add_wine_test name target)
  add_test(NAME ${name} COMMAND ${target} ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                                          RESOURCE_LOCK wine_desktop SKIP_RETURN_CODE 77 TIMEOUT ${ZEPHO_TEST_TIMEOUT})
endfunction()

# The prefix is made once per build (wineboot, limited to 300 s inside the
# script, takes a minute on a loaded machine) and its wineserver stopped.
function(zepho_add_wine_fixture)
  add_test(NAME ${ZEPHO_BUILD}.wine.setup COMMAND sh ${CMAKE_BINARY_DIR}/wine-prefix.sh setup)
  add_test(NAME ${ZEPHO_BUILD}.wine.stop COMMAND sh ${CMAKE_BINARY_DIR}/wine-prefix.sh stop)
  set_tests_properties(${ZEPHO_BUILD}.wine.setup PROPERTIES FIXTURES_SETUP wine SKIP_RETURN_CODE 77 TIMEOUT 480)
  set_tests_properties(${ZEPHO_BUILD}.wine.stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
endfunction()
