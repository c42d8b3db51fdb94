# cmake -DCOMMANDS=compile_commands.json -DCOMPILER=clang++ -DOUT=FILE -P SyntaxCheckCommands.cmake
# Writes to OUT, one a line, the commands of COMMANDS turned into
# COMPILER's syntax-only check of the same unit: "cd DIR && COMPILER FLAGS
# -fsyntax-only". A unit that is not there (a resource compiled from an image
# the build makes) is left out.
file(READ "${COMMANDS}" json)
string(JSON count LENGTH "${json}")
file(WRITE "${OUT}" "")
if(count EQUAL 0)
  return()
endif()
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON entry GET "${json}" ${index})
  string(JSON directory GET "${entry}" directory)
  string(JSON source GET "${entry}" file)
  string(JSON command GET "${entry}" command)
  if(NOT EXISTS "${source}")
    continue()
  endif()
  # The first word is the compiler the build was configured with.
  string(REGEX REPLACE "^[^ ]+" "${COMPILER}" command "${command}")
  file(APPEND "${OUT}" "cd '${directory}' && ${command} -fsyntax-only\n")
endforeach()
