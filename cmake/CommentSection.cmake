# km40_drop_comment_section(TARGET): removes the .comment section (the
# compiler's version strings) from an installed program after each link, as
# Debian's own packaging does when it strips.
find_program(KM40_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)

function(km40_drop_comment_section target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${KM40_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
