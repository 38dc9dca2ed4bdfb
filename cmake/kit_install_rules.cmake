# The kit folder as a user receives it, as install rules:
#   cmake --install <build> --prefix <kit folder>
# lays out
#   install.exe, InstallSkin/, Install/setup.bat,
#   Vemora/ (the product with uninstall.exe, update.exe, their skins and
#            scripts, and Uninstall.bat made for exactly these files)
# into an empty folder. Every part is named: one that is not built or not
# there stops the install with an error.
set(kit_product Vemora)

# A kit file made from its source with the build's settings filled in
# (@KIT_VERSION@ in the skins, @KIT_UPDATE_URL@ in tallmere.cnf); a missing
# source stops the install with an error that names it. Lines end as
# NEWLINES says (UNIX or DOS).
function(kit_install_configured destination newlines)
  foreach(source ${ARGN})
    get_filename_component(name ${source} NAME)
    install(CODE "
      set(KIT_VERSION \"${KIT_VERSION}\")
      set(KIT_UPDATE_URL \"${KIT_UPDATE_URL}\")
      message(STATUS \"Configuring: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\")
      configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/${source}\"
                     \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\"
                     @ONLY NEWLINE_STYLE ${newlines})")
  endforeach()
endfunction()

# Every skin file a program loads, by name: one that is missing stops the
# install (a whole-folder rule would copy what is there and say nothing).
set(kit_install_skin skins/InstallSkin/resource.xml skins/InstallSkin/ClickInstall.xml
    skins/InstallSkin/ClickUninstall.xml)
set(kit_main_skin skins/mainSkin/resource.xml skins/mainSkin/Update.xml)

install(TARGETS installer RUNTIME DESTINATION .)
kit_install_configured(InstallSkin UNIX ${kit_install_skin})
install(FILES kit/Install/setup.bat DESTINATION Install)

install(TARGETS Morvane uninstall update RUNTIME DESTINATION ${kit_product})
kit_install_configured(${kit_product}/InstallSkin UNIX ${kit_install_skin})
kit_install_configured(${kit_product}/mainSkin UNIX ${kit_main_skin})
install(FILES kit/Vemora/delskin.bat DESTINATION ${kit_product})
kit_install_configured(${kit_product} DOS kit/Vemora/tallmere.cnf)  # a Windows text file

# Last, once the product folder is complete: the removal script lists it
# (scripts/uninstall_script.py, which the update packer shares).
install(CODE "
  execute_process(
    COMMAND \"${Python3_EXECUTABLE}\" \"${CMAKE_CURRENT_SOURCE_DIR}/scripts/uninstall_script.py\"
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${kit_product}\"
    RESULT_VARIABLE kit_script_result)
  if(NOT kit_script_result EQUAL 0)
    message(FATAL_ERROR \"kit: Uninstall.bat could not be written\")
  endif()")
