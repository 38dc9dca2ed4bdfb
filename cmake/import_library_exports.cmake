# cmake -DNM=<nm> -DIMPORT_LIBRARY=<lib.a> -DDLL=<name.dll> -DDEF=<out.def> -P import_library_exports.cmake
# Writes a module definition listing every function the import library
# exports (its code symbols), as dlltool reads it.
execute_process(COMMAND ${NM} -g --defined-only ${IMPORT_LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${IMPORT_LIBRARY}")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\n]+" code "${symbols}")
set(exports "")
foreach(line IN LISTS code)
  string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" name "${line}")
  # 32-bit C names carry a leading underscore the DLL's export lacks.
  string(REGEX REPLACE "^_([A-Za-z])" "\\1" name "${name}")
  list(APPEND exports "  ${name}")
endforeach()
list(REMOVE_DUPLICATES exports)
string(REPLACE ";" "\n" exports "${exports}")
file(WRITE ${DEF} "LIBRARY ${DLL}\nEXPORTS\n${exports}\n")
