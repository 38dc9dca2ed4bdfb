# Which public key the kit's update.exe pins. Updates are signed by default:
#   KIT_UPDATE_PUBLIC_KEY=<pem>  the publisher's key (make update-keys);
#   KIT_UPDATE_DEV_KEY=ON        a development key pair made once under the
#                                build folder (make run, make test): such a
#                                kit must never be published;
#   KIT_UPDATE_UNSIGNED=ON       no key: the updater installs any package,
#                                which is warned of at every build and in the
#                                updater's log at every start.
# Anything else stops the build, saying how to go on.
#
# Also runs as a script, for its test:
#   cmake -DKIT_UPDATE_PUBLIC_KEY=... -DKIT_UPDATE_UNSIGNED=... -P update_key_choice.cmake

set(KIT_UPDATE_KEYS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../scripts/make-update-keys.py)
set(KIT_UNSIGNED_WARNING
    "KIT_UPDATE_UNSIGNED=1: this kit's update.exe installs UNSIGNED packages; anyone on the way between a user and the update address can run code as administrator there. Never publish it.")

# Sets <out> to the PEM file to pin, or to "" for an unsigned updater.
function(kit_choose_update_key out dev_key_folder)
  if(KIT_UPDATE_PUBLIC_KEY)
    set(${out} "${KIT_UPDATE_PUBLIC_KEY}" PARENT_SCOPE)
  elseif(KIT_UPDATE_UNSIGNED)
    message(WARNING "${KIT_UNSIGNED_WARNING}")
    set(${out} "" PARENT_SCOPE)
  elseif(KIT_UPDATE_DEV_KEY)
    set(pem ${dev_key_folder}/update-public.pem)
    if(NOT EXISTS ${pem})
      execute_process(COMMAND ${Python3_EXECUTABLE} ${KIT_UPDATE_KEYS_SCRIPT} ${dev_key_folder}
                      RESULT_VARIABLE failed OUTPUT_QUIET)
      if(failed)
        message(FATAL_ERROR "The development key pair could not be made in ${dev_key_folder}")
      endif()
    endif()
    message(STATUS "update.exe pins the DEVELOPMENT key ${pem} (make run, make test): "
                   "packages signed with ${dev_key_folder}/update-private.pem install; "
                   "never publish this kit")
    set(${out} "${pem}" PARENT_SCOPE)
  else()
    message(FATAL_ERROR
      "Update packages are signed, and no public key was given.\n"
      "  Make a key pair once:  make update-keys   (writes ~/morvane-update-keys/update-public.pem)\n"
      "  then build with it:    KIT_UPDATE_PUBLIC_KEY=~/morvane-update-keys/update-public.pem make kit\n"
      "                         (cmake -DKIT_UPDATE_PUBLIC_KEY=<pem>)\n"
      "  For development only:  cmake -DKIT_UPDATE_DEV_KEY=ON (make run and make test do this)\n"
      "  To opt out (unsafe):   KIT_UPDATE_UNSIGNED=1 make kit   (cmake -DKIT_UPDATE_UNSIGNED=ON)")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  find_program(Python3_EXECUTABLE python3)
  kit_choose_update_key(chosen "${KIT_UPDATE_DEV_KEY_FOLDER}")
  message(STATUS "pinned key: '${chosen}'")
endif()
