# Floors and rooms. The project's top folders are floors, and some floors
# are split into rooms; a file may include headers of its own room and of
# lower ones, never of a higher room or of a peer (the same rank). Checked
# when the project is configured; the same checks run as a script (cmake -P)
# from tests that expect them to fail on an upward include.

# The floors, lowest first. shell/app, the composition root, is above every
# other floor; online/ and services/ count as soon as they exist.
set(BREVANOX_FLOORS platform=0 rules=1 battle_view=2 shell=3 online=4 services=5 shell/app=6)
# The rules' rooms: catalogue and maps are peers.
set(BREVANOX_ROOM_RANKS catalogue=0 maps=0 format=1 battle=2 session=3)
# The battle view's Qt-free rooms, then its Qt side (the folder's own files);
# effects and ground are peers.
set(BREVANOX_VIEW_ROOMS core/mesh=0 core/scene=1 core/models=2 core/units=3 core/effects=4 core/ground=4
  core/stage=5 core/board=6 .=7)

# The room (and its rank) that holds a path relative to the rooms' folder:
# the longest room folder that starts the path; "." holds the folder's own
# files. Both come back empty when no room holds it.
function(_brevanox_room_of path ranks out_room out_rank)
  set(_best "")
  set(_best_rank "")
  set(_best_length -1)
  foreach(_pair IN LISTS ranks)
    string(REPLACE "=" ";" _kv ${_pair})
    list(GET _kv 0 _name)
    list(GET _kv 1 _rank)
    if(_name STREQUAL ".")
      if(NOT path MATCHES "/")
        set(_length 0)
      else()
        continue()
      endif()
    else()
      string(LENGTH "${_name}/" _length)
      string(SUBSTRING "${path}" 0 ${_length} _head)
      if(NOT _head STREQUAL "${_name}/")
        continue()
      endif()
    endif()
    if(_length GREATER _best_length)
      set(_best ${_name})
      set(_best_rank ${_rank})
      set(_best_length ${_length})
    endif()
  endforeach()
  set(${out_room} "${_best}" PARENT_SCOPE)
  set(${out_rank} "${_best_rank}" PARENT_SCOPE)
endfunction()

# Checks every header and source under `folders` (below `dir`, "." for all
# of it) against `ranks`. `prefix` starts the include paths that point into
# these rooms ("rules/"; "" for the floors, where every include with a folder
# must name a floor). `what` names the rooms in the message.
function(brevanox_check_room_ranks what dir prefix ranks folders)
  string(LENGTH "${prefix}" _prefix_length)
  foreach(_folder IN LISTS folders)
    file(GLOB_RECURSE _files ${dir}/${_folder}/*.h ${dir}/${_folder}/*.cpp)
    foreach(_file IN LISTS _files)
      file(RELATIVE_PATH _relative ${dir} ${_file})
      _brevanox_room_of("${_relative}" "${ranks}" _room _rank)
      if(_room STREQUAL "")
        message(FATAL_ERROR "${_file} is in none of the ${what}")
      endif()
      file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(_line IN LISTS _lines)
        string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" _target "${_line}")
        string(SUBSTRING "${_target}" 0 ${_prefix_length} _head)
        if(NOT _head STREQUAL "${prefix}" OR (prefix STREQUAL "" AND NOT _target MATCHES "/"))
          continue()
        endif()
        string(SUBSTRING "${_target}" ${_prefix_length} -1 _inner)
        _brevanox_room_of("${_inner}" "${ranks}" _target_room _target_rank)
        if(_target_room STREQUAL _room)
          continue()
        endif()
        if(_target_room STREQUAL "")
          message(FATAL_ERROR "${what}: '${_room}' includes a file of none of them: ${_file}: ${_line}")
        endif()
        if(NOT _target_rank LESS _rank)
          message(FATAL_ERROR "${what}: '${_room}' may not include '${_target_room}': ${_file}: ${_line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# The rules' rooms in `rules_dir`.
function(brevanox_check_rooms rules_dir)
  brevanox_check_room_ranks("rules rooms" ${rules_dir} "rules/" "${BREVANOX_ROOM_RANKS}" ".")
endfunction()

# The battle view's rooms in `view_dir`.
function(brevanox_check_view_rooms view_dir)
  brevanox_check_room_ranks("battle view rooms" ${view_dir} "battle_view/" "${BREVANOX_VIEW_ROOMS}" ".")
endfunction()

# The floors under `root`, those of them that exist.
function(brevanox_check_floors root)
  set(_folders "")
  foreach(_pair IN LISTS BREVANOX_FLOORS)
    string(REGEX REPLACE "=.*$" "" _floor ${_pair})
    if(NOT _floor MATCHES "/" AND IS_DIRECTORY ${root}/${_floor})
      list(APPEND _folders ${_floor})
    endif()
  endforeach()
  brevanox_check_room_ranks("floors" ${root} "" "${BREVANOX_FLOORS}" "${_folders}")
endfunction()

# The online service's binding is reached only through services/; the
# composition root wires it. Every folder of shipped code is checked, tools/
# included (which the floors leave out).
set(BREVANOX_BINDING_USERS services shell/app)
function(brevanox_check_binding_includes root)
  foreach(_folder platform rules battle_view shell online services tools)
    if(NOT IS_DIRECTORY ${root}/${_folder})
      continue()
    endif()
    file(GLOB_RECURSE _files ${root}/${_folder}/*.h ${root}/${_folder}/*.cpp)
    foreach(_file IN LISTS _files)
      file(RELATIVE_PATH _relative ${root} ${_file})
      set(_allowed FALSE)
      foreach(_user IN LISTS BREVANOX_BINDING_USERS)
        string(LENGTH "${_user}/" _length)
        string(SUBSTRING "${_relative}" 0 ${_length} _head)
        if(_head STREQUAL "${_user}/")
          set(_allowed TRUE)
        endif()
      endforeach()
      if(_allowed)
        continue()
      endif()
      file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"services/binding/")
      if(_lines)
        list(GET _lines 0 _line)
        message(FATAL_ERROR "only services/ and the composition root include the binding: ${_file}: ${_line}")
      endif()
    endforeach()
  endforeach()
endfunction()

# One room's library: its folder's sources, the rooms below it, and the
# floating-point flags every battle depends on.
function(brevanox_rules_room room)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  brevanox_library(rules_${room})
  target_link_libraries(rules_${room} PUBLIC platform_core ${ARG_DEPENDS})
  # Battles must come out bit-identical on every peer: no fused multiply-add
  # contraction and no fast-math anywhere in the rules.
  target_compile_options(rules_${room} PUBLIC -ffp-contract=off -fno-fast-math)
  brevanox_forbid_qt(rules_${room})
endfunction()

# One of the battle view's Qt-free rooms: its folder's sources and the rooms
# below it.
function(brevanox_view_room room)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  brevanox_library(battle_view_${room})
  target_link_libraries(battle_view_${room} PUBLIC rules platform_core ${ARG_DEPENDS})
  brevanox_forbid_qt(battle_view_${room})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(RULES_DIR)
    brevanox_check_rooms(${RULES_DIR})
  endif()
  if(VIEW_DIR)
    brevanox_check_view_rooms(${VIEW_DIR})
  endif()
  if(FLOORS_DIR)
    brevanox_check_floors(${FLOORS_DIR})
  endif()
  if(BINDING_DIR)
    brevanox_check_binding_includes(${BINDING_DIR})
  endif()
endif()
