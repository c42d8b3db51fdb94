# km40_windows_resources(TARGET TITLE [ICON file.ico]): what Windows shows of
# a program: the version information of its Properties dialog (product,
# description TITLE, version), the icon of Explorer and the task bar, and a
# manifest (the common controls of today, UTF-8 as the program's code page,
# Windows 10 and 11). Per-monitor DPI awareness (v2) is Qt's: it sets it at
# start-up, and a manifest that set it too would make that call fail.
find_program(KM40_ICOTOOL icotool REQUIRED)

function(km40_windows_resources target title)
  cmake_parse_arguments(ARG "" "ICON" "" ${ARGN})
  set(KM40_RC_TITLE "${title}")
  get_target_property(KM40_RC_FILE ${target} OUTPUT_NAME)
  if(NOT KM40_RC_FILE)
    set(KM40_RC_FILE ${target})
  endif()
  set(KM40_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(KM40_RC_VERSION "${PROJECT_VERSION}")
  set(KM40_RC_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
  if(ARG_ICON)
    set(KM40_RC_ICON "1 ICON \"${ARG_ICON}\"")
  else()
    set(KM40_RC_ICON "")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${KM40_RC_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${rc} @ONLY)
  if(ARG_ICON)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${ARG_ICON};${KM40_RC_MANIFEST}")
  endif()
  target_sources(${target} PRIVATE ${rc})
endfunction()

# km40_windows_icon(OUT ICO PNG...): the Windows icon file made of the
# rendered sizes (the largest stored as PNG, as Windows keeps 256 px icons).
function(km40_windows_icon ico)
  set(small)
  set(large)
  foreach(png IN LISTS ARGN)
    if(png MATCHES "/256\\.png$")
      list(APPEND large -r ${png})
    else()
      list(APPEND small ${png})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${ico}
    COMMAND ${KM40_ICOTOOL} -c -o ${ico} ${small} ${large}
    DEPENDS ${ARGN}
    COMMENT "Making the Windows icon ${ico}"
    VERBATIM)
endfunction()
