# The build's settings, the one place they are declared and checked. Each is
# a cache entry (cmake -D<name>=<value>); scripts/build.sh passes any of them
# from the environment or `make <name>=<value>`. The README's "Build
# settings" table lists the same.
#
# A value that is refused stops the configure with a message and leaves the
# cache without it, so the next run with a good value (or none) goes on.
#
# The values the programs' code uses are in one generated source
# (common/kit_settings.cpp.in -> <build>/generated/kit_settings.cpp): a
# changed setting recompiles that file alone and relinks.

set(KIT_PUBLISHER "Publisher (set KIT_PUBLISHER)"
    CACHE STRING "Publisher shown in Windows' list of installed programs")
set(KIT_FEEDBACK_URL "http://feedback.invalid/index.php/ip/client/feedback"
    CACHE STRING "Address the uninstaller posts its feedback form to")
set(KIT_UPDATE_URL "https://updates.example.com/morvane/update.zip"
    CACHE STRING "Address of update.zip, written into the kit's tallmere.cnf")
set(KIT_UPDATE_PUBLIC_KEY "" CACHE FILEPATH
    "ECDSA P-256 public key (PEM) every update package must be signed with")
option(KIT_UPDATE_DEV_KEY "Pin a development key pair made in the build folder (never publish)" OFF)
option(KIT_UPDATE_UNSIGNED "Build an updater that installs unsigned packages (unsafe)" OFF)
set(KIT_VERSION 1.0.0 CACHE STRING "Version of the kit's programs (major.minor.patch), shown in the skins too")
# The installer records it, and signed update packages must carry the same
# or a higher one.
set(KIT_RELEASE 1 CACHE STRING "Release number of the kit's product (a positive integer)")
set(KIT_UPDATE_MAX_BYTES 1073741824 CACHE STRING "Largest update package taken, in bytes (below 4 GiB)")
set(KIT_UPDATE_STALL_MS 30000 CACHE STRING "A download that receives nothing this long fails (ms)")
option(KIT_BUILD_TESTS "Build the test programs" ON)

# Stops the configure over a refused value, forgetting it first.
function(kit_refuse_setting name why)
  unset(${name} CACHE)
  message(FATAL_ERROR "${name}: ${why}\n(the value was not kept: give a good one and build again)")
endfunction()

# A regular expression class of the control characters (CMake's regular
# expressions have no escapes for them).
function(kit_control_characters out)
  set(characters "")
  foreach(code RANGE 1 31)
    string(ASCII ${code} character)
    string(APPEND characters "${character}")
  endforeach()
  string(ASCII 127 delete)
  set(${out} "${characters}${delete}" PARENT_SCOPE)
endfunction()

function(kit_check_settings)
  kit_control_characters(control)
  if(KIT_PUBLISHER STREQUAL "" OR KIT_PUBLISHER MATCHES "[${control}]")
    kit_refuse_setting(KIT_PUBLISHER "\"${KIT_PUBLISHER}\" is empty or holds control characters")
  endif()
  foreach(url KIT_FEEDBACK_URL KIT_UPDATE_URL)
    string(FIND "${${url}}" "\\" backslash)
    if(NOT ${url} MATCHES "^https?://[^ \"${control}]+$" OR NOT backslash EQUAL -1)
      kit_refuse_setting(${url} "\"${${url}}\" is no http:// or https:// address (without blanks or quotes)")
    endif()
  endforeach()
  if(NOT KIT_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$"
     OR CMAKE_MATCH_1 GREATER 65535 OR CMAKE_MATCH_2 GREATER 65535 OR CMAKE_MATCH_3 GREATER 65535)
    kit_refuse_setting(KIT_VERSION "\"${KIT_VERSION}\" is not major.minor.patch (each 0 to 65535)")
  endif()
  if(NOT KIT_RELEASE MATCHES "^[1-9][0-9]*$")
    kit_refuse_setting(KIT_RELEASE "\"${KIT_RELEASE}\" is not a positive integer")
  endif()
  # The platform counts the bytes of a transfer in 32 bits.
  if(NOT KIT_UPDATE_MAX_BYTES MATCHES "^[1-9][0-9]*$" OR KIT_UPDATE_MAX_BYTES GREATER 4294967295)
    kit_refuse_setting(KIT_UPDATE_MAX_BYTES "\"${KIT_UPDATE_MAX_BYTES}\" is not a number of bytes from 1 to below 4 GiB")
  endif()
  if(NOT KIT_UPDATE_STALL_MS MATCHES "^[1-9][0-9]*$" OR KIT_UPDATE_STALL_MS GREATER 4294967294)
    kit_refuse_setting(KIT_UPDATE_STALL_MS "\"${KIT_UPDATE_STALL_MS}\" is not a number of milliseconds above 0")
  endif()
  if(KIT_UPDATE_PUBLIC_KEY)
    execute_process(
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/update_public_key.py ${KIT_UPDATE_PUBLIC_KEY}
      OUTPUT_QUIET ERROR_VARIABLE why RESULT_VARIABLE failed ERROR_STRIP_TRAILING_WHITESPACE)
    if(failed)
      kit_refuse_setting(KIT_UPDATE_PUBLIC_KEY "${why}")
    endif()
  endif()
endfunction()

# The version's parts, for the version resources.
function(kit_version_parts)
  string(REPLACE "." ";" parts "${KIT_VERSION}")
  list(GET parts 0 major)
  list(GET parts 1 minor)
  list(GET parts 2 patch)
  set(KIT_VERSION_MAJOR ${major} PARENT_SCOPE)
  set(KIT_VERSION_MINOR ${minor} PARENT_SCOPE)
  set(KIT_VERSION_PATCH ${patch} PARENT_SCOPE)
endfunction()

# <build>/generated/kit_settings.cpp; configure_file leaves it untouched
# (and so not recompiled) while the values stay the same.
function(kit_generate_settings_source out)
  string(REPLACE "\\" "\\\\" KIT_PUBLISHER_LITERAL "${KIT_PUBLISHER}")
  string(REPLACE "\"" "\\\"" KIT_PUBLISHER_LITERAL "${KIT_PUBLISHER_LITERAL}")
  set(source ${CMAKE_BINARY_DIR}/generated/kit_settings.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/common/kit_settings.cpp.in ${source} @ONLY)
  set(${out} ${source} PARENT_SCOPE)
endfunction()

kit_check_settings()
kit_version_parts()
