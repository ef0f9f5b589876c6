# Writes quarn's class archive (src/class_archive.h): runs QUARN with
# --write-class-archive on SCRIPT in a scratch FOLDER, which its prog.gen()
# writes into and which is removed afterwards; then touches DONE, when given.
# A run that fails is reported and leaves quarn as it was, without a new
# archive: quarn starts without one, only more slowly.
#   cmake -DQUARN=PATH -DSCRIPT=PATH -DFOLDER=PATH [-DDONE=PATH] -P WriteArchive.cmake
foreach(var QUARN SCRIPT FOLDER)
  if(NOT ${var})
    message(FATAL_ERROR "WriteArchive.cmake needs -D${var}=...")
  endif()
endforeach()
foreach(var QUARN SCRIPT FOLDER)
  get_filename_component(${var} "${${var}}" ABSOLUTE)   # the run is in FOLDER
endforeach()
# A run takes a second or two; a hung one is not waited for.
set(seconds 120)
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
file(COPY "${SCRIPT}" DESTINATION "${FOLDER}")
get_filename_component(name "${SCRIPT}" NAME)
execute_process(
  COMMAND "${QUARN}" --write-class-archive "${name}"
  WORKING_DIRECTORY "${FOLDER}" TIMEOUT ${seconds}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(WARNING "quarn's class archive was not written (quarn starts without it): "
                  "${QUARN} --write-class-archive ${name} gave ${status}\n${err}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
if(DONE)
  file(TOUCH "${DONE}")
endif()
