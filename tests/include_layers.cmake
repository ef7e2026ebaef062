# Each folder of the core includes only the layers below it, so a folder builds, tests and reads
# without those above: platform < config < access < channel < logging < link, channel < gateway,
# channel < mqtt, logging and link < alarms, the browser view (web) above those, and station above
# them all. Run as: cmake -DSRC=<src dir> -P include_layers.cmake
cmake_minimum_required(VERSION 3.25)

set(forbidden_platform config access channel link logging gateway mqtt alarms web station ui)
set(forbidden_config access channel link logging gateway mqtt alarms web station ui)
set(forbidden_access channel link logging gateway mqtt alarms web station ui)
set(forbidden_channel link logging gateway mqtt alarms web station ui)
set(forbidden_link gateway mqtt alarms web station ui)
set(forbidden_logging link gateway mqtt alarms web station ui)
set(forbidden_gateway link logging mqtt alarms web station ui)
set(forbidden_mqtt link logging gateway alarms web station ui)
set(forbidden_alarms gateway mqtt web station ui)
set(forbidden_web station ui)
set(forbidden_station ui)

set(faults "")
foreach(layer platform config access channel link logging gateway mqtt alarms web station)
  file(GLOB_RECURSE files ${SRC}/${layer}/*.h ${SRC}/${layer}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" target "${line}")
      if(target IN_LIST forbidden_${layer})
        file(RELATIVE_PATH rel ${SRC} ${f})
        string(APPEND faults "  ${rel}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes against the layers:\n${faults}")
endif()
message(STATUS "includes follow the layers")
