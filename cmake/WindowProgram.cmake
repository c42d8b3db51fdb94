# km40_window_program(TARGET COMMAND SOURCES... LIBS ...): a window program
# installed as COMMAND (a name no other package is likely to own), started by
# appstart/ProgramStart with that name as its identity, and carrying its icon
# packaging/COMMAND.svg rendered at the sizes a desktop asks a window for.
# The PNGs are made at build time, so no SVG support is needed at run time;
# they go into the icon theme too, beside the SVG, for docks and menus that
# draw no SVG.

include(GNUInstallDirs)
find_program(RSVG_CONVERT_EXECUTABLE rsvg-convert REQUIRED)
set(KM40_ICON_SIZES 16 22 24 32 48 64 128 256)

function(km40_window_program target command)
  cmake_parse_arguments(ARG "" "TITLE" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${command})
  target_compile_definitions(${target} PRIVATE
    KM40_COMMAND="${command}" KM40_VERSION="${PROJECT_VERSION}")
  target_link_libraries(${target} PRIVATE appstart ${ARG_LIBS})

  set(svg ${CMAKE_SOURCE_DIR}/packaging/${command}.svg)
  set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons/${command})
  set(pngs)
  foreach(size IN LISTS KM40_ICON_SIZES)
    set(png ${icon_dir}/${size}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
      COMMAND ${RSVG_CONVERT_EXECUTABLE} --width ${size} --height ${size} --output ${png} ${svg}
      DEPENDS ${svg}
      COMMENT "Rendering the ${size} px icon of ${command}"
      VERBATIM)
    set_source_files_properties(${png} PROPERTIES QT_RESOURCE_ALIAS ${size}.png)
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${command}.png)
    list(APPEND pngs ${png})
  endforeach()
  qt_add_resources(${target} ${target}_icon PREFIX /icons/${command} FILES ${pngs})
  if(WIN32)
    # A window program without a console window, its icon for Explorer and
    # the task bar, and its version information.
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    set(ico ${icon_dir}/${command}.ico)
    km40_windows_icon(${ico} ${pngs})
    km40_windows_resources(${target} "${ARG_TITLE}" ICON ${ico})
  endif()

  km40_drop_comment_section(${target})
  install(TARGETS ${target} RUNTIME DESTINATION bin)
endfunction()
