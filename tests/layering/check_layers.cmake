# The layers of the source tree, checked include by include:
#   - src/platform includes no game code (every other folder of src/: core, player, ui,
#     effects, screens, localization, ads, app, and any folder added later);
#   - game code and the app include no SDL, OpenGL, Bullet or SQLite header: they reach
#     the machine only through platform/;
#   - src/core includes nothing of src/ui (state changes go up as signals);
#   - tests/platform includes no game code (the engine's tests stand alone).
#
#   cmake -DROOT=<repository> -P check_layers.cmake
# Fails, naming every file and include that breaks a rule. With -DEXPECT="a;b", it instead
# succeeds only when exactly the files a and b (paths from ROOT) break the rules: the check's
# own test runs it that way on a small tree made to break each rule once.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "check_layers: pass -DROOT=<repository>")
endif()

# Game code: every folder of src/ but the engine's, so a new folder is checked from its start.
file(GLOB src_entries RELATIVE "${ROOT}/src" "${ROOT}/src/*")
set(GAME_FOLDERS "")
foreach(entry ${src_entries})
  if(IS_DIRECTORY "${ROOT}/src/${entry}" AND NOT entry STREQUAL "platform")
    list(APPEND GAME_FOLDERS "${entry}")
  endif()
endforeach()
if(NOT GAME_FOLDERS)
  message(FATAL_ERROR "check_layers: no game folder under ${ROOT}/src")
endif()
string(JOIN "|" GAME_PATHS ${GAME_FOLDERS})
# An include of game code: "core/...", "ui/..." (never "platform/ui/..." or "ui_test_support.h").
set(GAME_INCLUDE "#[ \t]*include[ \t]*\"(${GAME_PATHS})/")
# The libraries only platform/ may use.
set(DEVICE_INCLUDE
    "#[ \t]*include[ \t]*[<\"](SDL[^>\"]*|SDL2/[^>\"]*|epoxy/[^>\"]*|GL/[^>\"]*|GLES[0-9]*/[^>\"]*|EGL/[^>\"]*|bt[A-Z][^>\"]*|LinearMath/[^>\"]*|BulletCollision/[^>\"]*|BulletDynamics/[^>\"]*|bullet/[^>\"]*|sqlite3[^>\"]*)[>\"]")
set(UI_INCLUDE "#[ \t]*include[ \t]*\"ui/")

set(violations "")
set(flagged "")

# Adds every include of the files under `folders` (relative to ROOT) that matches `pattern`.
function(check rule pattern)
  set(files "")
  foreach(folder ${ARGN})
    file(GLOB_RECURSE found "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  foreach(f ${files})
    file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH rel "${ROOT}" "${f}")
    foreach(line ${includes})
      if(line MATCHES "${pattern}")
        string(STRIP "${line}" line)
        list(APPEND violations "${rel}: ${line}  (${rule})")
        list(APPEND flagged "${rel}")
      endif()
    endforeach()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
  set(flagged "${flagged}" PARENT_SCOPE)
endfunction()

set(game_dirs "")
foreach(folder ${GAME_FOLDERS})
  list(APPEND game_dirs "src/${folder}")
endforeach()
check("the engine includes no game code" "${GAME_INCLUDE}" src/platform)
check("game code reaches devices only through platform/" "${DEVICE_INCLUDE}" ${game_dirs})
check("core/ calls no screen: it raises signals" "${UI_INCLUDE}" src/core)
check("the engine's tests include no game code" "${GAME_INCLUDE}" tests/platform)

list(REMOVE_DUPLICATES flagged)
list(SORT flagged)
if(DEFINED EXPECT)
  set(expected ${EXPECT})
  list(SORT expected)
  if(NOT flagged STREQUAL expected)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "check_layers: expected exactly [${expected}] to break the rules, found [${flagged}]:\n  ${text}")
  endif()
  message(STATUS "check_layers: the made-up tree breaks the rules where expected")
elseif(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "check_layers: ${count} include(s) cross the layers:\n  ${text}")
else()
  message(STATUS "check_layers: every include keeps to its layer")
endif()
