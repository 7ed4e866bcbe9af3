# Cross build of the rules and the headless runners for 64-bit Arm (Debian's
# g++-aarch64-linux-gnu), run under qemu-user by scripts/cross_check.sh.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# nlohmann_json and pcg are header-only and live in the host's /usr/include,
# next to host-only headers. A staging folder offers the cross compiler just
# those two, so nothing else of the host leaks into the Arm build.
set(_stage ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_stage}/usr/include ${_stage}/usr/share/cmake)
foreach(_link usr/include/nlohmann usr/share/cmake/nlohmann_json usr/include/pcg_random.hpp
        usr/include/pcg_extras.hpp usr/include/pcg_uint128.hpp)
  if(NOT EXISTS ${_stage}/${_link})
    file(CREATE_LINK /${_link} ${_stage}/${_link} SYMBOLIC)
  endif()
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu ${_stage})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
