# Writes OUTPUT, a header holding the GNU build ID of MODULE as the string
# constant NAME, read with READELF; the header is left untouched when the ID
# is the same, so that what includes it is not rebuilt.
execute_process(COMMAND ${READELF} -n ${MODULE} OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
string(REGEX MATCH "Build ID: ([0-9a-f]+)" found "${notes}")
if(failed OR NOT found)
  message(FATAL_ERROR "${MODULE} has no build ID")
endif()
get_filename_component(module_name ${MODULE} NAME)
file(WRITE ${OUTPUT}.new
  "#pragma once\n// The build ID of ${module_name}, written when it is linked.\n"
  "inline constexpr const char* ${NAME} = \"${CMAKE_MATCH_1}\";\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
