# Staged installation: the folders of an installation tree and the helper
# with which every component installs its own targets there.
#
# `scripts/setup` stages the tree into build/install; the same rules install
# anywhere with `cmake --install build --prefix DIR`. Programs and libraries
# find each other through RUNPATH $ORIGIN (CMAKE_INSTALL_RPATH below, set
# before any target is made), so the tree runs wherever it is moved.
#
#   orv_install(TARGET name DESTINATION ${ORV_INSTALL_...} [NO_LINK] [LINK_NAME n])
#       Installs a program or a shared library into that folder. A program
#       also gets a link bin/<n> (default: its file name), relative, so that
#       bin/ can go on PATH. The same library may be installed into several
#       folders (each folder that needs libcdb.so has its own copy).
#   orv_install_files(DESTINATION ${ORV_INSTALL_...} FILES file...)
#       Installs plain files (an .ini, a .tcf, help files). A jar made with
#       add_jar goes with install_jar(target DESTINATION ${ORV_INSTALL_SHELF_JAVA}).
#
# Example, in a component's CMakeLists.txt:
#   orv_install(TARGET OrvaneConfigSvrOutOfProc DESTINATION ${ORV_INSTALL_VELL_BIN})

set(CMAKE_INSTALL_RPATH "$ORIGIN")

# The folders of the tree (relative to the installation root): the one list
# of the layout. platform/ makes orvlayout.h from it (ORV_LAYOUT_<same name>),
# so the programs look where these rules install.
set(ORV_INSTALL_BIN bin)                                            # links to every program
set(ORV_INSTALL_PACKAGES packages)                                  # platforms, Quarn's import path
set(ORV_INSTALL_ORVANE ${ORV_INSTALL_PACKAGES}/kor/orvane)          # orvane.tci
set(ORV_INSTALL_SEEDS ${ORV_INSTALL_ORVANE}/config/cdb)             # current seeds
set(ORV_INSTALL_ORIGINAL_SEEDS ${ORV_INSTALL_ORVANE}/config/update) # original seeds, one folder per release
set(ORV_INSTALL_VELL_BIN ${ORV_INSTALL_ORVANE}/config/vell/bin)     # server, dialogs, engine, converter
set(ORV_INSTALL_HELP_BIN ${ORV_INSTALL_ORVANE}/help/bin)            # the help control
set(ORV_INSTALL_HELP_DOC ${ORV_INSTALL_ORVANE}/help/doc)            # help and contents files
set(ORV_INSTALL_YNKTOOLS ynktools)                                  # quarn, quarnini.tcf, jre
set(ORV_TOOLS_SHELF_JAVA packages/ynk/shelf/java)                   # below ynktools: js.jar, config.jar
set(ORV_TOOLS_SHELF_BIN packages/ynk/shelf/bin)                     # below ynktools: libjcdb.so, libcdb.so, liborvanecfg.so
set(ORV_INSTALL_SHELF_JAVA ${ORV_INSTALL_YNKTOOLS}/${ORV_TOOLS_SHELF_JAVA})
set(ORV_INSTALL_SHELF_BIN ${ORV_INSTALL_YNKTOOLS}/${ORV_TOOLS_SHELF_BIN})

# An install step that makes (or remakes) a symbolic link in the tree.
function(_orv_install_link target link)
  install(CODE "
    set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\")
    get_filename_component(_dir \"\${_link}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${_dir}\")
    file(REMOVE \"\${_link}\")
    file(CREATE_LINK \"${target}\" \"\${_link}\" SYMBOLIC)
  ")
endfunction()

function(orv_install)
  cmake_parse_arguments(I "NO_LINK" "TARGET;DESTINATION;LINK_NAME" "" ${ARGN})
  if(NOT I_TARGET OR NOT I_DESTINATION)
    message(FATAL_ERROR "orv_install needs TARGET and DESTINATION")
  endif()
  install(TARGETS ${I_TARGET} RUNTIME DESTINATION ${I_DESTINATION} LIBRARY DESTINATION ${I_DESTINATION})
  get_target_property(type ${I_TARGET} TYPE)
  if(type STREQUAL "EXECUTABLE" AND NOT I_NO_LINK)
    set(name "$<TARGET_FILE_NAME:${I_TARGET}>")
    if(I_LINK_NAME)
      set(name "${I_LINK_NAME}")
    endif()
    # bin/ is one level down: "../" reaches the root.
    _orv_install_link("../${I_DESTINATION}/$<TARGET_FILE_NAME:${I_TARGET}>" "${ORV_INSTALL_BIN}/${name}")
  endif()
endfunction()

function(orv_install_files)
  cmake_parse_arguments(I "" "DESTINATION" "FILES" ${ARGN})
  install(FILES ${I_FILES} DESTINATION ${I_DESTINATION})
endfunction()

# The sample installation's files, and every folder of the tree.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/install/ DESTINATION . USE_SOURCE_PERMISSIONS)
foreach(dir ${ORV_INSTALL_BIN} ${ORV_INSTALL_VELL_BIN} ${ORV_INSTALL_HELP_BIN} ${ORV_INSTALL_HELP_DOC}
            ${ORV_INSTALL_SHELF_JAVA} ${ORV_INSTALL_SHELF_BIN})
  install(DIRECTORY DESTINATION ${dir})
endforeach()

# ynktools/jre: the JDK's home and js.jar: Rhino's (both from cmake/Jdk.cmake).
_orv_install_link("${ORV_JDK_HOME}" "${ORV_INSTALL_YNKTOOLS}/jre")
_orv_install_link("${ORV_RHINO_JAR}" "${ORV_INSTALL_SHELF_JAVA}/js.jar")
