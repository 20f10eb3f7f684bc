# Installs the built library into a scratch prefix, then builds and runs a
# consumer that finds it with find_package and one that uses pkg-config.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/abi/consumer -B ${WORK_DIR}/consumer
  -DCMAKE_PREFIX_PATH=${prefix} RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "find_package(zuved_oza) failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "consumer build failed")
endif()
execute_process(COMMAND ${WORK_DIR}/consumer/consumer OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(rc OR NOT out STREQUAL "DataEase 4.x\n")
  message(FATAL_ERROR "consumer printed '${out}' (exit ${rc})")
endif()

file(GLOB_RECURSE pcfile ${prefix}/*/zuved_oza.pc)
get_filename_component(pcdir "${pcfile}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pcdir})
execute_process(COMMAND pkg-config --define-variable=prefix=${prefix} --cflags --libs zuved_oza OUTPUT_VARIABLE flags RESULT_VARIABLE rc
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(rc OR NOT flags MATCHES "-lzuved_oza")
  message(FATAL_ERROR "pkg-config zuved_oza failed: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND cc ${SOURCE_DIR}/tests/abi/consumer/main.c ${flags} -o ${WORK_DIR}/pc_consumer
  RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "pkg-config consumer build failed")
endif()
string(REGEX MATCH "-L([^ ;]+)" _ "${flags}")
set(ENV{LD_LIBRARY_PATH} ${CMAKE_MATCH_1})
execute_process(COMMAND ${WORK_DIR}/pc_consumer OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(rc OR NOT out STREQUAL "DataEase 4.x\n")
  message(FATAL_ERROR "pkg-config consumer printed '${out}' (exit ${rc})")
endif()

# Each installed header of the host library compiles by itself from the
# prefix alone: none includes a header that is not installed.
file(GLOB_RECURSE host_headers RELATIVE ${prefix}/include ${prefix}/include/zuved/*.h)
foreach(header IN LISTS host_headers)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "#include <${header}>"
    COMMAND c++ -std=c++20 -fsyntax-only -x c++ - -I${prefix}/include -I${prefix}/include/zuved/format
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "the installed ${header} does not compile on its own: ${err}")
  endif()
endforeach()
