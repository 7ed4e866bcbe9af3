# Prefilters an HDR sky into the cube map Quick 3D lights a scene with
# (KTX, RGBA16F, a mip level per roughness, marked as baked), with Quick 3D's
# own baker. It draws with GL, so without a display it runs under a virtual
# one. The bytes depend only on the sky: the same every run.
#   cmake -DBALSAM=<balsam> -DSOURCE=<sky.hdr> -DOUTPUT=<sky.ktx> -P bake_light_probe.cmake
foreach(_var BALSAM SOURCE OUTPUT)
  if(NOT ${_var})
    message(FATAL_ERROR "bake_light_probe: ${_var} is not set")
  endif()
endforeach()
get_filename_component(_name ${SOURCE} NAME_WE)
set(_work ${OUTPUT}.baking)
file(REMOVE_RECURSE ${_work})
file(MAKE_DIRECTORY ${_work})
# The filter runs on Mesa's software rasteriser: give it every core, not the
# two render threads the windowed tests are held to.
set(_command ${CMAKE_COMMAND} -E env --unset=LP_NUM_THREADS ${BALSAM} -o ${_work} ${SOURCE})
if("$ENV{DISPLAY}" STREQUAL "" AND "$ENV{WAYLAND_DISPLAY}" STREQUAL "")
  find_program(_xvfb_run xvfb-run REQUIRED)
  set(_command ${_xvfb_run} -a ${_command})
endif()
execute_process(COMMAND ${_command} RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
set(_baked ${_work}/${_name}.ktx)
# The baker reports some failures only by an empty file.
file(SIZE ${_baked} _size)
if(NOT _result EQUAL 0 OR _size LESS 1024)
  message(FATAL_ERROR "bake_light_probe: balsam failed (${_result}):\n${_out}")
endif()
file(READ ${_baked} _head LIMIT 96 HEX)
string(FIND "${_head}" "51545f49424c5f42414b45525f56455253494f4e" _marked)  # QT_IBL_BAKER_VERSION
if(_marked LESS 0)
  message(FATAL_ERROR "bake_light_probe: ${_baked} is not a baked light probe")
endif()
file(RENAME ${_baked} ${OUTPUT})
file(REMOVE_RECURSE ${_work})
