# Rooms of the rules: each folder under rules/ is a library, and an include
# may only point at the room itself or at a lower rank. Checked when the
# project is configured; the same check runs as a script (cmake -P) from a
# test that expects it to fail on a room that includes upward.
set(BREVANOX_ROOM_RANKS catalogue=0 maps=0 format=1 battle=2 session=3)

function(_brevanox_room_rank room out)
  set(${out} "" PARENT_SCOPE)
  foreach(_pair IN LISTS BREVANOX_ROOM_RANKS)
    string(REPLACE "=" ";" _kv ${_pair})
    list(GET _kv 0 _name)
    list(GET _kv 1 _rank)
    if(_name STREQUAL room)
      set(${out} ${_rank} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# Fails the configuration on the first include that points at a room of the
# same or higher rank (other than the room itself) or at an unknown room.
function(brevanox_check_rooms rules_dir)
  foreach(_pair IN LISTS BREVANOX_ROOM_RANKS)
    string(REPLACE "=" ";" _kv ${_pair})
    list(GET _kv 0 _room)
    list(GET _kv 1 _rank)
    file(GLOB _files ${rules_dir}/${_room}/*.h ${rules_dir}/${_room}/*.cpp)
    foreach(_file IN LISTS _files)
      file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"rules/")
      foreach(_line IN LISTS _lines)
        string(REGEX REPLACE "^[^\"]*\"rules/([^/\"]*).*$" "\\1" _target "${_line}")
        if(_target STREQUAL _room)
          continue()
        endif()
        _brevanox_room_rank("${_target}" _target_rank)
        if(_target_rank STREQUAL "" OR NOT _target_rank LESS _rank)
          message(FATAL_ERROR "rules room '${_room}' may not include room '${_target}': ${_file}: ${_line}")
        endif()
      endforeach()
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

if(CMAKE_SCRIPT_MODE_FILE AND RULES_DIR)
  brevanox_check_rooms(${RULES_DIR})
endif()
