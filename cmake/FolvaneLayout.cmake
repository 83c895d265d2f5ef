# Where an installed copy puts things, relative to the install prefix. The program and the
# bundled compiler share one folder, as they do in build/bin, so the tool folder's fallback
# (the program's own folder) finds the compiler; the bin folder only holds links into it.
include(GNUInstallDirs)
# Not CMAKE_INSTALL_LIBDIR: that is lib/<triplet> on Debian, and a program folder is no library.
set(FOLVANE_PROGRAM_DIR "lib/folvane" CACHE STRING
    "Folder, relative to the install prefix, that holds the program and the compiler")

# Installs `target` into the program folder and, with LINK, puts a relative link to it into
# the bin folder under the target's file name (e.g. /usr/bin/folvane -> ../lib/folvane/folvane).
# The program finds its folder through /proc/self/exe, so starting it through the link
# still gives the program folder.
function(folvane_install_program target)
  cmake_parse_arguments(arg "LINK" "" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${FOLVANE_PROGRAM_DIR})
  if(arg_LINK)
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
      set(name ${target})
    endif()
    file(RELATIVE_PATH rel "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${FOLVANE_PROGRAM_DIR}/${name}")
    install(CODE "
      set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(REMOVE \"\${link}\")
      file(CREATE_LINK \"${rel}\" \"\${link}\" SYMBOLIC)
      message(STATUS \"Installing: \${link} -> ${rel}\")")
  endif()
endfunction()
