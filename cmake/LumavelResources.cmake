# lumavel_add_resources(target SCRIPT file.rc [VARS NAME...])
#
# Compiles a resource script with tools/rc at build time and adds the
# generated source to target. Each name in VARS is handed to rc as
# -D NAME=<its value now>, so that the script can name files as
# "${NAME}/file.bin". The command depends on rc, on the script and (through
# rc's depfile) on every file the script reads.
function(lumavel_add_resources target)
  cmake_parse_arguments(ARG "" "SCRIPT" "VARS" ${ARGN})
  if(NOT ARG_SCRIPT)
    message(FATAL_ERROR "lumavel_add_resources(${target}) needs SCRIPT")
  endif()
  get_filename_component(script ${ARG_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(name ${script} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}_resources.cpp)
  set(defines)
  foreach(var ${ARG_VARS})
    list(APPEND defines -D "${var}=${${var}}")
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND rc ${defines} --depfile ${output}.d ${script} ${output}
    DEPENDS rc ${script}
    DEPFILE ${output}.d
    COMMENT "Compiling resources ${ARG_SCRIPT}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
