# What the programs ship with besides themselves (manual pages, shell
# completions, the package's documents), and the Debian package that
# `./dev package` makes of a `cmake --install` into /usr.

set(app_id ai.quorvix.mac)
set(resources ${PROJECT_SOURCE_DIR}/resources)

# The programs, as targets, so that the package strips them.
install(TARGETS quorvix qx quorvix-headless RUNTIME DESTINATION bin)

# --- manual pages, made from each program's --help ---
# The options are written once, in the program; a page adds only what
# --help does not say (files, related commands) from resources/man.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(HELP2MAN AND GZIP)
  set(man_pages)
  set(man_names
    "qx|run one line through the Quorvix tools from the terminal"
    "quorvix|keyboard-driven launcher for developer text tools"
    "quorvix-headless|drive the Quorvix launcher from page events on standard input")
  foreach(entry IN LISTS man_names)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 summary)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page} ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${HELP2MAN} --no-info --section=1 --source=Quorvix
              --version-string=${PROJECT_VERSION} --name=${summary}
              --include=${resources}/man/${program}.h2m --output=${page} $<TARGET_FILE:${program}>
      # -n: no name or time in the header, so the same page gives the same bytes.
      COMMAND ${GZIP} -9nkf ${page}
      DEPENDS ${program} ${resources}/man/${program}.h2m
      VERBATIM)
    list(APPEND man_pages ${page})
    install(FILES ${page}.gz DESTINATION share/man/man1)
  endforeach()
  add_custom_target(quorvix_man_pages ALL DEPENDS ${man_pages})
endif()

# --- qx completions: each asks `qx --names` for the words a line begins with ---
install(FILES ${resources}/completions/qx.bash DESTINATION share/bash-completion/completions
        RENAME qx)
install(FILES ${resources}/completions/_qx DESTINATION share/zsh/vendor-completions)
install(FILES ${resources}/completions/qx.fish DESTINATION share/fish/vendor_completions.d)

# --- the package ---
# The package's documents: the licence statement and the changelog
# Debian's tools expect of a package made outside a Debian source tree.
set(doc share/doc/quorvix)
configure_file(${resources}/package/changelog.in ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
  COMMAND ${GZIP} -9nkf ${PROJECT_BINARY_DIR}/package/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/package/changelog
  VERBATIM)
add_custom_target(quorvix_package_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/package/changelog.gz)
install(FILES ${resources}/package/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz
        DESTINATION ${doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvix developers <dev@quorvix.ai>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack indents the lines after the first and turns the empty one into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"keyboard-driven launcher for developer text tools
Quorvix recognises pasted text (a JWT, JSON, Base64, a timestamp, a URL,
a cURL command and more), runs the right tool on it and copies the result,
from one small window summoned by a global shortcut or the tray icon.

The package holds the desktop launcher (quorvix), its browser edition
(quorvix --serve), the same tools on the command line (qx) with completion
for bash, zsh and fish, and quorvix-headless, which drives the launcher
from scripts.")
# Depends from the libraries the programs load, as dpkg-shlibdeps reads them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Its trigger on /usr/share/applications makes the app the handler of
# quorvix:// links once the desktop entry lands there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS desktop-file-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Only the default component: the copy of qx the app would put on the
# command path itself stays out, since the package puts qx in /usr/bin.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
