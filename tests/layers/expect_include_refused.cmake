# Builds TARGET in BUILD_DIR and passes only when the build fails because the compiler cannot
# find HEADER (GCC: "HEADER: No such file or directory", clang: "'HEADER' file not found").
# A build that succeeds, or fails for any other reason, fails the test with its output.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET} --config ${CONFIG}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REPLACE "." "\\." header_regex "${HEADER}")
if(status EQUAL 0)
  message(FATAL_ERROR "${TARGET} was built, but its include of ${HEADER} must be refused:\n${output}")
endif()
if(NOT output MATCHES "(${header_regex}: No such file or directory|'${header_regex}' file not found)")
  message(FATAL_ERROR "${TARGET} failed, but not because ${HEADER} was not found:\n${output}")
endif()
string(REGEX MATCH "[^\n]*(${header_regex}: No such file or directory|'${header_regex}' file not found)[^\n]*"
       refusal "${output}")
message(STATUS "refused as it must be: ${refusal}")
