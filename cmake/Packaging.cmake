# What an installed Corvane consists of, and the Debian package that carries
# it (built by scripts/package.sh through CPack). Only the programs and the
# desktop's files are installed: the development server and the tests stay in
# the build folder.
include(GNUInstallDirs)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

set(packaging_source ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_build ${PROJECT_BINARY_DIR}/packaging)
set(app_id io.corvane.desktop)

# The launcher's icons: one SVG drawn from the page's logo, and the sizes a
# launcher asks for rendered from it, so that no render is ever stale.
set(icon_svg ${packaging_build}/icons/${app_id}.svg)
set(logo_svg ${PROJECT_SOURCE_DIR}/page/assets/corvane_logo.svg)
add_custom_command(OUTPUT ${icon_svg}
  COMMAND ${CMAKE_COMMAND} -DLOGO=${logo_svg} -DTEMPLATE=${packaging_source}/app-icon.svg.in
          -DOUTPUT=${icon_svg} -P ${packaging_source}/make-app-icon.cmake
  DEPENDS ${logo_svg} ${packaging_source}/app-icon.svg.in ${packaging_source}/make-app-icon.cmake
  COMMENT "Drawing the app icon from the logo")
set(desktop_files ${icon_svg})
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256 512)
  set(icon_png ${packaging_build}/icons/${size}x${size}/${app_id}.png)
  add_custom_command(OUTPUT ${icon_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_build}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${icon_png} ${icon_svg}
    DEPENDS ${icon_svg})
  list(APPEND desktop_files ${icon_png})
  install(FILES ${icon_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian wants manual pages and the changelog compressed, without a time
# stamp in the gzip header so that two builds give the same package.
function(corvane_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
foreach(page corvane corvane-headless)
  corvane_gzip(${packaging_source}/${page}.1 ${packaging_build}/${page}.1.gz)
  list(APPEND desktop_files ${packaging_build}/${page}.1.gz)
  install(FILES ${packaging_build}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
corvane_gzip(${packaging_source}/changelog ${packaging_build}/changelog.gz)
list(APPEND desktop_files ${packaging_build}/changelog.gz)
add_custom_target(corvane_desktop_files ALL DEPENDS ${desktop_files})

install(TARGETS corvane corvane-headless RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Started only through corvane, which finds it there (tools/cli/window_handover.cpp).
install(TARGETS corvane-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/corvane)
install(FILES ${PROJECT_SOURCE_DIR}/shell/resources/${app_id}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_source}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging_source}/copyright ${packaging_build}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A package built with the development stand-in for the anonymous key can
# sign in nowhere but at the development server; cpack refuses to make one
# unless asked to, and then its version says what it is.
if(CORVANE_AUTH_ANON_KEY STREQUAL CORVANE_DEVELOPMENT_ANON_KEY)
  set(CORVANE_PACKAGE_HAS_DEVELOPMENT_KEY ON CACHE INTERNAL "")
else()
  set(CORVANE_PACKAGE_HAS_DEVELOPMENT_KEY OFF CACHE INTERNAL "")
endif()
configure_file(${packaging_source}/cpack-project-config.cmake.in ${packaging_build}/cpack-project-config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${packaging_build}/cpack-project-config.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR Corvane)
set(CPACK_PACKAGE_CONTACT "Corvane <support@corvane.io>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "send documents, media and archives to Corvane graphs")
set(CPACK_PACKAGE_DESCRIPTION [=[
Corvane builds memory graphs from the files it receives. This desktop app
sends files into one of your graphs: sign in, choose a graph, and drop files
on the window, pick them in a file dialog, or open them with Corvane from the
file manager. ZIP archives are unpacked first; each file is checked, then
uploaded with retries.

The same corvane sends files from a terminal, a script or a server without a
display: corvane upload, with a progress line on a terminal, plain lines in a
log, and an exit status to test.

The package also holds corvane-headless, which drives the same core with
JSON lines on standard input and output, for scripts.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://corvane.io)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries found by dpkg-shlibdeps do not declare: Qt reaches the
# X11 display through plugins that libqt6gui6 only recommends. (The web
# engine's helper program, libqt6webenginecore6-bin, is declared by the
# engine library itself, so dpkg-shlibdeps already lists it.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Signing in needs a Secret Service, but every desktop brings its own (GNOME
# Keyring, KeePassXC, KWallet): a hard dependency would pull a second one
# onto a desktop that has one. The web app's link opens through xdg-open.
# libproxy finds GNOME's proxy settings and runs PAC files only through
# plugins it loads at run time, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gnome-keyring | keepassxc, xdg-utils, libproxy1-plugin-gsettings, libproxy1-plugin-webkit")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
