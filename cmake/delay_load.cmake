# kit_delay_load(<target> <dll name without .exe>)
# The target loads <dll>.dll at its first call into it rather than at start,
# so a program that has restricted the DLL search first (SetDefaultDllDirectories)
# takes it from System32 only. Windows loads a program's imports before its
# first line runs, from the program's own folder first for DLLs that are not
# "known" to it (bcrypt.dll is not).
function(kit_delay_load target dll)
  if(MSVC)
    target_link_options(${target} PRIVATE /DELAYLOAD:${dll}.dll)
    target_link_libraries(${target} PRIVATE delayimp)
    return()
  endif()
  # MinGW: a delay-import library with every export of the import library,
  # linked whole before any library, so no symbol of the DLL is taken from
  # its ordinary import library later on the line.
  find_library(KIT_${dll}_IMPORT_LIBRARY ${dll} REQUIRED)
  set(delay_library ${CMAKE_CURRENT_BINARY_DIR}/lib${dll}_delay.a)
  set(kill_at "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at -k)  # stdcall names: import by the undecorated name
  endif()
  add_custom_command(OUTPUT ${delay_library}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DIMPORT_LIBRARY=${KIT_${dll}_IMPORT_LIBRARY}
            -DDLL=${dll}.dll -DDEF=${CMAKE_CURRENT_BINARY_DIR}/${dll}_delay.def
            -P ${CMAKE_SOURCE_DIR}/cmake/import_library_exports.cmake
    COMMAND ${CMAKE_DLLTOOL} ${kill_at} --input-def ${CMAKE_CURRENT_BINARY_DIR}/${dll}_delay.def
            --dllname ${dll}.dll --output-delaylib ${delay_library}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/import_library_exports.cmake
    COMMENT "Delay-import library of ${dll}.dll"
    VERBATIM)
  add_custom_target(${target}_${dll}_delay DEPENDS ${delay_library})
  add_dependencies(${target} ${target}_${dll}_delay)
  target_link_options(${target} PRIVATE -Wl,--whole-archive ${delay_library} -Wl,--no-whole-archive)
endfunction()
